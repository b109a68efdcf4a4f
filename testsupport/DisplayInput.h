// Input for tests on the headless display, in the form SDL delivers it, aimed at a window's
// top-level surface. Coordinates are in the given window's client area.
#pragma once

#include "win32/WinTypes.h"

#include <SDL2/SDL_events.h>

namespace vivlet::test {

void MoveMouse(HWND hwnd, int x, int y);
// button: SDL_BUTTON_LEFT, _RIGHT or _MIDDLE; clicks as SDL counts them (2 for a double click).
void PressMouse(HWND hwnd, int x, int y, Uint8 button, bool down, Uint8 clicks = 1);
void Wheel(HWND hwnd, int steps);
void PressKey(HWND hwnd, SDL_Keycode key, bool down, bool repeat = false);
void TypeText(HWND hwnd, const char* utf8);
void WindowEvent(HWND hwnd, SDL_WindowEventID event);
// Retrieves and dispatches every message waiting for the calling thread.
void DispatchPending();

} // namespace vivlet::test
