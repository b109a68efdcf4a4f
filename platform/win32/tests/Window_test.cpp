/*
 * Checks window geometry, ownership, extra storage and lifetime through the Win32 window calls.
 * Windows come from MakeWindow or from classes registered by a test, and the order of destruction
 * is read from the messages Recorder has kept. Each test destroys the windows it made, since they
 * would otherwise stay for later tests.
 */
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Window, TreeGeometryAndHitTesting)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
    // A child's position counts from its parent's client area: left is 100 + 20 = 120 and top is
    // 50 + 30 = 80 on the screen.
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 20, 30, 100, 80, top);
    HWND grandchild = MakeWindow(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, child);
    ASSERT_TRUE(top && child && grandchild);

    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 220);
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 80);

    // The grandchild starts at 100 + 20 + 5 = 125 and 50 + 30 + 5 = 85, so the point (1, 2)
    // becomes (126, 87).
    POINT p { 1, 2 };
    ClientToScreen(grandchild, &p);
    EXPECT_EQ(p.x, 126);
    EXPECT_EQ(p.y, 87);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 26);
    EXPECT_EQ(p.y, 37);

    // The deepest window under the point is returned, and null where there is none.
    EXPECT_EQ(WindowFromPoint({ 126, 87 }), grandchild);
    EXPECT_EQ(WindowFromPoint({ 150, 100 }), child);
    EXPECT_EQ(WindowFromPoint({ 390, 240 }), top);
    EXPECT_EQ(WindowFromPoint({ 10, 10 }), nullptr);

    EXPECT_EQ(GetParent(grandchild), child);
    EXPECT_TRUE(MoveWindow(child, 0, 0, 50, 50, TRUE));
    // The child now covers 100 to 150 across and 50 to 100 down. Right and bottom edges lie
    // outside a window, so the point falls to top.
    EXPECT_EQ(WindowFromPoint({ 150, 100 }), top);
    ShowWindow(child, SW_HIDE);
    // The grandchild was never hidden itself; a hidden ancestor is enough.
    EXPECT_FALSE(IsWindowVisible(grandchild));
    DestroyWindow(top);
}

TEST(Window, PopupParentIsItsOwnerAndOverlappedHasNone)
{
    HWND owner = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    HWND popup = MakeWindow(WS_POPUP, 0, 0, 10, 10, owner);
    HWND overlapped = MakeWindow(WS_OVERLAPPED, 0, 0, 10, 10, owner);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetParent(overlapped), nullptr);
    EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
    DestroyWindow(owner);
    DestroyWindow(popup);
    DestroyWindow(overlapped);
}

TEST(Window, LongSlotsHoldPointersWithoutOverlap)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    // Room for three 4-byte longs, at offsets 0, 4 and 8.
    wc.cbWndExtra = 12;
    wc.lpszClassName = "ThreeLongs";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND hwnd = CreateWindowEx(0, "ThreeLongs", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    int local = 0;
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(&local));
    SetWindowLong(hwnd, 4, -7);
    // A 64-bit pointer is wider than the 4 bytes between the offsets, yet the write at 4 must
    // leave it whole.
    EXPECT_EQ(GetWindowLongPtr(hwnd, 0), reinterpret_cast<LONG_PTR>(&local));
    EXPECT_EQ(GetWindowLong(hwnd, 4), -7);
    EXPECT_EQ(GetWindowLongPtr(hwnd, 4), -7);

    // 0 is also a valid slot value, so only the last error tells a refused index. Offset 12 is the
    // first beyond the 12 bytes.
    SetLastError(0);
    EXPECT_EQ(GetWindowLong(hwnd, 12), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0xCAFEBABE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_USERDATA)), 0xCAFEBABEu);

    EXPECT_FALSE(UnregisterClass("ThreeLongs", nullptr)) << "the class still has a window";
    DestroyWindow(hwnd);
    // Class names match without regard to case.
    EXPECT_TRUE(UnregisterClass("threelongs", nullptr));
    EXPECT_FALSE(CreateWindowEx(0, "ThreeLongs", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
}

TEST(Window, DestroyTellsTheWindowThenItsChildren)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND a = MakeWindow(WS_CHILD, 0, 0, 10, 10, top);
    HWND b = MakeWindow(WS_CHILD, 0, 0, 10, 10, a);
    // Drops the messages from creation, leaving only those of the destruction.
    Recorder::Get().Take();
    ASSERT_TRUE(DestroyWindow(top));
    auto destroys = Recorder::Get().Take(WM_DESTROY);
    ASSERT_EQ(destroys.size(), 3u);
    EXPECT_EQ(destroys[0].hwnd, top);
    EXPECT_EQ(destroys[1].hwnd, a);
    EXPECT_EQ(destroys[2].hwnd, b);
    EXPECT_FALSE(IsWindow(top) || IsWindow(a) || IsWindow(b));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
}

TEST(Window, CreateRefusedByItsProcedureYieldsNoWindow)
{
    // A lambda used as a window procedure cannot capture, so the handle is passed out through a
    // static.
    static HWND seen = nullptr;
    WNDCLASS wc {};
    wc.lpfnWndProc = [](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            seen = hwnd;
            // Returning -1 from WM_CREATE makes CreateWindowEx destroy the window and return null.
            return -1;
        }
        return DefWindowProc(hwnd, m, w, l);
    };
    wc.lpszClassName = "Refusing";
    RegisterClass(&wc);
    EXPECT_EQ(CreateWindowEx(0, "Refusing", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(IsWindow(seen));
}

TEST(Window, MessageOnlyWindowsAreNeverShown)
{
    HWND hwnd = MakeWindow(WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // It has no surface on the display, but it still takes posted messages.
    EXPECT_EQ(vivlet::DisplaySurfaceOf(hwnd), 0u);
    EXPECT_TRUE(PostMessage(hwnd, WM_USER, 1, 2));
    DestroyWindow(hwnd);
}
