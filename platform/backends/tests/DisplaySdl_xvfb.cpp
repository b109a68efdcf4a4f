// Opens a real window on the SDL display (Xvfb under tools/test), presents a frame and reads it
// back. Without a display it is skipped, except under CI, where it must run.
#include "DropReceiver.h"
#include "Watchdog.h"
#include "XPeer.h"

#include "backends/DisplayBackend.h"
#include "com/DragDrop.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/MessageBox.h"
#include "win32/Windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool HasDisplay()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

// A shown 64 x 48 window at (10, 10) of a class of its own, on the SDL display.
HWND ShownWindow(const char* className)
{
    setenv("VIVLET_DISPLAY", "sdl", 1);
    if (std::string(vivlet::Display().Name()) != "sdl")
        return nullptr;
    WNDCLASS wc {};
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = className;
    if (!RegisterClass(&wc))
        return nullptr;
    return CreateWindowEx(0, className, "xvfb", WS_POPUP | WS_VISIBLE, 10, 10, 64, 48, nullptr, nullptr, nullptr,
        nullptr);
}

} // namespace

TEST(DisplaySdl, PresentsAFrameAndReadsItBack)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    HWND hwnd = ShownWindow("XvfbTestWindow");
    ASSERT_TRUE(hwnd);
    uint32_t surface = vivlet::DisplaySurfaceOf(hwnd);
    ASSERT_NE(surface, 0u);

    HDC dc = GetDC(hwnd);
    RECT left { 0, 0, 32, 48 }, right { 32, 0, 64, 48 };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    ReleaseDC(hwnd, dc);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);

    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(vivlet::Display().ReadFrame(surface, pixels, width, height));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    EXPECT_EQ(pixels[10 * 64 + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[40 * 64 + 60] & 0xFFFFFF, 0x0000FFu);

    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(vivlet::Display().ReadFrame(surface, pixels, width, height));
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(DisplaySdl, ManyWakesLeaveRoomForInput)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    setenv("VIVLET_DISPLAY", "sdl", 1);
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    // More wakes than SDL's queue holds, as from a thread posting while the display thread is busy.
    for (int i = 0; i < 70000; ++i)
        vivlet::Display().Wake();
    SDL_Event key {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 1) << "the queue is full of wakes";
    bool seen = false;
    SDL_Event event;
    while (vivlet::Display().PollEvent(event))
        seen = seen || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_a);
    EXPECT_TRUE(seen);
}

TEST(DisplaySdl, AFileDroppedOnTheWindowReachesTheTargetUnderThePointerInWindows1252)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    HWND hwnd = ShownWindow("XvfbDropWindow");
    ASSERT_TRUE(hwnd);
    HWND child = CreateWindowEx(0, "XvfbDropWindow", "", WS_CHILD | WS_VISIBLE, 32, 0, 32, 48, hwnd, nullptr, nullptr,
        nullptr);
    DropReceiver left, right;
    ASSERT_EQ(RegisterDragDrop(hwnd, &left), S_OK);
    ASSERT_EQ(RegisterDragDrop(child, &right), S_OK);

    const Uint32 surface = vivlet::DisplaySurfaceOf(hwnd);
    // The pointer of the display is where the drop lands.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(surface), 40, 20);
    SDL_Event drop {};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = surface;
    drop.drop.file = SDL_strdup("/tmp/a photo/\xC3\xA9t\xC3\xA9.png");
    SDL_PushEvent(&drop);
    for (int i = 0; i < 200 && right.drops == 0; ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        SDL_Delay(5);
    }
    EXPECT_EQ(right.first, "/tmp/a photo/\xE9t\xE9.png");
    EXPECT_EQ(left.drops, 0) << "the drop goes to the window under the pointer";
    DestroyWindow(hwnd);
}

// Without a hook, and with VIVLET_MESSAGE_BOXES unset, a box on the SDL display is a window of
// the display with its caption, and waits for the user: Return answers the default button,
// Escape the cancel button (a box without one keeps to its default).
TEST(DisplaySdl, AMessageBoxIsAWindowOfTheDisplayThatTheUserAnswersByKeys)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    setenv("VIVLET_DISPLAY", "sdl", 1);
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    unsetenv("VIVLET_MESSAGE_BOXES");
    struct Case {
        UINT type;
        const char* key;
        int answer;
    } cases[] = {
        { MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, "Return", IDNO },
        { MB_YESNOCANCEL | MB_DEFBUTTON2, "Escape", IDCANCEL },
        { MB_OKCANCEL | MB_ICONWARNING, "Return", IDOK },
        { MB_OK | MB_ICONERROR, "Escape", IDOK },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string caption = "Vivlet box " + std::to_string(++n);
        SCOPED_TRACE(caption + " " + c.key);
        XPeer peer({ "key", caption, c.key });
        int answer = 0;
        MustReturn([&] { answer = MessageBoxA(nullptr, "Keep the change?", caption.c_str(), c.type); }, "the box");
        EXPECT_EQ(peer.Wait(), 0) << "the box came as a window named by its caption";
        EXPECT_EQ(answer, c.answer);
    }
    // A box with an owner stands over the owner's window, which waits for it.
    HWND owner = ShownWindow("XvfbBoxOwner");
    ASSERT_TRUE(owner);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(vivlet::DisplaySurfaceOf(owner)), &info));
    {
        XPeer peer({ "key", "Vivlet owned box", "Escape", std::to_string(info.info.x11.window) });
        int answer = 0;
        MustReturn([&] { answer = MessageBoxA(owner, "Keep the change?", "Vivlet owned box", MB_OKCANCEL); }, "the box");
        EXPECT_EQ(peer.Wait(), 0) << "the box stands over its owner";
        EXPECT_EQ(answer, IDCANCEL);
    }
    DestroyWindow(owner);

    // As every test and every program a test starts has it: the default answer, at once.
    setenv("VIVLET_MESSAGE_BOXES", "answer", 1);
    int answer = 0;
    MustReturn([&] { answer = MessageBoxA(nullptr, "Keep the change?", "Vivlet box", MB_YESNOCANCEL | MB_DEFBUTTON2); },
        "the box answered at once");
    EXPECT_EQ(answer, IDNO);
}
