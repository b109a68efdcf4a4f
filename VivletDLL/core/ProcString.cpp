#include "core/ProcString.h"

#include "core/ArchiveOwnership.h"
#include "core/EngineServices.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"

#include <cstring>

IMPLEMENT_ARCHIVED(ProcString, SimpString, 1)
IMPLEMENT_ARCHIVED(ProcChoiceString, ProcString, 1)

short ProcString::s_schema = -1;
SchemaVersionRegistry ProcString::s_schemaRegistry(&ProcString::s_schema);
short ProcChoiceString::s_schema = -1;
SchemaVersionRegistry ProcChoiceString::s_schemaRegistry(&ProcChoiceString::s_schema);

namespace {
// The page's runnables leave a text result in one buffer shared by all pages: copy it at once.
constexpr size_t kResultBufferSize = 1024;
// A class chain longer than this is a cycle in a library's descriptors (as PageClass::FindInChain).
constexpr int kMaxClassDepth = 64;
// A procedure string asks its argument again at each class up the page's class chain, so the cost
// of a text grows as a power of its nesting: an archive nests procedure strings at most this deep.
constexpr int kMaxNesting = 8;

CString ResultText(const char* result)
{
    if (!result)
        return CString();
    return CString(result, static_cast<int>(strnlen(result, kResultBufferSize)));
}
}

ProcString::ProcString() = default;

ProcString::ProcString(const char* name, Project* project)
    : SimpString(name), m_project(project)
{
}

// Whether the argument is shared is settled when it is taken: a shared one may be gone (with its
// project) by the time this source is deleted.
ProcString::~ProcString()
{
    if (m_ownsArgument)
        delete m_argument;
}

void ProcString::SetArgument(SimpString* argument)
{
    if (m_ownsArgument && m_argument != argument)
        delete m_argument;
    m_argument = argument;
    m_ownsArgument = argument && !argument->IsShared();
}

void ProcString::Serialize(CArchive& ar)
{
    SimpString::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    SetArgument(nullptr);
    // The argument this string read first is its own; one it refers back to is another holder's
    // or the load's, and one whose record encloses this string fails the load.
    const Held held = ReadHeldSource(ar);
    m_argument = held.source;
    m_ownsArgument = held.owned;
    if (Nesting() > kMaxNesting)
        AfxThrowArchiveException(CArchiveException::generic);
    m_project = EngineServices::Get().ReadProject(ar);
}

int ProcString::Nesting() const
{
    int nesting = 1;
    for (const SimpString* argument = m_argument; argument && nesting <= kMaxNesting; ++nesting) {
        const int kind = argument->GetKind();
        if (kind != Procedure && kind != Choice)
            break;
        argument = static_cast<const ProcString*>(argument)->m_argument;
    }
    return nesting;
}

CString ProcString::ArgumentText(Page* page, DynaCloneHandler* clone)
{
    return Char(m_argument, page, clone);
}

CString ProcString::GetText(Page* page, DynaCloneHandler* clone)
{
    if (!page)
        return Cloned(m_name, clone);
    return Evaluate(page, clone, EngineServices::Get().GetPageClass(page));
}

CString ProcString::Evaluate(Page* page, DynaCloneHandler* clone, const PageClass* pageClass)
{
    // The runnables and the argument are asked again for every class up the chain, as a
    // procedure may change what they answer.
    EngineServices& engine = EngineServices::Get();
    int depth = 0;
    for (const PageClass* cls = pageClass;; cls = engine.GetBaseClass(cls)) {
        CString argument = ArgumentText(page, clone);
        char* result = nullptr;
        if (engine.CallComponent(page, m_name ? m_name : "", argument, &result) == 0)
            return ResultText(result);
        CString key = Cloned(m_name, clone);
        if (!cls || ++depth > kMaxClassDepth)
            return key;
        if (EngineServices::TextProc proc = engine.FindTextProc(cls, key)) {
            CString again = ArgumentText(page, clone);
            return proc(engine.GetCallbackThis(page), again);
        }
        if (!engine.GetBaseClass(cls))
            return key;
    }
}

ProcChoiceString::ProcChoiceString() = default;

ProcChoiceString::ProcChoiceString(const char* name, Project* project)
    : ProcString(name, project)
{
}

ProcChoiceString::~ProcChoiceString()
{
    for (char* copy : m_ownCopies)
        Free(copy);
}

void ProcChoiceString::AddChoice(const char* text)
{
    char* copy = Copy(text);
    m_ownCopies.push_back(copy);
    m_choices.push_back(copy);
}

void ProcChoiceString::Serialize(CArchive& ar)
{
    ProcString::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 0, 1, 1);
    while (const char* choice = LoadPooled(ar))
        m_choices.push_back(choice);
}

int ProcChoiceString::GetChoiceCount() const
{
    return static_cast<int>(m_choices.size());
}

int ProcChoiceString::GetChoice(Page* page)
{
    if (!page)
        return 0;
    return ComputeChoice(page, nullptr, EngineServices::Get().GetPageClass(page));
}

int ProcChoiceString::Bounded(int choice) const
{
    return choice >= 0 && choice < GetChoiceCount() ? choice : 0;
}

int ProcChoiceString::ComputeChoice(Page* page, DynaCloneHandler* clone, const PageClass* pageClass)
{
    EngineServices& engine = EngineServices::Get();
    int depth = 0;
    for (const PageClass* cls = pageClass;; cls = engine.GetBaseClass(cls)) {
        CString argument = ArgumentText(page, clone);
        CString key = Cloned(m_name, clone);
        int answer = 0;
        if (engine.CallComponent(page, key, argument, &answer) == 0)
            return Bounded(answer);
        if (!cls || ++depth > kMaxClassDepth)
            return 0;
        if (EngineServices::ChoiceProc proc = engine.FindChoiceProc(cls, key)) {
            CString again = ArgumentText(page, clone);
            return Bounded(proc(engine.GetCallbackThis(page), &m_choices, again));
        }
        if (!engine.GetBaseClass(cls))
            return 0;
    }
}

CString ProcChoiceString::Evaluate(Page* page, DynaCloneHandler* clone, const PageClass* pageClass)
{
    return GetChoiceText(ComputeChoice(page, clone, pageClass), clone);
}

CString ProcChoiceString::GetChoiceText(int choice, DynaCloneHandler* clone) const
{
    if (choice < 0 || choice >= GetChoiceCount())
        return CString();
    return Cloned(m_choices[static_cast<size_t>(choice)], clone);
}
