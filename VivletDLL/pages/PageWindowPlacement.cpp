// Where a window-like page puts its window in each animation cycle.
#include "pages/Page.h"

#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/PageNames.h"
#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"
#include "runtime/TransformMatrix.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPlacementLimit = 8000;
constexpr int kMinVisible = 70;
constexpr int kTopBandExtra = 19;
constexpr int kProgressBarLift = 7;
constexpr int kParked = 9000;

using PageNames::Named;

bool IsHyperlinkPage(const char* name)
{
    return std::any_of(std::begin(PageNames::kHyperlinkPages), std::end(PageNames::kHyperlinkPages),
        [name](const char* page) { return Named(name, page); });
}

} // namespace

// Works out x and y with y counted upward from the bottom of the screen, or of the mother's screen
// for a child window, and turns them into window coordinates only for the final rectangle. The
// window moves only when that rectangle differs from the recorded one.
void Page::PlaceWindow()
{
    if (!m_aniWindow || !m_hwnd)
        return;
    const char* name = GetPageName();
    int width = m_aniWindow->GetWantedWidth();
    int height = m_aniWindow->GetWantedHeight();
    // A wanted size of 1 by 1 or less counts as none, and the design size stands in.
    if (width <= 1 && height <= 1) {
        width = m_designWidth;
        height = m_designHeight;
    }
    int x = m_x;
    int y = m_y;
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int reference = screenHeight;
    bool childWindow = (GetWindowLong(m_hwnd, 12) & 0xFF) != 0;
    if (childWindow && m_mother && m_mother->m_screen)
        reference = m_mother->m_screen->GetSizeY();
    if (!childWindow && m_mother && m_mother->IsWinWinPage()) {
        RECT mother{};
        GetWindowRect(m_mother->m_hwnd, &mother);
        x += mother.left;
        // A screen height of 1080 and a mother whose bottom is at 900 add 180.
        y += screenHeight - mother.bottom;
    }
    if (m_first)
        m_first->Apply(x, y);

    int band = screenHeight - GetSystemMetrics(SM_CYFULLSCREEN) - kTopBandExtra;
    if (!childWindow && -kPlacementLimit < x && x < kPlacementLimit && -kPlacementLimit < y && y < kPlacementLimit) {
        int vx = GetSystemMetrics(SM_XVIRTUALSCREEN);
        int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        int mw = std::min(width, kMinVisible);
        int mh = std::min(height, kMinVisible);
        // Keeps up to 70 pixels within the virtual screen's width: a window 300 wide at x -500,
        // with the virtual screen starting at 0, goes to 70 - 300 = -230.
        x = std::max(x, vx + mw - width);
        x = std::min(x, vx + vw - mw);
        if (!IsHyperlinkPage(name))
            y = std::max(y, band + mh - height);
        y = std::min(y, reference - mh);
    }
    if (x == -1 && y <= 0) {
        width = 1;
        height = 1;
    }
    // A page whose showing button is hidden waits off the display.
    const bool parked = m_myOnButton && m_myOnButton->GetState() == OnButton::Hidden;
    // These pages are handled after the clamping, so their positions override it.
    if (Named(name, PageNames::kProgressBarKlein))
        y = std::max(y, band + kProgressBarLift);
    else if (Named(name, PageNames::kInfoScroll))
        y = std::max(y, band);
    else if (Named(name, PageNames::kSlideShowScreen) || Named(name, PageNames::kPrintPreviewScreen))
        x = y = 0;

    if (!m_trackWindow || !IsWindowVisible(m_hwnd) || IsZoomed(m_hwnd))
        return;
    // With reference 1080, y 100 and height 200, the top is 780 and the bottom 980.
    RECT wanted{x, reference - y - height, x + width, reference - y};
    if (parked)
        wanted = RECT{kParked, kParked, kParked + width, kParked + height};
    if (std::memcmp(&wanted, &m_windowRect, sizeof wanted) == 0)
        return;
    MoveWindow(m_hwnd, wanted.left, wanted.top, width, height, TRUE);
    RecordWindowRect();
}

void Page::RecordWindowRect()
{
    GetWindowRect(m_hwnd, &m_windowRect);
    // A child's rectangle is kept in its mother's client coordinates, the ones MoveWindow takes
    // for child windows, so PlaceWindow compares like with like.
    if ((GetWindowLong(m_hwnd, 12) & 0xFF) != 0 && m_mother)
        MapWindowPoints(nullptr, m_mother->m_hwnd, reinterpret_cast<POINT*>(&m_windowRect), 2);
}
