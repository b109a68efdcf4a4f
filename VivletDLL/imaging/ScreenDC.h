// The memory device context that every screen picture starts from: one for the library, made
// when it loads and deleted when it unloads.
#pragma once

#include "win32/WinTypes.h"

HDC ScreenMemoryDC();
