// The SDL display over SDL's dummy video driver: no window is shown, but events go through SDL's
// own queue as they do on a screen.
#include "DropReceiver.h"

#include "backends/DisplayBackend.h"
#include "win32/Windows.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

// SDL's queue holds 65,535 events, one a name: a drop of more names than that, as a file manager
// makes of a large folder, arrives whole all the same, with its end.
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
    DropReceiver target;
    ASSERT_EQ(RegisterDragDrop(hwnd, &target), S_OK);
    const Uint32 surface = vivlet::DisplaySurfaceOf(hwnd);
    ASSERT_NE(surface, 0u);

    constexpr size_t kNames = 70000;
    auto push = [&](Uint32 type, const std::string* name) {
        SDL_Event drop {};
        drop.type = type;
        drop.drop.windowID = surface;
        drop.drop.file = name ? SDL_strdup(name->c_str()) : nullptr;
        return SDL_PushEvent(&drop) >= 0;
    };
    size_t refused = 0;
    refused += !push(SDL_DROPBEGIN, nullptr);
    for (size_t i = 0; i < kNames; ++i) {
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
    EXPECT_EQ(target.names, kNames);
    EXPECT_EQ(target.first, "/tmp/many/0.jpg");
    EXPECT_EQ(target.last, "/tmp/many/69999.jpg");
    RevokeDragDrop(hwnd);
    DestroyWindow(hwnd);
}
