/*
 * Checks a window wrapper through Win32 calls: the class name it registers, its placement, the
 * walk of messages through its handlers and the minimum size. A recorder is handed in as the
 * handlers' context pointer and notes what reaches it, so results are read from its vectors as
 * well as from the window itself. The registered class name is shared by the live windows, so a
 * window left over from one test would change the name the next one sees.
 */
#include "runtime/AniWindow.h"

#include "win32/Input.h"
#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The callbacks are static because the window takes plain function pointers. The recorder's
// address travels as the first argument, so it must outlive its registration or at least the last
// message sent.
struct Recorder {
    std::vector<UINT> seen;
    UINT claim = 0;
    std::vector<std::pair<int, int>> frames;

    static long Handle(void* self, UINT message, WPARAM, LPARAM, bool& handled)
    {
        auto* r = static_cast<Recorder*>(self);
        r->seen.push_back(message);
        // With claim left at 0 only message 0 (WM_NULL) would match, so a default recorder passes
        // on the messages sent here.
        if (message == r->claim) {
            handled = true;
            return 42;
        }
        return 0;
    }
    static void Frame(void* self, int w, int h) { static_cast<Recorder*>(self)->frames.push_back({ w, h }); }
};

std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    GetWindowText(hwnd, name, sizeof name);
    return name;
}

TEST(AniWindow, RegistersTheFirstClassNameForEveryWindowUntilTheLastGoes)
{
    {
        AniWindow first(nullptr, WS_POPUP, nullptr, nullptr, 0, false);
        AniWindow second(nullptr, WS_POPUP, nullptr, "Other", 0, false);
        EXPECT_EQ(ClassOf(first.GetHwnd()), "ZelkoAnimationWindowNeu");
        EXPECT_EQ(ClassOf(second.GetHwnd()), "ZelkoAnimationWindowNeu") << "later names are ignored";
        // Slot 0 of the window's extra bytes holds the object, which is how a bare HWND leads back
        // to its AniWindow.
        EXPECT_EQ(reinterpret_cast<AniWindow*>(GetWindowLongPtr(first.GetHwnd(), 0)), &first);
        EXPECT_EQ(GetWindowLongPtr(first.GetHwnd(), 16), 0);
    }
    EXPECT_STREQ(AniWindow::GetRegisteredClassName(), "");
    // Both earlier windows went with the inner scope, so this one counts as the first again and
    // its name is taken.
    AniWindow again(nullptr, WS_POPUP, nullptr, "Own", 0, false);
    EXPECT_EQ(ClassOf(again.GetHwnd()), "Own") << "after the last window the next registers its own name";
}

TEST(AniWindow, PlacesDefaultAndGivenRectangles)
{
    AniWindow centred(nullptr, WS_POPUP, nullptr, nullptr, 0, false);
    RECT r;
    GetWindowRect(centred.GetHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 640) / 2);
    EXPECT_TRUE(centred.HasDefaultSize());

    RECT given{ 10, 20, 300, 200 }; // right and bottom are width and height
    AniWindow placed(nullptr, WS_POPUP, &given, nullptr, 0, false);
    GetWindowRect(placed.GetHwnd(), &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_FALSE(placed.HasDefaultSize());
}

TEST(AniWindow, HandlersRunInOrderUntilOneClaimsAndCloseIsSwallowed)
{
    AniWindow window(nullptr, WS_POPUP, nullptr, nullptr, 0, false);
    Recorder a, b;
    b.claim = WM_USER;
    window.AddMessageHandler(&a, Recorder::Handle, 0, 0, 0);
    window.AddMessageHandler(&b, Recorder::Handle, 0, 0, 0);
    // The 42 comes from b: a returned 0 and left handled false, so the walk went on past it.
    EXPECT_EQ(SendMessage(window.GetHwnd(), WM_USER, 0, 0), 42);
    EXPECT_EQ(a.seen, std::vector<UINT>{ WM_USER });
    EXPECT_EQ(b.seen, std::vector<UINT>{ WM_USER });

    a.claim = WM_USER;
    SendMessage(window.GetHwnd(), WM_USER, 0, 0);
    EXPECT_EQ(b.seen.size(), 1u) << "the first claim ends the walk";

    SendMessage(window.GetHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window.GetHwnd())) << "an unhandled close leaves the window open";
    EXPECT_EQ(SendMessage(window.GetHwnd(), WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(a.seen.back(), static_cast<UINT>(WM_CLOSE)) << "erasing never reaches the handlers";

    // A double click passed on to the dispatcher goes to no handler, and neither does the
    // release after it.
    a.seen.clear();
    bool handled = false;
    // The double click makes the dispatcher drop one release. Of the two that follow, only the
    // second reaches a, which leaves one entry.
    window.WindowProc(WM_LBUTTONDBLCLK, 0, 0, handled);
    window.WindowProc(WM_LBUTTONUP, 0, 0, handled);
    window.WindowProc(WM_LBUTTONUP, 0, 0, handled);
    EXPECT_EQ(a.seen, std::vector<UINT>{ WM_LBUTTONUP });

    window.RemoveMessageHandler(&a, Recorder::Handle, 0, 0, 0);
    SendMessage(window.GetHwnd(), WM_USER, 0, 0);
    // The one entry is still the release from above; the WM_USER sent after the removal added
    // nothing.
    EXPECT_EQ(a.seen.size(), 1u);
}

TEST(AniWindow, SizesRespectTheMinimumAndGrowTheFrame)
{
    // CreateWindowEx gets 400 and 300 as width and height, so the frame spans 100 to 500 across.
    // Of this rectangle only the left edge is compared.
    RECT frameRect{ 100, 100, 400, 300 };
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "FrameTest";
    RegisterClass(&wc);
    HWND frame = CreateWindowEx(0, "FrameTest", "frame", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    RECT inner{ 0, 0, 400, 300 };
    AniWindow window(frame, WS_CHILD, &inner, nullptr, 0, false);
    Recorder hook;
    window.AddMessageHandler(&hook, Recorder::Handle, 0, 0, 0, Recorder::Frame);

    window.SetSize(300, 150);
    EXPECT_EQ(window.GetWantedWidth(), 300);
    window.SetMinSize(200, 150);
    window.SetSize(100, 100);
    EXPECT_EQ(window.GetWantedWidth(), 300) << "below the minimum nothing changes";
    window.SetSize(250, 150);
    EXPECT_EQ(window.GetWantedWidth(), 250);

    // The width 150 is 50 short of the minimum 200, so the hook gets 200 and the frame widens from
    // 400 to 450. The height 400 is above the minimum 150 and passes unchanged.
    window.FrameSizeChanged(150, 400);
    ASSERT_EQ(hook.frames.size(), 1u);
    EXPECT_EQ(hook.frames[0], std::make_pair(200, 400)) << "the hooks get the minimum for a value too small";
    RECT r;
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, frameRect.left);
    EXPECT_EQ(r.right - r.left, 400 + 50) << "the frame grows by what was missing";
    // Destroying the frame also destroys its child window, before the AniWindow object leaves
    // scope.
    DestroyWindow(frame);
}

} // namespace
