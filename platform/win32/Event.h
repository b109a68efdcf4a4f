// Events: manual-reset events stay signalled until reset; auto-reset events release one wait
// and reset themselves. Named events are shared within the process.
#pragma once

#include "win32/WinTypes.h"

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
#define CreateEvent CreateEventA
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
