// The page's timers, deferred callbacks and the hooks through which suspended scripts resume.
#include "pages/Page.h"

#include "pages/DynaPage.h"
#include "pages/DynaSeqContinuation.h"
#include "pages/PageWaitFlag.h"
#include "runtime/AnimTime.h"
#include "runtime/KillCallBackSerializer.h"
#include "runtime/SoundCallBackSerializer.h"
#include "runtime/TransMatChangedCallBackSerializer.h"
#include "text/PosCallBackSerializer.h"

#include "win32/Messages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The owned data of the direct-function adapters.
struct DirectRecord {
    Page::DirectFunction function;
    Page::DirectFunction cancel;
    unsigned long data;
};

// Milliseconds from `earlier` to `later` on the tick clock, which wraps at 32 bits; none when `later`
// comes first: a tick's time is taken before its steps run, so a timer one of them set is younger
// than the time the tick then ages the list by, and the difference must not pass for a wrap.
long Since(unsigned long later, unsigned long earlier)
{
    const auto since = static_cast<int32_t>(static_cast<uint32_t>(later - earlier));
    return since > 0 ? since : 0;
}

void EraseTimer(std::map<DynaSeq*, Page::TimerCallback*>& map, Page::TimerCallback* timer)
{
    std::erase_if(map, [timer](const auto& entry) { return entry.second == timer; });
}

} // namespace

Page::TimerCallback* Page::SetTimer(unsigned long ms, TimerFunction callback, unsigned long data, TimerFunction cancel)
{
    unsigned long now = animTimeGetTime();
    // The list is aged from its last ageing, so a later timer starts with the time since then:
    // it fires at its own time, not up to a tick early.
    unsigned long behind = 0;
    if (m_timers.empty())
        m_timerListTime = now;
    else
        behind = static_cast<unsigned long>(Since(now, m_timerListTime));
    long remaining = static_cast<long>(std::min<unsigned long>(ms, LONG_MAX - behind) + behind);
    auto* timer = new TimerCallback{remaining, callback, cancel, nullptr, nullptr, data};
    m_timers.push_back(timer);
    // However the timer came (a script resumed by another timer, a callback, a message), the
    // pump's next wait for input ends by its time, not a whole idle wait later.
    SetMaxWait(ms);
    return timer;
}

Page::TimerCallback* Page::SetTimerDirect(unsigned long ms, DirectFunction callback, unsigned long data,
    DirectFunction cancel)
{
    TimerCallback* timer = Page::SetTimer(ms, nullptr, data, nullptr);
    timer->directCallback = callback;
    timer->directCancelCallback = cancel;
    return timer;
}

void Page::CancelTimer(TimerCallback* timer)
{
    auto it = std::find(m_timers.begin(), m_timers.end(), timer);
    if (!timer || it == m_timers.end())
        return;
    m_timers.erase(it);
    if (timer->cancelCallback)
        (static_cast<Page*>(GetCallbackThis())->*timer->cancelCallback)(timer->data);
    if (timer->directCancelCallback)
        timer->directCancelCallback(timer->data);
    DestroyTimer(timer);
}

// A freed timer leaves no entry in the kill maps, so a later timer at the same address is never
// cancelled through a stale entry.
void Page::DestroyTimer(TimerCallback* timer)
{
    for (auto* map : {&m_killOnOutof, &m_killOnInto, &m_killOnClickCancel, &m_killOnRClickCancel})
        EraseTimer(*map, timer);
    delete timer;
}

void Page::SetTimerToKillOnOutof(TimerCallback* timer, DynaSeq* sequence) { m_killOnOutof[sequence] = timer; }
void Page::SetTimerToKillOnInto(TimerCallback* timer, DynaSeq* sequence) { m_killOnInto[sequence] = timer; }
void Page::SetTimerToKillOnClickCancel(TimerCallback* timer, DynaSeq* sequence) { m_killOnClickCancel[sequence] = timer; }
void Page::SetTimerToKillOnRClickCancel(TimerCallback* timer, DynaSeq* sequence) { m_killOnRClickCancel[sequence] = timer; }

namespace {

Page::TimerCallback* TakeEntry(std::map<DynaSeq*, Page::TimerCallback*>& map, DynaSeq* sequence)
{
    auto it = map.find(sequence);
    if (!sequence || it == map.end())
        return nullptr;
    Page::TimerCallback* timer = it->second;
    map.erase(it);
    return timer;
}

} // namespace

void Page::KillTimerOnInto(DynaSeq* sequence) { CancelTimer(TakeEntry(m_killOnInto, sequence)); }
void Page::KillTimerOnOutof(DynaSeq* sequence) { CancelTimer(TakeEntry(m_killOnOutof, sequence)); }
void Page::KillTimerOnClickCancel(DynaSeq* sequence) { CancelTimer(TakeEntry(m_killOnClickCancel, sequence)); }
void Page::KillTimerOnRClickCancel(DynaSeq* sequence) { CancelTimer(TakeEntry(m_killOnRClickCancel, sequence)); }

void Page::ProcessTimers(unsigned long time)
{
    for (Page* child : m_children)
        if (SharesTick(child))
            child->ProcessTimers(time);
    if (m_timers.empty())
        return;
    const long elapsed = Since(time, m_timerListTime);
    for (TimerCallback* timer : m_timers)
        timer->remaining = timer->remaining > elapsed ? timer->remaining - elapsed : 0;
    m_timerListTime += static_cast<unsigned long>(elapsed);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        TimerCallback* timer = *it;
        if (timer->remaining > 0) {
            SetMaxWait(static_cast<unsigned long>(timer->remaining));
            continue;
        }
        m_timers.erase(it);
        if (timer->callback)
            (static_cast<Page*>(GetCallbackThis())->*timer->callback)(timer->data);
        else if (timer->directCallback)
            timer->directCallback(timer->data);
        DestroyTimer(timer);
        // One timer a tick: the others, not looked at yet, end the next wait by their times too.
        for (TimerCallback* other : m_timers)
            SetMaxWait(static_cast<unsigned long>(std::max(other->remaining, 0L)));
        return;
    }
}

CallBackSerializer* Page::AddCallback(CallBackSerializer* callback)
{
    if (callback)
        m_callbacks.push_back(callback);
    return callback;
}

void Page::ClearCallback(CallBackSerializer* callback)
{
    auto it = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
    if (!callback || it == m_callbacks.end())
        return;
    if (m_callbackWalks > 0) {
        // The walk may be inside this very serializer's Call.
        *it = nullptr;
        m_clearedCallbacks.push_back(callback);
        return;
    }
    m_callbacks.erase(it);
    DeleteCallBackSerializer(callback);
}

void Page::RunPendingCallbacks()
{
    if (!GetCallbacksPending())
        return;
    ClearCallbacksPending();
    ++m_callbackWalks;
    // Serializers added by a Call wait for the next tick, even when pending at once.
    const size_t count = m_callbacks.size();
    for (size_t i = 0; i < count; ++i)
        if (CallBackSerializer* callback = m_callbacks[i])
            callback->CallIfPending();
    if (--m_callbackWalks > 0)
        return;
    std::erase(m_callbacks, nullptr);
    std::vector<CallBackSerializer*> cleared;
    cleared.swap(m_clearedCallbacks);
    for (CallBackSerializer* callback : cleared)
        DeleteCallBackSerializer(callback);
}

CallBackSerializer* Page::SetSoundCallback(MemberCallback callback, MemberCallback cancel, const char* wave,
    int group, void* data)
{
    return AddCallback(new SoundCallBackSerializer(wave, group, callback, cancel, this, data));
}

CallBackSerializer* Page::SetSoundCallbackDirect(DirectFunction callback, DirectFunction cancel, const char* wave,
    int group, unsigned long data)
{
    return SetSoundCallback(&Page::CallDirectCallback, &Page::CallDirectRelease, wave, group,
        new DirectRecord{callback, cancel, data});
}

CallBackSerializer* Page::SetKillCallback(KillFunction callback, ActiveObject* object)
{
    return AddCallback(new KillCallBackSerializer(callback, object, this));
}

CallBackSerializer* Page::SetPosCallback(void (Page::*callback)(ActiveObject*, int, int), ActiveObject* object)
{
    return AddCallback(new PosCallBackSerializer(callback, object, this));
}

CallBackSerializer* Page::SetNodeCallback(void (Page::*callback)(short value), const char* name)
{
    return AddCallback(new NodeCallBackSerializer(callback, name, this));
}

CallBackSerializer* Page::SetNodeCallback(MemberCallback callback, const char* name, void* data)
{
    return AddCallback(new NodeCallBackSerializer2(callback, name, data, this));
}

CallBackSerializer* Page::SetTransMatChangedCallback(void (Page::*callback)(TransformMatrix*, void*),
    TransformMatrix* matrix, void* data)
{
    return AddCallback(new TransMatChangedCallBackSerializer(callback, this, data, matrix));
}

void Page::RunNamedSeq(void* sequence)
{
    if (sequence)
        static_cast<DynaSeq*>(sequence)->Execute(this, nullptr, DynaSeq::SeqKindGeneral);
}

PageWaitFlag* Page::SetCallbackDirect(DirectFunction callback, DirectFunction cancel, unsigned long data)
{
    auto* serializer = new WaitFlagCallBackSerializer(this, &Page::CallDirectCallback, &Page::CallDirectRelease,
        new DirectRecord{callback, cancel, data});
    AddCallback(serializer);
    return serializer->GetFlag();
}

void Page::CallDirectCallback(void* data)
{
    auto* record = static_cast<DirectRecord*>(data);
    if (record->function)
        record->function(record->data);
    delete record;
}

void Page::CallDirectRelease(void* data)
{
    auto* record = static_cast<DirectRecord*>(data);
    if (record->cancel)
        record->cancel(record->data);
    delete record;
}

void Page::SetStepCallbacks(DirectFunction step, DirectFunction release, unsigned long data)
{
    DirectFunction oldRelease = m_stepFunction ? m_stepRelease : nullptr;
    unsigned long oldData = m_stepData;
    m_stepFunction = step;
    m_stepRelease = release;
    m_stepData = data;
    if (oldRelease)
        oldRelease(oldData);
}

void Page::DiscardWaitingRuns(DynaSeq* sequence, DynaCloneHandler* clone)
{
    const std::vector<unsigned long> taken = DynaSeqContinuation::TakeRuns(sequence, this, clone);
    if (taken.empty())
        return;
    auto isTaken = [&taken](unsigned long id) { return std::find(taken.begin(), taken.end(), id) != taken.end(); };
    std::vector<TimerCallback*> timers;
    for (TimerCallback* timer : m_timers)
        if (timer->directCallback == &DynaSeqContinuation::Resume && isTaken(timer->data))
            timers.push_back(timer);
    for (TimerCallback* timer : timers)
        CancelTimer(timer);
    std::vector<CallBackSerializer*> callbacks;
    for (CallBackSerializer* callback : m_callbacks) {
        auto* member = dynamic_cast<MemberCallBackSerializer*>(callback);
        auto* record = member && member->GetCallback() == &Page::CallDirectCallback
            ? static_cast<DirectRecord*>(member->GetData())
            : nullptr;
        if (record && record->function == &DynaSeqContinuation::Resume && isTaken(record->data))
            callbacks.push_back(callback);
    }
    for (CallBackSerializer* callback : callbacks)
        ClearCallback(callback);
    if (m_stepFunction && isTaken(m_stepData))
        SetStepCallbacks(nullptr, nullptr, 0);
    // A run a posted message holds is found nowhere when the message comes.
}

void Page::PerformSingleStep()
{
    DirectFunction step = m_stepFunction;
    unsigned long data = m_stepData;
    m_stepFunction = nullptr;
    m_stepRelease = nullptr;
    m_stepData = 0;
    if (step)
        step(data);
}

void Page::OnEnable(WPARAM, LPARAM lParam)
{
    unsigned long id = static_cast<unsigned long>(lParam);
    Page* owner = DynaSeqContinuation::GetPage(id);
    // A page that waits for the page it called has given its window to that page, which takes
    // its messages: the run is held for the page's return.
    if (owner && !owner->MayResumeRuns()) {
        DynaSeqContinuation::Resume(id);
        return;
    }
    // Child pages drawn in this window have no handler of their own: their runs resume here.
    for (Page* page = owner; page && page->m_hwnd == m_hwnd; page = page->m_mother)
        if (page == this) {
            DynaSeqContinuation::Resume(id);
            return;
        }
}

// Without a window the message would go nowhere; the run stays kept until the page ends.
void Page::DynaSeqWaitUntilSystemIsReady(long continuation)
{
    if (m_hwnd)
        PostMessage(m_hwnd, WM_DYNASEQ_CONTINUE, 0, static_cast<LPARAM>(continuation));
}

namespace {

// Runs the sequence that get picks of each description of the super-page chain, outermost
// first. The chain's depth was checked when the descriptions were read.
void RunChain(Page* page, DynaPage* description, DynaSeq* (DynaPage::*get)() const, int depth = 0)
{
    if (!description || depth > DynaPage::kMaxSuperPageDepth)
        return;
    RunChain(page, description->GetSuperPage(), get, depth + 1);
    if (DynaSeq* sequence = (description->*get)())
        sequence->Execute(page, nullptr, DynaSeq::SeqKindGeneral);
}

void RegisterChain(Page* page, DynaPage* description, int depth = 0)
{
    if (!description || depth > DynaPage::kMaxSuperPageDepth)
        return;
    RegisterChain(page, description->GetSuperPage(), depth + 1);
    CObList* sequences = description->QueryDynamicCallbackSequences();
    for (POSITION at = sequences->GetHeadPosition(); at;)
        if (auto* sequence = dynamic_cast<DynaNamedSeq*>(sequences->GetNext(at)); sequence && sequence->GetName())
            page->SetNodeCallback(&Page::RunNamedSeq, sequence->GetName(), sequence);
}

} // namespace

void Page::RunInitSequences(DynaPage* description) { RunChain(this, description, &DynaPage::GetInitSequence); }
void Page::RunPostInitSequences(DynaPage* description) { RunChain(this, description, &DynaPage::GetPostInitSequence); }
void Page::RunReinitSequences(DynaPage* description) { RunChain(this, description, &DynaPage::GetReinitSequence); }
void Page::RunFocusSequences(DynaPage* description) { RunChain(this, description, &DynaPage::GetFocusSequence); }

void Page::RunNoFocusSequences(DynaPage* description)
{
    GetOutermostPage()->SetActivePageField(nullptr);
    RunChain(this, description, &DynaPage::GetNoFocusSequence);
}

void Page::RegisterNamedSequences(DynaPage* description)
{
    RegisterChain(this, description);
}

namespace {

DynaSeq* FindInChain(DynaPage* description, DynaSeq* (DynaPage::*get)() const)
{
    for (int depth = 0; description && depth <= DynaPage::kMaxSuperPageDepth; ++depth) {
        if (DynaSeq* sequence = (description->*get)())
            return sequence;
        description = description->GetSuperPage();
    }
    return nullptr;
}

} // namespace

DynaSeq* Page::FindClickSequence(DynaPage* description) { return FindInChain(description, &DynaPage::GetClickSequence); }
DynaSeq* Page::FindRClickSequence(DynaPage* description) { return FindInChain(description, &DynaPage::GetRClickSequence); }

void Page::DestroyTimersAndCallbacks()
{
    while (!m_timers.empty())
        CancelTimer(m_timers.front());
    ++m_callbackWalks;
    while (!m_callbacks.empty()) {
        CallBackSerializer* callback = m_callbacks.back();
        m_callbacks.pop_back();
        DeleteCallBackSerializer(callback);
    }
    --m_callbackWalks;
    for (CallBackSerializer* callback : m_clearedCallbacks)
        DeleteCallBackSerializer(callback);
    m_clearedCallbacks.clear();
    SetStepCallbacks(nullptr, nullptr, 0);
    // Runs held by a posted message that has not arrived yet.
    DynaSeqContinuation::DiscardPage(this);
}
