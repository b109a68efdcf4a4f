// Script commands that move the page run to another page or back to its caller.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"

#include "mfc/CString.h"

// The page goes to the named page and can come back to this one.
class DynaGosub : public DynaCom {
    DECLARE_ARCHIVED(DynaGosub)
public:
    DynaGosub() = default;
    DynaGosub(const char* label, const char* parameter) : m_label(label), m_param(parameter) {}

    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return Gosub; }

    const char* GetLabel() const { return m_label; }
    const char* GetParam() const { return m_param; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CString m_label;
    CString m_param;
};

// The page is replaced by the named page.
class DynaGoto : public DynaCom {
    DECLARE_ARCHIVED(DynaGoto)
public:
    DynaGoto() = default;
    DynaGoto(const char* label, const char* parameter) : m_label(label), m_param(parameter) {}

    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return Goto; }

    const char* GetLabel() const { return m_label; }
    const char* GetParam() const { return m_param; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CString m_label;
    CString m_param;
};

// The page returns to its caller with the value 0.
class DynaReturn : public DynaCom {
    DECLARE_ARCHIVED(DynaReturn)
public:
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return Return; }

    void Serialize(CArchive& ar) override;

    static short s_schema;
};
