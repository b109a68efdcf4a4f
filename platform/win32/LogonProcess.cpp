/*
 * Zeroes the caller's startup record and fills in its size.
 */
#include "win32/LogonProcess.h"

#include <cstring>

void GetStartupInfoW(LPSTARTUPINFOW info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->cb = sizeof *info;
}
