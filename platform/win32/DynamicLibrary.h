// Libraries loaded at run time. Only bare names load, and only from the trusted plugin folder:
// VIVLET_PLUGIN_DIR when set, else plugins/ beside the library that calls LoadLibrary. A name
// "X.dll" is also looked for as "X.so" and "libX.so", regardless of letter case. Export names
// decorated for the standard call ("_GetFirstPageClass@0") are found under the plain C name.
#pragma once

#include "win32/WinTypes.h"

#include <string>

typedef INT_PTR(WINAPI* FARPROC)();

// Null with ERROR_MOD_NOT_FOUND for a path, "..", or a name not in the plugin folder.
HMODULE LoadLibraryA(LPCSTR name);
#define LoadLibrary LoadLibraryA
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// The plugin folder for a caller at the given code address.
std::string PluginFolder(const void* callerAddress);
