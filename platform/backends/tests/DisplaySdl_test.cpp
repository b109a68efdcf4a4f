// The SDL display over SDL's dummy video driver: no window is shown, but events go through SDL's
// own queue as they do on a screen.
#include "CommandOutput.h"
#include "DropReceiver.h"

#include "backends/DisplayBackend.h"
#include "com/DesktopDrop.h"
#include "win32/MessageBox.h"
#include "win32/Windows.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

// SDL's queue holds 65,535 events, one a name: a drop of more names than that, as a file manager
// makes of a large folder, arrives whole all the same, with its end, up to the bound of a drop;
// the user hears how many names beyond it were left out.
TEST(DisplaySdlDummy, ADropOfMoreNamesThanSdlsQueueHoldsArrivesWhole)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("VIVLET_DISPLAY", "sdl", 1);
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    WNDCLASS wc {};
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = "DummyDropWindow";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND hwnd = CreateWindowEx(0, "DummyDropWindow", "drop", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr,
        nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    const Uint32 surface = vivlet::DisplaySurfaceOf(hwnd);
    ASSERT_NE(surface, 0u);
    std::vector<std::string> told;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        told.push_back(text);
        return IDOK;
    });

    struct Row {
        size_t dropped, arrive;
        const char* tells;
    } rows[] = {
        { 70000, 70000, nullptr },
        { vivlet::kMaxDropNames + 6, vivlet::kMaxDropNames, "6 of the 262150 dropped files were left out" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dropped);
        told.clear();
        DropReceiver target;
        ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
        auto push = [&](Uint32 type, const std::string* name) {
            SDL_Event drop {};
            drop.type = type;
            drop.drop.windowID = surface;
            drop.drop.file = name ? SDL_strdup(name->c_str()) : nullptr;
            return SDL_PushEvent(&drop) >= 0;
        };
        size_t refused = 0;
        refused += !push(SDL_DROPBEGIN, nullptr);
        for (size_t i = 0; i < row.dropped; ++i) {
            const std::string name = "/tmp/many/" + std::to_string(i) + ".jpg";
            refused += !push(SDL_DROPFILE, &name);
        }
        refused += !push(SDL_DROPCOMPLETE, nullptr);
        EXPECT_EQ(refused, 0u) << SDL_GetError();
        for (int i = 0; i < 100 && target.drops == 0; ++i) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
        }
        EXPECT_EQ(target.drops, 1);
        EXPECT_EQ(target.names, row.arrive);
        EXPECT_EQ(target.first, "/tmp/many/0.jpg");
        EXPECT_EQ(target.last, "/tmp/many/" + std::to_string(row.arrive - 1) + ".jpg");
        EXPECT_EQ(told.size(), row.tells ? 1u : 0u);
        if (row.tells && !told.empty()) {
            EXPECT_NE(told[0].find(row.tells), std::string::npos) << told[0];
        }
        RevokeDragDrop(hwnd);
    }
    SetMessageBoxHook(nullptr);
    DestroyWindow(hwnd);
}

// A display that cannot be opened (a stale DISPLAY, ssh without forwarding) is said so, on
// standard error and in the log, and the program runs without a window as documented; SDL's
// drivers that show nothing are never taken for it.
TEST(DisplayChoice, ADisplayThatCannotBeOpenedIsSaidSoAndTheProgramRunsWithoutAWindow)
{
    struct Row {
        const char* environment;
        const char* said;
    } rows[] = {
        { "DISPLAY=:4093", "the display :4093 cannot be opened" },
        { "-u DISPLAY VIVLET_DISPLAY=sdl", "no display is set" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.environment);
        int code = -1;
        const std::string out = vivlet::test::CommandOutput(std::string("env -u VIVLET_DISPLAY -u SDL_VIDEODRIVER "
            "-u WAYLAND_DISPLAY ") + row.environment + " " + DISPLAY_CHOICE + " 2>&1", code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(out.find(row.said), std::string::npos) << out;
        EXPECT_NE(out.find("headless\n"), std::string::npos) << out;
    }
}
