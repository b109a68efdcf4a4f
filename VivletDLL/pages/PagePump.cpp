// The message pump of one tick: waits for input only after a tick in which nothing happened,
// then takes every waiting message of the thread and hands it to the page it belongs to.
#include "pages/Page.h"

#include "pages/DynaSeqContinuation.h"

#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"

#include "TraceLogStd.h"

#include "mfc/CException.h"
#include "mfc/CFrameWnd.h"
#include "mfc/CWinApp.h"
#include "win32/Input.h"
#include "win32/Messages.h"
#include "win32/Paint.h"
#include "win32/Time.h"
#include "win32/Window.h"

namespace {

constexpr UINT kMfcIdleKick = 0x036A;
constexpr UINT kErrorTextLength = 300;

Page::PumpWaitObserver g_pumpWaitObserver = nullptr;

// Offers the message to the application's pre-translation; true when the application took it.
bool PreTranslated(MSG& msg)
{
    CWinApp* app = AfxGetApp();
    if (!app || !msg.hwnd || msg.message == kMfcIdleKick
        || static_cast<DWORD>(GetWindowLong(msg.hwnd, GWL_USERDATA)) == Page::HostWindowMarker)
        return false;
    try {
        return app->PreTranslateMessage(&msg) != FALSE;
    } catch (CException* e) {
        CExceptionGuard guard(e);
        char text[kErrorTextLength + 1] = {};
        e->GetErrorMessage(text, kErrorTextLength);
        TraceLog(9).Format(0, "Error catched in %s(%d): %s", __FILE__, __LINE__, text);
        return false;
    }
}

// Keys and characters go first through the main frame's own accelerator table; true when one of
// them became the frame's command.
bool TranslatedByMainFrame(MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR)
        return false;
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    HACCEL table = frame ? frame->GetDefaultAccelerator() : nullptr;
    return table && TranslateAccelerator(frame->m_hWnd, table, &msg);
}

} // namespace

// The page whose own window the message belongs to: a window-like child, at any depth.
Page* Page::FindWindowChild(HWND hwnd)
{
    for (Page* child : m_children) {
        if (!child)
            continue;
        if (child->m_hwnd == hwnd && child->m_hwnd != m_hwnd)
            return child;
        if (Page* found = child->FindWindowChild(hwnd))
            return found;
    }
    return nullptr;
}

void Page::SetPumpWaitObserver(PumpWaitObserver observer)
{
    g_pumpWaitObserver = observer;
}

// A page's making runs its first tick at once, however long the program was idle before: its pump
// does not wait, and leaves the wait that the outermost page's timers set for its next tick.
void Page::PumpMessages(bool idle)
{
    Page* outermost = GetOutermostPage();
    unsigned long wait = 0;
    if (!idle) {
        outermost->m_maxWait = 0;
    } else if (!IsMaking()) {
        wait = outermost->m_maxWait;
        outermost->m_maxWait = kDefaultMaxWait;
    }
    // What a page asked for while it waited for the page it called (the requests after its gosub,
    // its runs held meanwhile) is worked off in this tick once the wait has ended, whichever way
    // it ended: the tick that follows the end does not wait for input first. Every page inside
    // this one has its requests worked off and its held runs resumed in this page's tick.
    const auto goesOnAfterCall = [](const auto& self, const Page* page) -> bool {
        for (const Page* child : page->m_children)
            if (child && self(self, child))
                return true;
        return (!page->m_navigation.empty() || DynaSeqContinuation::HasHeld(page)) && page->MayResumeRuns();
    };
    if (wait > 0 && goesOnAfterCall(goesOnAfterCall, this))
        wait = 0;
    if (g_pumpWaitObserver)
        g_pumpWaitObserver(wait);
    if (wait > 0)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);

    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        GetMessage(&msg, nullptr, 0, 0);
        if (TranslatedByMainFrame(msg) || PreTranslated(msg))
            continue;
        TranslateMessage(&msg);
        ClearQuiet();
        ClearIdle();
        if (msg.hwnd && msg.hwnd == m_hwnd)
            HandlePageMessage(this, msg);
        else if (Page* child = msg.hwnd ? FindWindowChild(msg.hwnd) : nullptr)
            HandlePageMessage(child, msg);
        else
            DispatchMessage(&msg);
        // A destroyed window took its page with it: nothing of this page may be touched now.
        ThrowIfWindowDestroyed();
    }
}

void Page::HandlePageMessage(Page* target, MSG& msg)
{
    bool own = target == this;
    AniWindow* window = target->m_aniWindow;
    bool handled = false;
    switch (msg.message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_focus = msg.message == WM_SETFOCUS;
        if (!own && msg.message == WM_SETFOCUS)
            SetActivePage(target);
        if (window)
            window->WindowProc(msg.message, msg.wParam, msg.lParam, handled);
        return;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(msg.hwnd, &paint);
        if (target->m_screen)
            target->m_screen->Paint(&paint);
        EndPaint(msg.hwnd, &paint);
        return;
    }
    case WM_ERASEBKGND:
        target->Redraw(reinterpret_cast<HDC>(msg.wParam));
        return;
    case WM_SYSCOMMAND:
        if ((msg.wParam & 0xFFF0) == SC_CLOSE && target->AnswerCloseRequest() == 0)
            return;
        if (window)
            window->WindowProc(msg.message, msg.wParam, msg.lParam, handled);
        return;
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(msg.wParam) != msg.hwnd)
            target->Redraw(nullptr);
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (!own)
            s_childClickTime = timeGetTime();
        NoteLeftButtonMessage();
        DispatchMessage(&msg);
        return;
    default:
        DispatchMessage(&msg);
        return;
    }
}
