// A text that lives in object collections and is read from an archive as an object of its own;
// the text itself is an MFC string.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CString.h"

// The converting constructors are not explicit, so a CString or a plain literal can be passed
// where a CObString is expected.
class CObString : public CObject, public DObject {
    DECLARE_ARCHIVED(CObString)
public:
    CObString();
    CObString(const CString& text);
    CObString(const CObString& other);
    CObString(char ch, int repeat);
    CObString(const char* text);
    // Takes length characters, so text needs no terminator there.
    CObString(const char* text, int length);

    CObString& operator=(const CObString& other);
    // Replaces the whole text with this one character.
    CObString& operator=(char ch);
    CObString& operator=(const char* text);
    CObString& operator=(const unsigned char* text);
    CObString& operator=(const unsigned short* text);
    CObString& operator+=(const CObString& other);
    CObString& operator+=(char ch);
    CObString& operator+=(const char* text);

    CObString Mid(int first, int count) const;
    CObString Mid(int first) const;
    CObString Left(int count) const;
    CObString Right(int count) const;
    CObString SpanIncluding(const char* set) const;
    CObString SpanExcluding(const char* set) const;

    // Friends rather than members, so that plain text can also stand on the left.
    friend CObString operator+(const CObString& a, const CObString& b);
    friend CObString operator+(const CObString& a, const char* b);
    friend CObString operator+(const char* a, const CObString& b);
    friend CObString operator+(const CObString& a, char b);

    // The pointer belongs to m_text; do not keep it past a change to the text or the object's end.
    operator const char*() const { return m_text; }
    const CString& GetText() const { return m_text; }

    void Serialize(CArchive& ar) override;

    // One value for the class, rewritten by each load, not a property of a single object.
    static short s_schema;

private:
    CString m_text;
};
