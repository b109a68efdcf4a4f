// Clocks and sleeping.
#pragma once

#include "win32/WinTypes.h"

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
DWORD timeGetTime();
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);
