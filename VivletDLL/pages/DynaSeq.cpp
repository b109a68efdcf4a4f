#include "pages/DynaSeq.h"

#include "pages/DynaCallCommands.h"
#include "pages/DynaCom.h"
#include "pages/DynaSeqContinuation.h"
#include "pages/DynaWaitCommands.h"
#include "pages/Page.h"
#include "pages/PageWaitFlag.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "runtime/AnimTime.h"

#include "TraceLogStd.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaSeq, CObject, 1)
IMPLEMENT_ARCHIVED(DynaNamedSeq, DynaSeq, 1)

short DynaSeq::s_schema = -1;
short DynaNamedSeq::s_schema = -1;

namespace {
const SchemaVersionRegistry g_seqSchema(&DynaSeq::s_schema);
const SchemaVersionRegistry g_namedSchema(&DynaNamedSeq::s_schema);

// Sequences that run one another on the stack (a button's init sequence that activates the button
// again, directly or through others) stop at this depth instead of running out of stack.
constexpr int kMaxNestedSequences = 64;
thread_local int g_nested = 0;

struct Nesting {
    Nesting() { ++g_nested; }
    ~Nesting() { --g_nested; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};
} // namespace

DynaSeq::~DynaSeq()
{
    for (DynaCom* command : m_commands)
        delete command;
}

void DynaSeq::AddCom(DynaCom* command)
{
    m_commands.push_back(command);
}

void DynaSeq::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    // The sequence deletes its commands: each has this one owner, and is kept as soon as read.
    while (auto* command = static_cast<DynaCom*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(DynaCom))))
        m_commands.push_back(command);
}

void DynaSeq::Execute(Page* page, DynaCloneHandler* clone, SeqKind kind)
{
    if (!m_commands.empty())
        ExecuteFrom(0, page, clone, kind, animTimeGetTime());
}

unsigned long DynaSeq::Suspend(size_t next, Page* page, DynaCloneHandler* clone, SeqKind kind, unsigned long start)
{
    return DynaSeqContinuation::Add(DynaSeqContinuation{this, next, page, clone, kind, start});
}

void DynaSeq::ExecuteFrom(size_t position, Page* page, DynaCloneHandler* clone, SeqKind kind, unsigned long start)
{
    if (start == 0)
        start = animTimeGetTime();
    if (m_commands.empty() || !page)
        return;
    if (g_nested >= kMaxNestedSequences) {
        TraceLog(9).Format(9, "DynaSeq: sequences run one another %d deep: this one does not run", g_nested);
        return;
    }
    Nesting nesting;
    while (position != npos && position < m_commands.size()) {
        DynaCom* command = m_commands[position];
        size_t next = Next(position);
        page->SetLastDynaCom(command);
        switch (DynaCom::ComType type = command->GetComType()) {
        case DynaCom::Call:
        case DynaCom::Wait: {
            long delay = command->ExecuteValue(page, clone);
            if (delay >= 0) {
                unsigned long due = start + static_cast<unsigned long>(delay);
                unsigned long now = animTimeGetTime();
                // A target already passed fires on the next tick.
                long left = static_cast<long>(static_cast<int32_t>(due - now));
                unsigned long id = Suspend(next, page, clone, kind, due);
                Page::TimerCallback* timer = page->SetTimerDirect(left > 0 ? left : 0,
                    &DynaSeqContinuation::Resume, id, &DynaSeqContinuation::Discard);
                if (kind == SeqKindInto)
                    page->SetTimerToKillOnOutof(timer, this);
                else if (kind == SeqKindOutOf)
                    page->SetTimerToKillOnInto(timer, this);
                else if (kind == SeqKindClick)
                    page->SetTimerToKillOnClickCancel(timer, this);
                else if (kind == SeqKindRClick)
                    page->SetTimerToKillOnRClickCancel(timer, this);
                return;
            }
            if (type == DynaCom::Wait) {
                page->DynaSeqWaitUntilSystemIsReady(static_cast<long>(Suspend(next, page, clone, kind, start)));
                return;
            }
            break;
        }
        case DynaCom::WaitSound: {
            auto* wait = static_cast<DynaWaitSound*>(command);
            unsigned long id = Suspend(next, page, clone, kind, 0);
            page->SetSoundCallbackDirect(&DynaSeqContinuation::Resume, &DynaSeqContinuation::Discard,
                wait->GetName(page), wait->GetVolumeGroup(), id);
            return;
        }
        case DynaCom::StartSingleStep:
            if (next == npos)
                return;
            page->SetStepCallbacks(&DynaSeqContinuation::Step, &DynaSeqContinuation::Discard,
                Suspend(next, page, clone, kind, start));
            return;
        case DynaCom::WaitCall: {
            unsigned long id = Suspend(next, page, clone, kind, 0);
            PageWaitFlag* flag = page->SetCallbackDirect(&DynaSeqContinuation::Resume, &DynaSeqContinuation::Discard, id);
            static_cast<DynaWaitCall*>(command)->Execute(page, clone, flag);
            flag->Release();
            return;
        }
        default:
            command->Execute(page, clone);
            break;
        }
        position = next;
    }
}

void DynaSeq::ExecuteStep(size_t position, Page* page, DynaCloneHandler* clone, SeqKind kind)
{
    if (!page || position >= m_commands.size())
        return;
    DynaCom* command = m_commands[position];
    size_t next = Next(position);
    page->SetLastDynaCom(command);
    if (command->GetComType() == DynaCom::StopSingleStep) {
        ExecuteFrom(next, page, clone, kind, animTimeGetTime());
        return;
    }
    command->Execute(page, clone);
    if (next != npos)
        page->SetStepCallbacks(&DynaSeqContinuation::Step, &DynaSeqContinuation::Discard,
            Suspend(next, page, clone, kind, animTimeGetTime()));
}

DynaNamedSeq::DynaNamedSeq(const char* name)
{
    if (name) {
        m_ownName = new char[std::strlen(name) + 1];
        std::strcpy(m_ownName, name);
        m_name = m_ownName;
    }
}

DynaNamedSeq::~DynaNamedSeq()
{
    delete[] m_ownName;
}

void DynaNamedSeq::Serialize(CArchive& ar)
{
    DynaSeq::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = SimpString::LoadPooled(ar);
}
