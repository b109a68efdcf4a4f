// Script command that lets a paused sprite of the page go on.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"

#include "mfc/CString.h"

class DynaCont : public DynaCom {
    DECLARE_ARCHIVED(DynaCont)
public:
    DynaCont() = default;
    explicit DynaCont(const char* name) : m_name(name) {}

    // Continues the page's active object of that name; nothing when the page has none.
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return Cont; }

    const char* GetObjectName() const { return m_name; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CString m_name;
};
