// Module file names. The program's folder is that of the running program, or
// VIVLET_PROGRAM_DIR when set, so tests can give each run its own files beside the program.
#pragma once

#include "win32/WinTypes.h"

#include <string>

// module null: the program. Otherwise a module from LoadLibrary or ModuleFromAddress.
// A buffer too small gets the name cut short, and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
#define GetModuleFileName GetModuleFileNameA

// The loaded module (program or library) that holds the address.
HMODULE ModuleFromAddress(const void* address);
// The program's file (native path), under the override folder when one is set.
std::string ProgramFile();
// The folder of ProgramFile, without its last separator.
std::string ProgramFolder();
