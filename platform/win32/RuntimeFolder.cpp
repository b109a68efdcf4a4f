#include "win32/RuntimeFolder.h"

#include "win32/LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// FNV-1a, 64 bits: names only need to be distinct, the owner check keeps other users out.
uint64_t Hash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool PrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 077) == 0;
}

} // namespace

std::string VivletHome()
{
    std::string home = FromEnvironment("VIVLET_HOME");
    if (!home.empty())
        return home;
    std::string data = FromEnvironment("XDG_DATA_HOME");
    if (data.empty())
        data = FromEnvironment("HOME") + "/.local/share";
    return data + "/vivlet";
}

std::string RuntimeFolder()
{
    std::string home = VivletHome();
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    std::string folder = home + "/run-" + std::to_string(geteuid());
    if (!PrivateFolder(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return "";
    }
    return folder;
}

std::string RuntimeObjectName(const std::string& kind, const std::string& name)
{
    std::error_code ignored;
    std::string home = std::filesystem::weakly_canonical(VivletHome(), ignored).string();
    char text[64];
    std::snprintf(text, sizeof text, "vivlet-%u-%016llx", static_cast<unsigned>(geteuid()),
        static_cast<unsigned long long>(Hash(home + '\n' + kind + '\n' + name)));
    return text;
}
