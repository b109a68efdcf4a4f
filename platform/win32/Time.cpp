/*
 * Reads the wall clock for calendar times and the steady clock for tick counts, so setting the
 * system time does not move the ticks.
 */
#include "win32/Time.h"

#include <chrono>
#include <ctime>
#include <sched.h>
#include <thread>

namespace {

void Fill(LPSYSTEMTIME out, bool local)
{
    if (!out)
        return;
    // One reading supplies both the seconds and the milliseconds, so they belong to the same
    // instant.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts;
    if (local)
        localtime_r(&now.tv_sec, &parts);
    else
        gmtime_r(&now.tv_sec, &parts);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    // tm_sec can be 60 in a leap second, which is stored as 59.
    out->wSecond = static_cast<WORD>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

} // namespace

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        sched_yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

DWORD timeGetTime()
{
    return GetTickCount();
}

void GetLocalTime(LPSYSTEMTIME time)
{
    Fill(time, true);
}

void GetSystemTime(LPSYSTEMTIME time)
{
    Fill(time, false);
}
