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

    ShowWindow(hwnd, SW_SHOW);
    PostMessage(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER)) << "posted messages come before paint";
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    Recorder::Get().Take();
    DispatchMessage(&m);
    auto seen = Recorder::Get().Take();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_ERASEBKGND));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "the default procedure validated the window";
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    DestroyWindow(hwnd);
}

TEST(Paint, UpdateWindowPaintsAtOnceAndBeginPaintReportsTheArea)
{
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
    UpdateWindow(hwnd);
    RECT a { 1, 2, 3, 4 }, b { 10, 1, 12, 2 };
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    UpdateWindow(hwnd);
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
    SetPixel(dc, 3, 3, RGB(255, 255, 255));
    ReleaseDC(hwnd, dc);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    dc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0)) << "black background brush";
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
}
