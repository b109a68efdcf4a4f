// The size available to a window: its parent's client area, or the screen for a window without
// a parent.
#pragma once

#include "win32/WinTypes.h"

int GetDisplaySizeX(HWND hwnd);
int GetDisplaySizeY(HWND hwnd);
