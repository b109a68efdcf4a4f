// The page tick: the locked part that pumps, dispatches, fires, animates and runs callbacks, and
// the unlocked end that carries out deletions and navigation.
#include "pages/Page.h"

#include "pages/ChildPageOnButton.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "pages/DynaSeqContinuation.h"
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

#include "TraceLogStd.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Recursive: child ticks, drag loops and the window-destroyed handler take it again. It knows
// its owner and depth, so a thread can let go of it entirely while it waits for another.
class PageLockState {
public:
    void lock()
    {
        m_mutex.lock();
        m_owner = std::this_thread::get_id();
        ++m_depth;
    }
    void unlock()
    {
        if (--m_depth == 0)
            m_owner = std::thread::id();
        m_mutex.unlock();
    }
    int ReleaseFully()
    {
        if (m_owner != std::this_thread::get_id())
            return 0;
        const int depth = m_depth;
        for (int i = 0; i < depth; ++i)
            unlock();
        return depth;
    }

private:
    std::recursive_mutex m_mutex;
    // Written only by the thread that holds the mutex.
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;
};

PageLockState& PageLock()
{
    static PageLockState lock;
    return lock;
}

std::mutex g_threadCountLock;
int g_activeThreads = 0;
std::atomic<bool> g_idle{false};
std::atomic<bool> g_quiet{true};
// Ticks running on the user-interface thread, nested ones counted.
int g_tickDepth = 0;
// Pages being made on the user-interface thread, nested ones counted.
int g_makingDepth = 0;

} // namespace

void Page::Lock()
{
    PageLock().lock();
}

void Page::Unlock()
{
    PageLock().unlock();
}

int Page::ReleaseLockFully()
{
    return PageLock().ReleaseFully();
}

void Page::TakeLockAgain(int times)
{
    for (int i = 0; i < times; ++i)
        PageLock().lock();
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

bool Page::IsInTick()
{
    return g_tickDepth > 0;
}

void Page::BeginDelivery()
{
    std::lock_guard guard(PageLock());
    ++g_tickDepth;
    DynaSeq::TickBegan();
}

void Page::EndDelivery()
{
    std::lock_guard guard(PageLock());
    DynaSeq::TickEnded();
    EndTick();
}

Page::TickScope::TickScope()
{
    BeginDelivery();
}

Page::TickScope::~TickScope()
{
    EndDelivery();
}

Page::MakingScope::MakingScope()
{
    ++g_makingDepth;
}

Page::MakingScope::~MakingScope()
{
    --g_makingDepth;
}

bool Page::IsMaking()
{
    return g_makingDepth > 0;
}

void Page::DuringRunLoop(unsigned long time)
{
    std::lock_guard guard(PageLock());
    const TickScope tick;
    RunTickSteps(time);
}

// A child page drawn into this page's window has no tick of its own, yet the pages with windows
// of their own opened on it (its menus, its dialogs) need one: they tick with this page.
void Page::TickWindowedChildren(unsigned long time)
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        Page* child = *it;
        if (child && child->m_hwnd != m_hwnd)
            child->DuringRunLoop(time);
        else if (child)
            child->TickWindowedChildren(time);
        ThrowIfWindowDestroyed();
    }
}

// Every page whose window went goes, each once (a page deleted with another leaves the list by
// its destructor), and the next tick starts without the flag of a window that has gone.
void Page::EndTick()
{
    if (--g_tickDepth > 0)
        return;
    s_windowDestroyed = false;
    while (!s_destroyedPages.empty()) {
        Page* page = s_destroyedPages.front();
        s_destroyedPages.erase(s_destroyedPages.begin());
        try {
            page->Delete();
        } catch (...) {
            TraceLog(9).Format(0, "Page::DuringRunLoop: a page whose window went failed while it was deleted");
        }
    }
}

void Page::RunTickSteps(unsigned long time)
{
    ActualizeMousePosition();
    bool windowed = IsWindowed();
    // The tick at the top of the tree takes the thread's messages, whatever window the page has: a
    // page with a window of its own leaves them to its mother's tick, when it has a mother.
    if (!windowed || !m_mother)
        PumpMessages(g_idle);
    // Where the pump delivers the continue messages: what waited for a called page goes on here.
    ResumeHeldRunsOfTree();
    bool dispatch = time != static_cast<unsigned long>(-1);
    if (time == 0 || !dispatch)
        time = animTimeGetTime();
    if (dispatch)
        CommonObjectEventManager::staticDispatchEvents(time);
    ThrowIfWindowDestroyed();
    COMDuringRunLoopBefore(time);
    ThrowIfWindowDestroyed();
    DuringRunLoopHookBefore(time);
    ThrowIfWindowDestroyed();
    ProcessTimers(time);
    ThrowIfWindowDestroyed();
    CheckTransformMatrices();
    ThrowIfWindowDestroyed();
    if (g_quiet)
        g_idle = true;
    g_quiet = true;
    AnimationCycle(time);
    if (!g_quiet)
        g_idle = false;
    ThrowIfWindowDestroyed();
    TickWindowedChildren(time);
    if (!windowed)
        PollMouseOver();
    ThrowIfWindowDestroyed();
    RunPendingCallbacksOfTree();
    ThrowIfWindowDestroyed();
    DuringRunLoopHookAfter(time);
    ThrowIfWindowDestroyed();
    COMDuringRunLoopAfter(time);
    ThrowIfWindowDestroyed();
}

void Page::DuringRunLoopHookBefore(unsigned long time)
{
    for (Page* child : m_children)
        if (SharesTick(child))
            child->DuringRunLoopHookBefore(time);
}

void Page::DuringRunLoopHookAfter(unsigned long time)
{
    for (Page* child : m_children)
        if (SharesTick(child))
            child->DuringRunLoopHookAfter(time);
}

// A child with a window of its own has a tick of its own inside this one; its timers, hooks and
// components run there, once.
bool Page::SharesTick(const Page* child) const
{
    return child && child->m_hwnd == m_hwnd;
}

void Page::ResumeHeldRunsOfTree()
{
    for (Page* child : m_children)
        if (SharesTick(child))
            child->ResumeHeldRunsOfTree();
    DynaSeqContinuation::ResumeHeld(this);
    ThrowIfWindowDestroyed();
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

bool Page::TakeMotherMousePosition()
{
    ActiveObject* sprite = m_myOnButton ? m_myOnButton->GetCurrentActObj() : nullptr;
    if (!sprite || !m_mother)
        return false;
    if (m_hwnd == m_mother->m_hwnd) {
        const CPoint32 at = sprite->GetCurrentPosition();
        m_mouseX = static_cast<short>(m_mother->m_mouseX - at.x);
        m_mouseY = static_cast<short>(m_mother->m_mouseY - at.y);
        return true;
    }
    if (!m_hwnd || !m_mother->m_hwnd)
        return true;
    // A mother drawn into its own mother's window counts the mouse from its place there; the page
    // that owns the window counts it in the window.
    Page* owner = m_mother;
    for (int depth = 0; depth < kMaxPageDepth && owner->m_mother && owner->m_mother->m_hwnd == owner->m_hwnd; ++depth)
        owner = owner->m_mother;
    RECT client{0, 0, 0, 0};
    GetClientRect(owner->m_hwnd, &client);
    POINT point{owner->m_mouseX, client.bottom - owner->m_mouseY - 1};
    ClientToScreen(owner->m_hwnd, &point);
    ScreenToClient(m_hwnd, &point);
    GetClientRect(m_hwnd, &client);
    m_mouseX = static_cast<short>(point.x);
    m_mouseY = static_cast<short>(client.bottom - point.y - 1);
    return true;
}

void Page::ActualizeMousePosition()
{
    if (TakeMotherMousePosition()) {
        // Taken from the mother's.
    } else if (m_screen && m_hwnd) {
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
    if (m_myOnButton && m_myOnButton->IsWinChildPage())
        static_cast<WinChildPageOnButton*>(m_myOnButton)->ResetDisplayBox();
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
