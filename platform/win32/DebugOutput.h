// The debugger output. There is no debugger to listen here: the text goes to standard error
// when VIVLET_DEBUG_OUTPUT is 1, and nowhere otherwise, so tests and runs stay quiet.
#pragma once

#include "win32/WinTypes.h"

void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA
