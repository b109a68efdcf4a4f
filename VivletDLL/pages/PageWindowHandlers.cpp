// The handlers of a page window's own life: its destruction, painting and palette requests.
#include "pages/Page.h"

#include "runtime/LiveScreen.h"

#include "QXDebugMonitor.h"

#include "win32/Paint.h"

#include <algorithm>

DWORD Page::s_childClickTime = 0;
bool Page::s_windowDestroyed = false;
std::vector<Page*> Page::s_destroyedPages;

void Page::ThrowIfWindowDestroyed()
{
    if (!s_windowDestroyed)
        return;
    s_windowDestroyed = false;
    throw Exception{0, 0};
}

void Page::ForgetWindowDestroyed()
{
    s_windowDestroyed = false;
}

long Page::OnWindowDestroyed(WPARAM, LPARAM, bool& handled)
{
    handled = true;
    Deactivate(nullptr);
    if (IsWindowed()) {
        Return(0);
        DuringRunLoop(0);
        return 0;
    }
    QXDebugMonitor("VivletDLL_Page", "Page::Destroy - throwing exception due to window destroyed");
    // A tick that runs the script or timer which destroyed the window still uses the page: the
    // tick ends at its next step and deletes it once it has unwound. Only a tick reads the flag, and
    // its outermost end clears it: a window that goes outside any tick, drag or drop leaves none
    // behind for the next page's tick.
    if (IsInTick()) {
        s_windowDestroyed = true;
        if (std::find(s_destroyedPages.begin(), s_destroyedPages.end(), this) == s_destroyedPages.end())
            s_destroyedPages.push_back(this);
        return 0;
    }
    // The destructor deletes the chain of caller pages, each once, and clears the slot.
    Delete();
    return 0;
}

long Page::OnPaint(WPARAM, LPARAM, bool& handled)
{
    PAINTSTRUCT paint;
    BeginPaint(m_hwnd, &paint);
    if (m_screen)
        m_screen->Paint(&paint);
    EndPaint(m_hwnd, &paint);
    handled = true;
    return 0;
}

long Page::OnQueryNewPalette(WPARAM, LPARAM, bool& handled)
{
    Redraw(nullptr);
    handled = true;
    return 1;
}

long Page::OnEraseBackground(WPARAM, LPARAM, bool& handled)
{
    handled = true;
    return 1;
}
