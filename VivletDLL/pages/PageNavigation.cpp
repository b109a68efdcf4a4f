// Navigation: requests are queued while the page runs and carried out at the end of its tick,
// because they usually come from a script that runs inside the page being left.
#include "pages/Page.h"

#include "pages/DynaPage.h"
#include "pages/DynaSeqContinuation.h"
#include "pages/OnButton.h"
#include "pages/PageNames.h"
#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"

#include "core/DummyWindow.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include "win32/Messages.h"
#include "win32/Window.h"

#include <utility>
#include <vector>

namespace {

constexpr int kOffScreen = 9000;

} // namespace

void Page::Goto(const char* pageName, const char* parameter)
{
    if (GotoGosubFilter(pageName, parameter))
        return;
    LeavePage();
    m_navigation.push_back({NavigationRequest::Goto, pageName ? pageName : "", parameter ? parameter : "", 0});
}

void Page::Gosub(const char* pageName, const char* parameter)
{
    LeavePage();
    if (GotoGosubFilter(pageName, parameter))
        return;
    m_navigation.push_back({NavigationRequest::Gosub, pageName ? pageName : "", parameter ? parameter : "", 0});
}

void Page::Return(int value)
{
    Page* outermost = GetOutermostPage();
    if (outermost->m_activePage == this)
        outermost->m_activePage = nullptr;
    LeavePage();
    m_navigation.push_back({NavigationRequest::Return, "", "", static_cast<short>(value)});
}

void Page::Abort(int value)
{
    LeavePage();
    m_navigation.push_back({NavigationRequest::Abort, "", "", static_cast<short>(value)});
}

void Page::LeavePage()
{
    RevokeDragAndDrop();
    if (!IsWindowed())
        return;
    ShowWindow(m_hwnd, SW_HIDE);
    UpdateWindow(m_hwnd);
    int width = 1;
    int height = 1;
    if (!PageNames::IsMenuPage(GetPageName())) {
        RECT rect{};
        GetWindowRect(m_hwnd, &rect);
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    MoveWindow(m_hwnd, kOffScreen, kOffScreen, width, height, TRUE);
    RecordWindowRect();
}

SoundServer* Page::GetSoundServer() const
{
    return m_project ? m_project->GetSoundServer() : nullptr;
}

void Page::Deactivate(SoundServer* server)
{
    QXDebugMonitor("VivletDLL_Page", "Page::Deactivate - Deactivating Page %s",
        m_description ? GetPageName() : "no Dyna-Page");
    for (Page* child : m_children)
        if (child)
            child->Deactivate(nullptr);
    if (m_screen)
        m_screen->ParkBaseObjects(server);
    if (server && m_myOnButton)
        m_myOnButton->SetState(OnButton::Hidden);
}

void Page::Reactivate(SoundServer* server, LiveScreen* oldScreen)
{
    for (Page* child : m_children)
        if (child)
            child->Reactivate(nullptr, nullptr);
    if (m_screen) {
        m_screen->UnparkBaseObjects(server, oldScreen);
        if (!m_mother && m_aniWindow)
            m_aniWindow->SetSize(m_screen->GetSizeX(), m_screen->GetSizeY());
        if (server && m_myOnButton)
            m_myOnButton->SetState(OnButton::Inactive);
    }
    EnableDragAndDrop();
}

// A page that called one with a window of its own leaves its own window without a handler until
// the return: the continue and single-step messages already queued for it are taken now, and the
// runs they go on with are held. The window may be shared with the pages around this one (a page
// drawn inside its mother): only the runs of this page and the pages inside it are its own, and
// the single steps are those of the page the window belongs to. The rest stay queued, in their
// order, for their own pages.
void Page::HoldQueuedResumptions()
{
    MSG msg;
    std::vector<MSG> others;
    while (PeekMessage(&msg, m_hwnd, WM_DYNASEQ_CONTINUE, WM_DYNASEQ_CONTINUE, PM_REMOVE)) {
        int depth = 0;
        Page* page = DynaSeqContinuation::GetPage(static_cast<unsigned long>(msg.lParam));
        for (; page && page != this && depth < kMaxPageDepth; page = page->m_mother, ++depth) {
        }
        if (page == this)
            OnEnable(msg.wParam, msg.lParam);
        else
            others.push_back(msg);
    }
    for (const MSG& other : others)
        PostMessage(other.hwnd, other.message, other.wParam, other.lParam);
    if (m_mother && m_mother->m_hwnd == m_hwnd)
        return;
    while (PeekMessage(&msg, m_hwnd, kSingleStepMessage, kSingleStepMessage, PM_REMOVE))
        PerformSingleStep();
}

// A called page with a window of its own hooks only that one, whether the gosub made it or a
// goto put it in the place of the page called: the end of the caller's window still reaches the
// caller, which takes the called pages along, and what was queued for the caller's runs waits
// for the return.
void Page::FollowCallee()
{
    if (!m_callee || !m_hwnd || m_callee->m_hwnd == m_hwnd)
        return;
    HoldQueuedResumptions();
    if (m_window)
        m_window->WatchEnd();
}

bool Page::MayResumeRuns() const
{
    int depth = 0;
    for (const Page* page = this; page && depth < kMaxPageDepth; page = page->m_mother, ++depth)
        if (page->m_callee || page->m_makingCallee)
            return false;
    return true;
}

int Page::CallerChainLength() const
{
    int length = 1;
    for (const Page* page = m_caller; page && length < kMaxPageDepth; page = page->m_caller)
        ++length;
    return length;
}

void Page::EndCalleeChain()
{
    std::vector<Page*> callees;
    for (Page* page = std::exchange(m_callee, nullptr); page && callees.size() < size_t(kMaxPageDepth);
         page = page->m_callee)
        callees.push_back(page);
    for (auto it = callees.rbegin(); it != callees.rend(); ++it) {
        Page* callee = *it;
        callee->m_caller = nullptr;
        callee->m_callee = nullptr;
        callee->Delete();
    }
}

// The window a page owns stays with the pages that use it: a page made in it by a goto takes the
// page's place there, and the window with it, unless it has a window of its own.
void Page::HandOnWindow(Page* successor)
{
    if (!m_ownsWindow || !successor || successor->m_ownsWindow || successor->m_aniWindow != m_aniWindow)
        return;
    successor->m_ownsWindow = true;
    m_ownsWindow = false;
    m_handedOnWindow = true;
    // The window's place among the pages with a window of their own goes with it.
    std::swap(successor->m_countedWindow, m_countedWindow);
}

// A page that throws while it is made is gone again; the requests up to its own are done with, so
// that the page that stays current does not repeat them, and the exception goes on.
Page* Page::CreateNavigated(const NavigationRequest& request, size_t index)
{
    // A page shown by a dragged button hands its place on to the next page.
    int x = 0, y = 0;
    short z = 0;
    TransformMatrix* first = nullptr;
    TransformMatrix* second = nullptr;
    OnButton* button = m_myOnButton;
    if (button && button->GetCurrentActObj() && button->GetDragData()) {
        button->GetXY(&x, &y);
        z = button->GetZOrder();
        first = button->GetCurrentActObj()->GetTransformMatrix();
        second = button->GetDragData()->matrix;
        button->SetState(OnButton::Hidden);
    }
    // The page a goto makes takes this one's place: it opens no page more.
    struct Leaving {
        Leaving(Page* p, bool leaving) : page(p), alive(p->m_lifeline) { page->m_leaving = leaving; }
        ~Leaving()
        {
            if (alive.Alive())
                page->m_leaving = false;
        }
        Page* page;
        LifeWatch alive;
    } leaving(this, request.kind == NavigationRequest::Goto);
    try {
        return CreatePage(m_aniWindow, m_project, m_mother, x, y, z, first, second, request.page.c_str(),
            request.parameter.c_str(), m_slot, this, true);
    } catch (...) {
        m_navigation.erase(m_navigation.begin(), m_navigation.begin() + std::ptrdiff_t(index) + 1);
        throw;
    }
}

// The pages a request opens run their starts, which may destroy a window while this page still
// carries the request out: the requests are worked off as a tick, and a page whose window goes
// meanwhile goes once they are over.
int Page::ProcessNavigation()
{
    const TickScope navigating;
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (Page* child = *it)
            child->ProcessNavigation();
    m_children.remove(nullptr);

    // A page that called another waits for its return: what it asked for after the gosub is
    // worked off in its first tick after the return, as a call's next step.
    if (m_callee)
        return 0;
    // Carrying out a request may queue more on this page; they are worked off in the same pass.
    for (size_t i = 0; i < m_navigation.size(); ++i) {
        NavigationRequest request = m_navigation[i];
        switch (request.kind) {
        case NavigationRequest::Goto: {
            Page* page = CreateNavigated(request, i);
            if (!page)
                break;
            page->m_caller = std::exchange(m_caller, nullptr);
            if (page->m_caller) {
                page->m_caller->m_callee = page;
                page->m_caller->FollowCallee();
            }
            HandOnWindow(page);
            Delete();
            return 0;
        }
        case NavigationRequest::Gosub: {
            if (m_myOnButton && m_myOnButton->GetState() == OnButton::Hidden)
                break;
            // A page that calls itself (directly or round a circle of pages) would grow the chain
            // without end: a gosub stops where pages stop nesting, as a page not found does.
            if (CallerChainLength() >= kMaxPageDepth) {
                QXDebugMonitor("VivletDLL_Page", "Page %s not opened: its callers are too deep, return to previous page",
                    request.page.c_str());
                break;
            }
            if (m_window)
                m_window->Unhook();
            Page* page = nullptr;
            // The called page's first ticks run while it is made: this page waits from now on.
            m_makingCallee = true;
            try {
                page = CreateNavigated(request, i);
                m_makingCallee = false;
            } catch (...) {
                m_makingCallee = false;
                if (m_window)
                    m_window->Rehook();
                // A page made whose first tick failed (its window went) is still this one's
                // callee: when it goes, this page goes with it.
                if (m_slot && *m_slot && *m_slot != this) {
                    (*m_slot)->m_caller = this;
                    m_callee = *m_slot;
                }
                throw;
            }
            if (!page) {
                if (m_window)
                    m_window->Rehook();
                break;
            }
            page->m_caller = this;
            m_callee = page;
            FollowCallee();
            m_navigation.erase(m_navigation.begin(), m_navigation.begin() + std::ptrdiff_t(i) + 1);
            return 0;
        }
        case NavigationRequest::Return: {
            // The button that shows a page opened without a caller goes when the return is carried
            // out, not when it is asked for: requests before it (a gosub) still see it shown.
            if (!m_caller && m_myOnButton)
                m_myOnButton->SetState(OnButton::Hidden);
            LiveScreen* screen = m_slot && *m_slot ? (*m_slot)->m_screen : nullptr;
            if (m_slot)
                *m_slot = m_caller;
            if (Page* caller = m_caller) {
                Page* outermost = GetOutermostPage();
                bool wasActive = outermost->m_activePage == this;
                if (wasActive) {
                    outermost->m_activePage = nullptr;
                    RunNoFocusSequences(m_description);
                }
                if (m_window)
                    m_window->Unhook();
                caller->Reactivate(GetSoundServer(), screen);
                if (caller->m_myOnButton)
                    caller->m_myOnButton->SetState(OnButton::Inactive);
                if (caller->m_window)
                    caller->m_window->Rehook();
                if (caller->m_hwnd)
                    ShowWindow(caller->m_hwnd, SW_SHOW);
                if (wasActive)
                    caller->GetOutermostPage()->SetActivePage(caller);
                caller->m_callee = nullptr;
                m_caller = nullptr;
                Deactivate(nullptr);
            } else {
                Deactivate(GetSoundServer());
            }
            Delete();
            return request.result;
        }
        case NavigationRequest::Abort:
            if (m_slot)
                *m_slot = nullptr;
            Deactivate(GetSoundServer());
            Delete();
            return request.result;
        default:
            break;
        }
    }
    m_navigation.clear();
    return 0;
}
