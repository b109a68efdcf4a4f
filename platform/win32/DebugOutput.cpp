/*
 * Checks the environment on each call, and drops null text without writing anything.
 */
#include "win32/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void OutputDebugStringA(LPCSTR text)
{
    const char* wanted = std::getenv("VIVLET_DEBUG_OUTPUT");
    if (text && wanted && !std::strcmp(wanted, "1"))
        std::fputs(text, stderr);
}
