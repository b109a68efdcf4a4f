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
#include <set>
#include <tuple>
#include <vector>

IMPLEMENT_ARCHIVED(DynaSeq, CObject, 1)
IMPLEMENT_ARCHIVED(DynaNamedSeq, DynaSeq, 1)

short DynaSeq::s_schema = -1;
short DynaNamedSeq::s_schema = -1;

namespace {
const SchemaVersionRegistry g_seqSchema(&DynaSeq::s_schema);
const SchemaVersionRegistry g_namedSchema(&DynaNamedSeq::s_schema);

// Sequences that run one another on the stack (a button's init sequence that shows the button
// again, directly or through others): a sequence is not started again for the page and button of a
// run still on the stack, the stack stops at a depth, and the runs that one outermost run leads to
// again are counted, so that a sequence that shows several buttons, each showing the others, cannot
// multiply its runs: the first run of each sequence for a page and button is free (a page may show
// as many buttons as it holds), a run of one that already ran counts. Within a page's tick the
// count goes on across outermost runs: runs that a tick resumes from the page's queue or its
// callbacks, each starting more, share one count, so the queue empties and the tick ends. What is
// refused does not run; the page goes on, and the trace log says so once.
constexpr size_t kMaxNestedSequences = 64;
constexpr int kMaxRepeatedRunsPerOutermost = 4096;
// Each page is a new one, so the first runs of its sequences are free: pages whose starts each open
// the next pages twice would make 2^levels pages inside one making. The pages one outermost tick,
// making or run makes are counted, and those past the bound are not made, as a page not found
// (kMaxPagesMadePerOutermost).

struct SequenceRun {
    const DynaSeq* sequence;
    const Page* page;
    const DynaCloneHandler* clone;
};

using RunKey = std::tuple<const DynaSeq*, const Page*, const DynaCloneHandler*>;

struct SequenceRuns {
    std::vector<SequenceRun> stack;
    // Since the outermost run began, or the outermost tick: the sequences that ran for each page
    // and button, and the runs of those that ran again.
    std::set<RunKey> started;
    int repeated = 0;
    int pagesMade = 0;
    int ticks = 0; // the ticks this thread is in
    bool told = false;
    bool toldPages = false;

    void Forget()
    {
        started.clear();
        repeated = 0;
        pagesMade = 0;
        told = false;
        toldPages = false;
    }
};
thread_local SequenceRuns g_sequenceRuns;

void RefuseSequenceRun(const char* why)
{
    if (g_sequenceRuns.told)
        return;
    g_sequenceRuns.told = true;
    TraceLog(9).Format(1, "DynaSeq: %s, %d deep after %d runs of %d sequences: it does not run", why,
        static_cast<int>(g_sequenceRuns.stack.size()), g_sequenceRuns.repeated,
        static_cast<int>(g_sequenceRuns.started.size()));
}

class EnteredSequenceRun {
public:
    EnteredSequenceRun(const DynaSeq* sequence, const Page* page, const DynaCloneHandler* clone)
    {
        if (g_sequenceRuns.stack.size() >= kMaxNestedSequences) {
            RefuseSequenceRun("sequences run one another too deep");
            return;
        }
        const RunKey key{sequence, page, clone};
        const bool again = g_sequenceRuns.started.count(key) != 0;
        if (again && g_sequenceRuns.repeated >= kMaxRepeatedRunsPerOutermost) {
            RefuseSequenceRun("sequences run one another again too often");
            return;
        }
        if (again)
            ++g_sequenceRuns.repeated;
        else
            g_sequenceRuns.started.insert(key);
        g_sequenceRuns.stack.push_back(SequenceRun{sequence, page, clone});
        m_in = true;
    }
    ~EnteredSequenceRun()
    {
        if (!m_in)
            return;
        g_sequenceRuns.stack.pop_back();
        if (g_sequenceRuns.stack.empty() && g_sequenceRuns.ticks == 0)
            g_sequenceRuns.Forget();
    }
    EnteredSequenceRun(const EnteredSequenceRun&) = delete;
    EnteredSequenceRun& operator=(const EnteredSequenceRun&) = delete;
    explicit operator bool() const { return m_in; }

private:
    bool m_in = false;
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

void DynaSeq::TickBegan()
{
    ++g_sequenceRuns.ticks;
}

void DynaSeq::TickEnded()
{
    if (--g_sequenceRuns.ticks > 0 || !g_sequenceRuns.stack.empty())
        return;
    g_sequenceRuns.Forget();
}

bool DynaSeq::CountPageMade(const char* pageName)
{
    if (g_sequenceRuns.pagesMade < kMaxPagesMadePerOutermost) {
        ++g_sequenceRuns.pagesMade;
        return true;
    }
    if (!g_sequenceRuns.toldPages) {
        g_sequenceRuns.toldPages = true;
        TraceLog(9).Format(1, "Page::CreatePage: %d pages made in one tick or run; page %s and those after it "
            "are not opened", g_sequenceRuns.pagesMade, pageName ? pageName : "");
    }
    return false;
}

void DynaSeq::Execute(Page* page, DynaCloneHandler* clone, SeqKind kind)
{
    if (m_commands.empty())
        return;
    for (const SequenceRun& run : g_sequenceRuns.stack) {
        if (run.sequence == this && run.page == page && run.clone == clone) {
            RefuseSequenceRun("a sequence shows what runs it again while it runs");
            return;
        }
    }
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
    EnteredSequenceRun entered(this, page, clone);
    if (!entered)
        return;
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
