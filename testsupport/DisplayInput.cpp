/*
 * Turns a test's input into SDL events for the headless display. The senders name the surface that
 * holds the target window, and the mouse ones shift client coordinates onto it; DispatchPending
 * then runs the messages that are waiting.
 */
#include "DisplayInput.h"

#include "backends/headless/DisplayHeadless.h"
#include "win32/Windows.h"

#include <cstring>
#include <stdexcept>

namespace vivlet::test {

namespace {

DisplayHeadless& Headless()
{
    DisplayHeadless* d = HeadlessDisplay();
    if (!d)
        throw std::logic_error("the test needs the headless display");
    return *d;
}

// The surface of the window and the window's client origin on it.
Uint32 Surface(HWND hwnd, POINT& offset)
{
    RECT window, top;
    HWND root = hwnd;
    // An owned popup has a parent but no WS_CHILD, so the climb stops there. A child at (130, 90)
    // under a root at (100, 50) gets the offset (30, 40).
    while (GetParent(root) && (GetWindowLong(root, GWL_STYLE) & WS_CHILD))
        root = GetParent(root);
    GetWindowRect(hwnd, &window);
    GetWindowRect(root, &top);
    offset = { window.left - top.left, window.top - top.top };
    return DisplaySurfaceOf(hwnd);
}

} // namespace

void MoveMouse(HWND hwnd, int x, int y)
{
    POINT o;
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    // Surface also fills o, so it must run before the coordinates are set.
    e.motion.windowID = Surface(hwnd, o);
    e.motion.x = x + o.x;
    e.motion.y = y + o.y;
    Headless().Inject(e);
}

void PressMouse(HWND hwnd, int x, int y, Uint8 button, bool down, Uint8 clicks)
{
    POINT o;
    SDL_Event e {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = Surface(hwnd, o);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x + o.x;
    e.button.y = y + o.y;
    Headless().Inject(e);
}

void Wheel(HWND hwnd, int steps)
{
    POINT o;
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = Surface(hwnd, o);
    e.wheel.y = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Headless().Inject(e);
}

void PressKey(HWND hwnd, SDL_Keycode key, bool down, bool repeat)
{
    POINT o;
    SDL_Event e {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Surface(hwnd, o);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    Headless().Inject(e);
}

void TypeText(HWND hwnd, const char* utf8)
{
    POINT o;
    SDL_Event e {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = Surface(hwnd, o);
    // The event was zeroed and the last byte is never copied over, so the text stays terminated;
    // longer text is cut.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    Headless().Inject(e);
}

void WindowEvent(HWND hwnd, SDL_WindowEventID event)
{
    POINT o;
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Surface(hwnd, o);
    e.window.event = event;
    Headless().Inject(e);
}

void DispatchPending()
{
    MSG msg;
    // The null window takes messages for any window of this thread, including those posted while
    // earlier ones are handled.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace vivlet::test
