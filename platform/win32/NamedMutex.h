// Named mutexes shared by the processes of this user and VIVLET_HOME.
#pragma once

#include "win32/WinTypes.h"

// Sets ERROR_ALREADY_EXISTS when the mutex was open already.
HANDLE CreateNamedMutex(const char* name);
HANDLE OpenNamedMutex(const char* name);
