// The two ways element commands name what they act on: a text source resolved on each run, or
// a pooled name fixed in the archive.
#pragma once

#include "pages/DynaCom.h"

#include "mfc/CString.h"

class SimpString;

class DynaSourceNameCom : public DynaCom {
public:
    // The name as a host sees it: resolved on the page without a clone handler.
    CString GetName(Page* page);
    SimpString* GetNameSource() const { return m_name; }

protected:
    DynaSourceNameCom() = default;
    explicit DynaSourceNameCom(SimpString* name) : m_name(name) {}
    ~DynaSourceNameCom() override;

    CString Name(Page* page, DynaCloneHandler* clone);
    // The command word, the class's own word, then the name.
    void ReadName(CArchive& ar, short& schema, short threshold, short first, short last);
    // Older records carry the name as a string object; it becomes a plain text source.
    void ReadNameObject(CArchive& ar);

    SimpString* m_name = nullptr;
};

class DynaPooledNameCom : public DynaCom {
public:
    const char* GetElementName() const { return m_name; }

protected:
    DynaPooledNameCom() = default;
    // Keeps a copy of the name.
    explicit DynaPooledNameCom(const char* name);

    void ReadName(CArchive& ar, short& schema, short threshold, short first, short last);

    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
};
