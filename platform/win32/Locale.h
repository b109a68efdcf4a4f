// The user's and the system's language, as Windows language ids, from the POSIX locale.
#pragma once

#include "win32/WinTypes.h"

typedef WORD LANGID;

#define PRIMARYLANGID(id) (static_cast<WORD>(id) & 0x3ff)
#define SUBLANGID(id) (static_cast<WORD>(id) >> 10)

// From the first non-empty of LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" gives 0x0407). 0 when
// none is set or its language has no id here ("C", "POSIX" among them).
LANGID GetUserDefaultLangID();
// From LANG alone.
LANGID GetSystemDefaultLangID();
