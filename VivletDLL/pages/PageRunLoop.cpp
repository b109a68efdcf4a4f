// The page tick: the locked part that pumps, dispatches, fires, animates and runs callbacks, and
// the unlocked end that carries out deletions and navigation.
#include "pages/Page.h"

#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/PageElementState.h"
#include "imaging/TiledPicture.h"
#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"
#include "runtime/TransformMatrix.h"


#include "commonobject/CommonObjectEventManager.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <atomic>
#include <mutex>

namespace {

// Recursive: child ticks, drag loops and the window-destroyed handler take it again.
std::recursive_mutex& PageLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::mutex g_threadCountLock;
int g_activeThreads = 0;
std::atomic<bool> g_idle{false};
std::atomic<bool> g_quiet{true};

} // namespace

void Page::Lock()
{
    PageLock().lock();
}

void Page::Unlock()
{
    PageLock().unlock();
}

int Page::IncrementActiveThreads()
{
    std::lock_guard guard(g_threadCountLock);
    return ++g_activeThreads;
}

int Page::DecrementActiveThreads()
{
    std::lock_guard guard(g_threadCountLock);
    if (g_activeThreads > 0)
        --g_activeThreads;
    return g_activeThreads;
}

bool Page::GetIdleState()
{
    std::lock_guard guard(g_threadCountLock);
    return g_idle.load() && g_activeThreads == 0;
}

void Page::ClearQuiet()
{
    g_quiet = false;
}

void Page::SetQuiet()
{
    g_quiet = true;
}

bool Page::IsQuiet()
{
    return g_quiet;
}

void Page::ClearIdle()
{
    g_idle = false;
}

int Page::Run()
{
    DuringRunLoop(0);
    CommonObjectEventManager::staticDispatchDelayedEvents(0);
    FlushKilledButtons();
    ActiveObject::FlushDeferredDeletes();
    return ProcessNavigation();
}

void Page::DuringRunLoop(unsigned long time)
{
    std::lock_guard guard(PageLock());
    ActualizeMousePosition();
    bool windowed = IsWindowed();
    if (!windowed)
        PumpMessages(g_idle);
    bool dispatch = time != static_cast<unsigned long>(-1);
    if (time == 0 || !dispatch)
        time = animTimeGetTime();
    if (dispatch)
        CommonObjectEventManager::staticDispatchEvents(time);
    COMDuringRunLoopBefore(time);
    DuringRunLoopHookBefore(time);
    ProcessTimers(time);
    CheckTransformMatrices();
    if (g_quiet)
        g_idle = true;
    g_quiet = true;
    AnimationCycle(time);
    if (!g_quiet)
        g_idle = false;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        Page* child = *it;
        if (child && child->m_hwnd != m_hwnd)
            child->DuringRunLoop(time);
    }
    if (!windowed)
        PollMouseOver();
    RunPendingCallbacksOfTree();
    DuringRunLoopHookAfter(time);
    COMDuringRunLoopAfter(time);
}

void Page::DuringRunLoopHookBefore(unsigned long time)
{
    for (Page* child : m_children)
        if (child)
            child->DuringRunLoopHookBefore(time);
}

void Page::DuringRunLoopHookAfter(unsigned long time)
{
    for (Page* child : m_children)
        if (child)
            child->DuringRunLoopHookAfter(time);
}

void Page::RunPendingCallbacksOfTree()
{
    for (Page* child : m_children)
        if (child)
            child->RunPendingCallbacksOfTree();
    RunPendingCallbacks();
}

void Page::SetMaxWait(unsigned long ms)
{
    Page* outermost = GetOutermostPage();
    if (ms < outermost->m_maxWait)
        outermost->m_maxWait = ms;
}

void Page::SetCallbacksPending()
{
    m_callbacksPending.store(true, std::memory_order_release);
    Wake();
}

void Page::Wake()
{
    if (m_hwnd)
        PostMessage(m_hwnd, WM_NULL, 0, 0);
}

void Page::CheckTransformMatrices()
{
    for (Page* child : m_children)
        if (child)
            child->CheckTransformMatrices();
    for (TransformMatrix* matrix : m_matrices)
        matrix->CheckChanged();
    for (TransformMatrix* matrix : m_matrices)
        matrix->ResetChanged();
}

void Page::AnimationCycle(unsigned long time)
{
    if (IsWindowed()) {
        PlaceWindow();
        if (m_screen)
            m_screen->Update(m_hwnd, time);
    } else if (m_mother && m_mother->m_hwnd == m_hwnd) {
        m_mother->AnimationCycle(time);
    } else if (m_project) {
        m_project->AnimationCycle(m_hwnd, time);
    }
    TransformMatrix::GlobalResetChanged();
}

void Page::ActualizeMousePosition()
{
    if (m_screen && m_hwnd) {
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        ScreenToClient(m_hwnd, &cursor);
        m_mouseX = static_cast<short>(cursor.x);
        m_mouseY = static_cast<short>(m_screen->GetSizeY() - cursor.y - 1);
    }
    for (Page* child : m_children)
        if (child)
            child->ActualizeMousePosition();
}

void Page::Redraw(HDC dc)
{
    Page* outermost = GetOutermostPage();
    if (m_mother && m_hwnd != outermost->m_hwnd && m_myOnButton) {
        if (m_myOnButton->IsWinChildPage() || m_hwnd == m_mother->m_hwnd) {
            if (m_screen)
                m_screen->Redraw(m_hwnd, dc);
        } else {
            m_mother->Redraw(dc);
        }
        return;
    }
    if (m_project)
        m_project->Redraw(m_hwnd, dc);
}

void Page::SetSize(int width, int height)
{
    if (!m_screen)
        return;
    if (width == -1)
        width = m_screen->GetSizeX();
    if (height == -1)
        height = m_screen->GetSizeY();
    m_screen->SetSize(width, height);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (IsWinWinPage(&left, &top, &right, &bottom) && m_aniWindow)
        m_aniWindow->SetSize(width - left - right, height - top - bottom);
    if (m_description)
        ResizeFitLists(m_description->GetXSize() == -1, m_description->GetYSize() == -1);
    if (m_mother)
        MoveAnchors(width, height);
    for (Page* child : m_children)
        if (child)
            child->FrameSizeChanged(m_screen->GetSizeX(), m_screen->GetSizeY());
    if (!m_mother && m_aniWindow)
        m_aniWindow->SetSize(m_screen->GetSizeX(), m_screen->GetSizeY());
}

void Page::FrameSizeChanged(int, int)
{
    if (!m_screen)
        return;
    if (m_description && (m_description->GetXSize() == -1 || m_description->GetYSize() == -1)) {
        int width = m_screen->GetSizeX();
        int height = m_screen->GetSizeY();
        if (m_description->GetXSize() == -1)
            width = GetDisplaySizeX(m_hwnd);
        if (m_description->GetYSize() == -1)
            height = GetDisplaySizeY(m_hwnd);
        m_screen->SetSize(width, height);
        ResizeFitLists(m_description->GetXSize() == -1, m_description->GetYSize() == -1);
        if (m_mother)
            MoveAnchors(width, height);
        else
            MoveAnchors(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        for (Page* child : m_children)
            if (child)
                child->FrameSizeChanged(width, height);
    }
    if (!m_mother && m_aniWindow)
        m_aniWindow->SetSize(m_screen->GetSizeX(), m_screen->GetSizeY());
    FrameSizeChangedHookBeforeAnimationCycle();
    if (!m_mother)
        AnimationCycle(animTimeGetTime());
}

void Page::ResizeFitLists(bool width, bool height)
{
    if (!m_screen || !m_elements)
        return;
    if (width)
        for (TiledPicture* picture : m_elements->fitWidth)
            picture->Reinit(nullptr, m_screen->GetSizeX(), -1);
    if (height)
        for (TiledPicture* picture : m_elements->fitHeight)
            picture->Reinit(nullptr, -1, m_screen->GetSizeY());
}

void Page::MoveAnchors(int w, int h)
{
    const int position[9][2] = {{0, 0}, {w / 2, 0}, {w, 0}, {0, h / 2}, {w / 2, h / 2}, {w, h / 2}, {0, h},
        {w / 2, h}, {w, h}};
    for (int i = 0; i < 9; ++i)
        if (m_anchors[i])
            m_anchors[i]->Reinit(position[i][0], position[i][1], 1);
    CheckTransformMatrices();
}
