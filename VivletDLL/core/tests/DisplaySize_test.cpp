/*
 * Checks that both size queries answer with the client area of a window's parent, and with the
 * screen metrics when the window is null or, like the popup here, has no parent.
 */
#include "core/DisplaySize.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplaySize, ParentClientAreaOrTheScreen)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DisplaySizeTest";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND top = CreateWindowEx(0, "DisplaySizeTest", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND child = CreateWindowEx(0, "DisplaySizeTest", "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(GetDisplaySizeX(nullptr), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetDisplaySizeY(top), GetSystemMetrics(SM_CYSCREEN));
    RECT client;
    ASSERT_TRUE(GetClientRect(top, &client));
    EXPECT_EQ(GetDisplaySizeX(child), client.right - client.left);
    EXPECT_EQ(GetDisplaySizeY(child), client.bottom - client.top);
    // The popup has no border or caption, so its client area keeps the full 300 by 200.
    EXPECT_EQ(GetDisplaySizeX(child), 300);
    DestroyWindow(top);
}

} // namespace
