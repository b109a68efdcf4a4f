#include "DeleteKeyAndAllSubkeys.h"

#include <cstring>

int DeleteKeyAndAllSubkeys(HKEY root, const char* subKey)
{
    HKEY key;
    if (RegOpenKeyA(root, subKey, &key) != ERROR_SUCCESS)
        return 0;
    char name[256];
    int kept = 0;
    // A deleted subkey moves the next one to its index; one that stays (spared, or holding a
    // spared key, or not deletable) is stepped over, so every subkey is visited once.
    for (DWORD index = 0; RegEnumKeyA(key, index, name, sizeof name) == ERROR_SUCCESS;) {
        if (!std::strcmp(name, "dd") || !std::strcmp(name, "fdd")) {
            ++index;
            ++kept;
            continue;
        }
        DeleteKeyAndAllSubkeys(key, name);
        HKEY still;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &still) == ERROR_SUCCESS) {
            RegCloseKey(still);
            ++index;
            ++kept;
        }
    }
    RegCloseKey(key);
    if (kept == 0)
        RegDeleteKeyA(root, subKey);
    return 0;
}
