// Script commands that call named page functions: with a result that may become a wait, or
// with a flag that ends the wait.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"
#include "pages/PageClass.h"

#include "mfc/CString.h"

class PageWaitFlag;
class SimpString;

class DynaCall : public DynaCom {
    DECLARE_ARCHIVED(DynaCall)
public:
    DynaCall() = default;
    explicit DynaCall(const char* label);
    ~DynaCall() override;

    void Execute(Page* page, DynaCloneHandler* clone) override;
    // The function's result, or -1 when it has none or is not found.
    long ExecuteValue(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return Call; }

    const char* GetLabel() const { return m_label; }
    SimpString* GetParam() const { return m_param; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CString m_label;
    SimpString* m_param = nullptr;
};

class DynaWaitCall : public DynaCom {
    DECLARE_ARCHIVED(DynaWaitCall)
public:
    DynaWaitCall() = default;
    explicit DynaWaitCall(const char* label);

    // Nothing: the interpreter calls the form with the flag.
    void Execute(Page* page, DynaCloneHandler* clone) override;
    // Calls the waiting function, which sets the flag when its work is done.
    void Execute(Page* page, DynaCloneHandler* clone, PageWaitFlag* flag);
    ComType GetComType() override { return WaitCall; }

    const char* GetLabel() const { return m_label; }
    const char* GetParam() const { return m_param; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CString m_label;
    CString m_param;
    // The function found for pages of that class; looked up again for a page of another class.
    const PageClass* m_cachedClass = nullptr;
    PageClass::WaitingProc m_cachedFunction = nullptr;
};
