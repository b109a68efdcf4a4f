// A small set of named, typed values kept in one text of tag=value; entries, so that it can
// travel wherever a string can.
#pragma once

#include "core/KwString.h"

#include <cstddef>

class CString;

class Parameter {
public:
    Parameter(const char* text);
    Parameter(const KwString& text);
    Parameter(const CString& text);
    virtual ~Parameter();

    operator const char*() const { return m_text; }
    operator KwString() const { return m_text; }

    bool Get(const char* tag, int& value) const;
    bool Get(const char* tag, bool& value) const;
    bool Get(const char* tag, KwString& value) const;
    bool Get(const char* tag, double& value) const;
    bool Get(const char* tag, void*& value) const;
    int GetInt(const char* tag, int defaultValue) const;
    bool GetBool(const char* tag) const;
    KwString GetString(const char* tag) const;
    double GetDouble(const char* tag) const;
    // How many of the pointers written last GetPtr recognises.
    static constexpr size_t kRememberedPointers = 4096;

    // A pointer this process wrote with Set (one of the last kRememberedPointers written); null
    // for any other value.
    void* GetPtr(const char* tag) const;

    void Set(const char* tag, int value);
    void Set(const char* tag, bool value);
    void Set(const char* tag, const char* value);
    void Set(const char* tag, double value);
    void Set(const char* tag, void* value);
    bool RemoveTag(const char* tag);

    bool operator==(const Parameter& other) const;
    bool operator!=(const Parameter& other) const { return !(*this == other); }

    // The quoted, escaped form of a text.
    static KwString Quote(const char* text);
    // The unescaped text of the quoted string at cursor (its opening quote); moves the cursor
    // behind the closing quote, or to the end of the text when there is none.
    static KwString Unquote(const char*& cursor, bool build);
    // The text escaped as inside a quoted value, without the quotes.
    static KwString Escape(const char* text);

protected:
    int FindValue(const char* tag) const;
    void SetValue(const char* tag, const char* value);

private:
    bool Contains(const Parameter& other) const;

    KwString m_text;
};

// The text escaped as inside a quoted parameter value, without the quotes.
CString DoEscapes(CString text);
