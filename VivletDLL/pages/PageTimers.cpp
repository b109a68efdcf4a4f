// Page timers, deferred callbacks and the hooks that resume scripts. Until the timers and the
// script interpreter are there, the page keeps and runs its deferred callbacks, and every other
// operation here does nothing but say so in the log.
#include "pages/Page.h"

#include "runtime/CallBackSerializer.h"

#include "TraceLogStd.h"

#include "win32/Messages.h"

#include <algorithm>

namespace {

void NotYet(const char* operation)
{
    TraceLog(9).Format(9, "Page::%s: page timers and scripts are not available", operation);
}

} // namespace

Page::TimerCallback* Page::SetTimer(unsigned long, TimerFunction, unsigned long, TimerFunction)
{
    NotYet("SetTimer");
    return nullptr;
}

Page::TimerCallback* Page::SetTimerDirect(unsigned long, DirectFunction, unsigned long, DirectFunction)
{
    NotYet("SetTimerDirect");
    return nullptr;
}

void Page::CancelTimer(TimerCallback*)
{
    NotYet("CancelTimer");
}

void Page::ProcessTimers(unsigned long time)
{
    for (Page* child : m_children)
        if (child)
            child->ProcessTimers(time);
}

void Page::COMDuringRunLoopBefore(unsigned long) { }

void Page::COMDuringRunLoopAfter(unsigned long) { }

CallBackSerializer* Page::AddCallback(CallBackSerializer* callback)
{
    if (callback)
        m_callbacks.push_back(callback);
    return callback;
}

void Page::ClearCallback(CallBackSerializer* callback)
{
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
    DeleteCallBackSerializer(callback);
}

void Page::RunPendingCallbacks()
{
    if (!GetCallbacksPending() || m_callbacks.empty()) {
        ClearCallbacksPending();
        return;
    }
    ClearCallbacksPending();
    // A call may clear its own or another serializer; only those still held are called.
    std::vector<CallBackSerializer*> walk = m_callbacks;
    for (CallBackSerializer* callback : walk)
        if (std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end())
            callback->CallIfPending();
}

void Page::DestroyTimersAndCallbacks()
{
    std::vector<CallBackSerializer*> callbacks;
    callbacks.swap(m_callbacks);
    for (CallBackSerializer* callback : callbacks)
        DeleteCallBackSerializer(callback);
}

void Page::SetStepCallbacks(DirectFunction, DirectFunction, unsigned long)
{
    NotYet("SetStepCallbacks");
}

void Page::PerformSingleStep()
{
    NotYet("PerformSingleStep");
}

void Page::OnEnable(WPARAM, LPARAM)
{
    NotYet("OnEnable");
}

void Page::DynaSeqWaitUntilSystemIsReady(long continuation)
{
    if (m_hwnd)
        PostMessage(m_hwnd, WM_DYNASEQ_CONTINUE, 0, static_cast<LPARAM>(continuation));
}

void Page::RunInitSequences(DynaPage*)
{
    NotYet("RunInitSequences");
}

void Page::RunPostInitSequences(DynaPage*)
{
    NotYet("RunPostInitSequences");
}

void Page::RunReinitSequences(DynaPage*)
{
    NotYet("RunReinitSequences");
}

void Page::RunFocusSequences(DynaPage*)
{
    NotYet("RunFocusSequences");
}

void Page::RunNoFocusSequences(DynaPage*)
{
    NotYet("RunNoFocusSequences");
}

void Page::RegisterNamedSequences(DynaPage*)
{
    NotYet("RegisterNamedSequences");
}
