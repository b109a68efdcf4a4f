// Processes: the calling process, and child processes started over posix_spawn.
#pragma once

#include "win32/WinTypes.h"

#include <memory>

class KernelObject;

DWORD GetCurrentProcessId();
// The pseudo-handle of the calling process.
HANDLE GetCurrentProcess();

std::shared_ptr<KernelObject> CurrentProcessObject();
