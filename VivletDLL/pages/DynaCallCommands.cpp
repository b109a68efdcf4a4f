/*
 * Runs page functions that a script calls by name. Both commands offer the call to the page's
 * COMFunktionsAufruf first, where a return of 0 means it was handled, and then search the function
 * tables of the page's class and its bases. DynaCall evaluates its parameter at each run and can
 * return a result, while DynaWaitCall passes a fixed string and a wait flag and remembers the
 * function it found.
 */
#include "pages/DynaCallCommands.h"

#include "pages/Page.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"

#include "QXDebugMonitor.h"

IMPLEMENT_ARCHIVED(DynaCall, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaWaitCall, DynaCom, 1)

short DynaCall::s_schema = -1;
short DynaWaitCall::s_schema = -1;

namespace {

const SchemaVersionRegistry g_callSchema(&DynaCall::s_schema);
const SchemaVersionRegistry g_waitCallSchema(&DynaWaitCall::s_schema);

// A page-class chain longer than this is a cycle in a library's descriptors.
constexpr int kMaxClassDepth = 64;

} // namespace

DynaCall::DynaCall(const char* label) : m_label(label)
{
}

DynaCall::~DynaCall()
{
    SimpString::Release(m_param);
}

void DynaCall::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    // From schema 5 on the parameter is a SimpString source; older records hold a plain pooled
    // string, wrapped here so that execution and the destructor deal with one type.
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 3, 3, 5);
    if (schema >= 5)
        m_param = SimpString::ReadSource(ar);
    else
        m_param = new SimpString(SimpString::LoadPooled(ar));
    m_label = SimpString::LoadPooled(ar);
}

void DynaCall::Execute(Page* page, DynaCloneHandler* clone)
{
    ExecuteValue(page, clone);
}

long DynaCall::ExecuteValue(Page* page, DynaCloneHandler* clone)
{
    CString text = SimpString::Char(m_param, page, clone);
    // Stays -1 when the COM call succeeds without storing a result.
    long value = -1;
    if (page->COMFunktionsAufruf(m_label, text, &value) == 0)
        return value;
    // The walk goes from the page's own class to its bases, so a derived entry hides a base entry
    // of the same name even if one returns a result and the other does not.
    const PageClass* cls = page->GetPageClass();
    for (int depth = 0; cls && depth < kMaxClassDepth; cls = cls->base, ++depth) {
        // At each class the functions without a result first, then those with one.
        if (auto* entry = cls->callProcs.Find(m_label)) {
            entry->function(page->GetCallbackThis(), SimpString::Char(m_param, page, clone));
            return -1;
        }
        if (auto* entry = cls->longCallProcs.Find(m_label))
            return entry->function(page->GetCallbackThis(), SimpString::Char(m_param, page, clone));
    }
    QXDebugMonitor("VivletDLL_Error", "Dynacall: Function %s not found, call ignored", (const char*)m_label);
    return -1;
}

DynaWaitCall::DynaWaitCall(const char* label) : m_label(label)
{
}

void DynaWaitCall::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_param = SimpString::LoadPooled(ar);
    m_label = SimpString::LoadPooled(ar);
}

void DynaWaitCall::Execute(Page*, DynaCloneHandler*)
{
}

void DynaWaitCall::Execute(Page* page, DynaCloneHandler*, PageWaitFlag* flag)
{
    if (page->COMFunktionsAufruf(m_label, m_param, flag) == 0)
        return;
    const PageClass* cls = page->GetPageClass();
    // The cache holds for one class. A failed search leaves both members null, so the next run
    // searches and logs again.
    if (!m_cachedFunction || m_cachedClass != cls) {
        auto* entry = PageClass::FindInChain(cls, &PageClass::waitingProcs, m_label);
        m_cachedClass = entry ? cls : nullptr;
        m_cachedFunction = entry ? entry->function : nullptr;
        if (!entry) {
            QXDebugMonitor("VivletDLL_Error", "dynawcall Function %s not found, call ignored", (const char*)m_label);
            return;
        }
    }
    m_cachedFunction(page->GetCallbackThis(), m_param, flag);
}
