// Opens a real window on the SDL display (Xvfb under tools/test), presents a frame and reads it
// back. Without a display it is skipped, except under CI, where it must run.
#include "backends/DisplayBackend.h"
#include "com/DragDrop.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Windows.h"

#include <SDL2/SDL.h>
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

namespace {

// Notes the names of the CF_HDROP block dropped on it.
class FileReceiver : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD*) override
    {
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (FAILED(data->GetData(&format, &medium)))
            return S_OK;
        auto* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
        DROPFILES header;
        std::memcpy(&header, bytes, sizeof header);
        if (header.pFiles < GlobalSize(medium.hGlobal))
            name = bytes + header.pFiles;
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
        return S_OK;
    }
    std::string name;
};

} // namespace

TEST(DisplaySdl, AFileDroppedOnTheWindowReachesTheTargetUnderThePointerInWindows1252)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    HWND hwnd = ShownWindow("XvfbDropWindow");
    ASSERT_TRUE(hwnd);
    HWND child = CreateWindowEx(0, "XvfbDropWindow", "", WS_CHILD | WS_VISIBLE, 32, 0, 32, 48, hwnd, nullptr, nullptr,
        nullptr);
    FileReceiver left, right;
    ASSERT_EQ(RegisterDragDrop(hwnd, &left), S_OK);
    ASSERT_EQ(RegisterDragDrop(child, &right), S_OK);

    const Uint32 surface = vivlet::DisplaySurfaceOf(hwnd);
    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = surface;
    motion.motion.x = 40;
    motion.motion.y = 20;
    SDL_PushEvent(&motion);
    SDL_Event drop {};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = surface;
    drop.drop.file = SDL_strdup("/tmp/a photo/\xC3\xA9t\xC3\xA9.png");
    SDL_PushEvent(&drop);
    for (int i = 0; i < 200 && right.name.empty(); ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        SDL_Delay(5);
    }
    EXPECT_EQ(right.name, "/tmp/a photo/\xE9t\xE9.png");
    EXPECT_EQ(left.name, "") << "the drop goes to the window under the pointer";
    DestroyWindow(hwnd);
}
