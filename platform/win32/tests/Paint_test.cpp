/*
 * Checks when windows are painted and which pixels drawing may touch. One group follows the update
 * area: invalidating adds to it, an idle queue or UpdateWindow turns it into WM_PAINT, and
 * painting clears it. The other group fills overlapping windows with plain colours and reads
 * pixels back through the top window, which shows how parents, children and siblings clip each
 * other. Pending paints have to be dispatched before a test changes something, or old update areas
 * would mix with the new ones.
 */
#include "DisplayInput.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

TEST(Paint, AnInvalidWindowIsPaintedOnceWhenTheQueueIsIdle)
{
    HWND hwnd = MakeWindow(WS_POPUP, 0, 0, 40, 30);
    RECT r { 5, 5, 10, 10 };
    InvalidateRect(hwnd, &r, TRUE);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) << "hidden windows are not painted";

    // Showing the window makes its paint due. The posted message is still delivered first, because
    // WM_PAINT is produced only when nothing else is waiting.
    ShowWindow(hwnd, SW_SHOW);
    PostMessage(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "posted messages come before paint";
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    // Empties the record, so that what was noted while the window was made and shown does not come
    // before the paint.
    Recorder::Get().Take();
    DispatchMessage(&m);
    auto seen = Recorder::Get().Take();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_PAINT));
    // The erase arrives second because it is sent from within the handling of WM_PAINT, when the
    // default procedure begins painting.
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_ERASEBKGND));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "the default procedure validated the window";
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    DestroyWindow(hwnd);
}

TEST(Paint, UpdateWindowPaintsAtOnceAndBeginPaintReportsTheArea)
{
    // A lambda converts to a window procedure only when it captures nothing, so the results leave
    // it through static variables.
    static RECT painted;
    static BOOL erase;
    WNDCLASS wc {};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_PAINT)
            return DefWindowProc(h, msg, w, l);
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        erase = ps.fErase;
        EndPaint(h, &ps);
        return 0;
    };
    wc.lpszClassName = "Painter";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "Painter", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    // Uses up the update area of the newly shown window. Otherwise the two small rectangles below
    // would vanish in an area covering the whole window.
    UpdateWindow(hwnd);
    RECT a { 1, 2, 3, 4 }, b { 10, 1, 12, 2 };
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    UpdateWindow(hwnd);
    // The area reported is the bounding box of both rectangles: {1, 2, 3, 4} and {10, 1, 12, 2}
    // give {1, 1, 12, 4}.
    EXPECT_EQ(painted.left, 1);
    EXPECT_EQ(painted.top, 1);
    EXPECT_EQ(painted.right, 12);
    EXPECT_EQ(painted.bottom, 4);
    EXPECT_FALSE(erase);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    EXPECT_TRUE(erase) << "the class has no background brush, so the erase is left to the painter";
    DestroyWindow(hwnd);
}

TEST(Paint, EraseFillsWithTheClassBrush)
{
    HWND hwnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 8, 8);
    HDC dc = GetDC(hwnd);
    // A white pixel is set first, so that black afterwards proves the erase happened.
    SetPixel(dc, 3, 3, RGB(255, 255, 255));
    ReleaseDC(hwnd, dc);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    dc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0)) << "black background brush";
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
}

namespace {

COLORREF PixelOf(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

void Fill(HWND hwnd, COLORREF color)
{
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(color);
    // Reaches far beyond the small test windows on purpose, so only clipping limits what is
    // coloured.
    RECT r { -100, -100, 100, 100 };
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

} // namespace

TEST(Paint, DrawingKeepsOffWhatTheClipStylesReserve)
{
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    struct Case {
        DWORD topStyle;
        DWORD lowerStyle;
        COLORREF childSpot;  // (12, 12): only the lower child is there
        COLORREF overlapSpot; // (17, 17): both children, the upper one on top
    };
    // The lower child is filled red, then the upper one blue, then the top window white.
    const Case cases[] = {
        { 0, 0, white, white },
        { WS_CLIPCHILDREN, 0, red, red },
        { WS_CLIPCHILDREN, WS_CLIPSIBLINGS, red, blue },
    };
    // With no clip style the last fill, white, covers both children. WS_CLIPCHILDREN keeps the
    // white off them, and (17, 17) stays red because the lower child painted over the upper one's
    // blue. WS_CLIPSIBLINGS on the lower child also keeps its red off the upper one, so that spot
    // stays blue.
    for (const auto& c : cases) {
        HWND top = MakeWindow(WS_POPUP | WS_VISIBLE | c.topStyle, 0, 0, 40, 30);
        HWND lower = MakeWindow(WS_CHILD | WS_VISIBLE | c.lowerStyle, 10, 10, 10, 10, top);
        HWND upper = MakeWindow(WS_CHILD | WS_VISIBLE, 15, 15, 10, 10, top);
        Fill(upper, blue);
        Fill(lower, red);
        Fill(top, white);
        EXPECT_EQ(PixelOf(top, 12, 12), c.childSpot) << c.topStyle << " " << c.lowerStyle;
        EXPECT_EQ(PixelOf(top, 17, 17), c.overlapSpot) << c.topStyle << " " << c.lowerStyle;
        EXPECT_EQ(PixelOf(top, 5, 5), white);
        // Only the upper child covers (22, 22), as the lower one ends at 20. It stays blue unless
        // the top window may paint over its children.
        EXPECT_EQ(PixelOf(top, 22, 22), c.topStyle ? blue : white);
        DestroyWindow(top);
    }
}

TEST(Paint, AChildDrawsOnlyInsideItsParent)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, top);
    // In the top window's coordinates the grandchild spans 15 to 35, but its parent ends at 20. So
    // (19, 19) is painted, while (21, 21) lies inside the grandchild and is still cut off.
    HWND grandchild = MakeWindow(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, child);
    Fill(top, RGB(255, 255, 255));
    Fill(grandchild, RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(top, 19, 19), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(top, 21, 21), RGB(255, 255, 255)) << "outside the child";
    DestroyWindow(top);
}

TEST(Paint, WhatAChildUncoversIsPaintedAgain)
{
    enum class Action { Hide, Move, Destroy };
    for (Action action : { Action::Hide, Action::Move, Action::Destroy }) {
        // Parent and child erase black; the child's last image is white.
        HWND top = MakeWindow(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 60, 40);
        // This sibling ends at 14 and the child begins at 10, so (12, 12) lies in both. (15, 15)
        // has only the top window behind the child.
        HWND beneath = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 14, 14, top);
        HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, top);
        // Clears the first paints, so that the update areas checked below come from the action
        // alone.
        vivlet::test::DispatchPending();
        Fill(child, RGB(255, 255, 255));
        int spot = static_cast<int>(action);
        switch (action) {
        case Action::Hide: ShowWindow(child, SW_HIDE); break;
        case Action::Move: MoveWindow(child, 30, 20, 10, 10, TRUE); break;
        case Action::Destroy: DestroyWindow(child); break;
        }
        RECT r;
        ASSERT_TRUE(GetUpdateRect(top, &r, FALSE)) << spot;
        // The area must contain at least the child's old place, 10 to 20 both ways. It may be
        // larger, since a move can add more.
        EXPECT_TRUE(r.left <= 10 && r.top <= 10 && r.right >= 20 && r.bottom >= 20) << spot;
        EXPECT_TRUE(GetUpdateRect(beneath, &r, FALSE)) << "the sibling it covered, " << spot;
        if (action == Action::Move) {
            EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE)) << "drawn again where it now is";
        }
        vivlet::test::DispatchPending();
        EXPECT_EQ(PixelOf(top, 15, 15), RGB(0, 0, 0)) << spot;
        EXPECT_EQ(PixelOf(top, 12, 12), RGB(0, 0, 0)) << spot;
        DestroyWindow(top);
    }
}
