// Deletes a registry key with everything below it, sparing every subkey named "dd" or "fdd"
// and every key that holds one. Always returns 0.
#pragma once

#include "QXImageExport.h"
#include "win32/Registry.h"

QXIMAGE_EXPORT int DeleteKeyAndAllSubkeys(HKEY root, const char* subKey);
