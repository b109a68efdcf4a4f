// The seven picture names of one picture set of a page button, in the entry order of the set:
// disabled, inactive, active, r-active, rl-active, focus, mask.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"
#include "pages/DescriptionParts.h"

class Page;
class SimpString;

class DynaNameSet : public CObject, public DObject {
    DECLARE_ARCHIVED(DynaNameSet)
public:
    enum { kNames = 7 };

    DynaNameSet() = default;
    void Serialize(CArchive& ar) override;

    // Evaluated for the page without a clone handler; empty for a missing source.
    CString GetDisabledName(Page* page) { return Name(0, page); }
    CString GetInactiveName(Page* page) { return Name(1, page); }
    CString GetActiveName(Page* page) { return Name(2, page); }
    CString GetRActiveName(Page* page) { return Name(3, page); }
    CString GetRLActiveName(Page* page) { return Name(4, page); }
    CString GetFocusName(Page* page) { return Name(5, page); }
    CString GetMaskName(Page* page) { return Name(6, page); }

    static short s_schema;

private:
    CString Name(int entry, Page* page);

    static SchemaVersionRegistry s_schemaRegistry;
    SimpString* m_names[kNames] = {};
    DescriptionParts m_parts;
};
