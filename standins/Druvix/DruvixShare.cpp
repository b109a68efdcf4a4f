// The network-share library's stand-in: the share functions the launcher binds. What they answer
// comes from the configuration file "Druvix.ini" in VIVLET_HOME:
//   [Share]    Server=NAME             the server of the product share (none: no share)
//   [Domains]  USER=DOMAIN             the domain of a network user (none: no domain)
// The functions that set the share up or take it down do nothing here and answer 0.
#include "win32/Profile.h"
#include "win32/RuntimeFolder.h"

#include <algorithm>
#include <cstring>
#include <string>

#define DRUVIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Copies the setting into the caller's buffer of size bytes, cut to fit; empty when unset.
void Answer(const char* section, const char* key, char* out, int size)
{
    if (!out || size <= 0)
        return;
    std::string ini = VivletHome() + "/Druvix.ini";
    char value[4096] = {};
    GetPrivateProfileStringA(section, key && *key ? key : "-", "", value, sizeof value, ini.c_str());
    size_t n = std::min(std::strlen(value), static_cast<size_t>(size) - 1);
    std::memcpy(out, value, n);
    out[n] = 0;
}

} // namespace

DRUVIX_EXPORT void GetServerName(const char*, char* out, int size)
{
    Answer("Share", "Server", out, size);
}

DRUVIX_EXPORT void GetUserDomain(const char* user, char* out, int size)
{
    Answer("Domains", user, out, size);
}

DRUVIX_EXPORT int DruvixForFerrovantaDB()
{
    return 0;
}

DRUVIX_EXPORT int AddUser()
{
    return 0;
}

DRUVIX_EXPORT int DeleteUser()
{
    return 0;
}

DRUVIX_EXPORT int GetUserSID()
{
    return 0;
}

DRUVIX_EXPORT int DeleteShare()
{
    return 0;
}
