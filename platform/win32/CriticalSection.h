// Critical sections: re-entrant locks for the threads of one process.
#pragma once

#include "win32/WinTypes.h"

#include <mutex>

struct CRITICAL_SECTION {
    std::recursive_mutex* lock;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
