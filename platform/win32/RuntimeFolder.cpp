#include "win32/RuntimeFolder.h"

#include "win32/CodePage.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The path with no '.' level and no doubled or trailing '/': one home, however it is spelled.
// asShell: each '..' level taken away too, with the level before it, as a shell names the folder
// it went into (through a link, the '..' itself may reach another).
std::string Tidy(const std::string& path, bool asShell = false)
{
    std::string tidy;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string level = path.substr(start, end - start);
        if (asShell && level == "..")
            tidy.resize(tidy.empty() ? 0 : tidy.rfind('/'));
        else if (!level.empty() && level != ".")
            tidy += "/" + level;
        start = end + 1;
    }
    return tidy.empty() ? "/" : tidy;
}

// The relative VIVLET_HOME from the working folder, set as VIVLET_HOME: the import tool, which
// runs in the program folder, keeps the home of the Setup that started it. Empty when the
// working folder is gone.
std::string AbsoluteOnce(const std::string& relative)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    const std::string again = FromEnvironment("VIVLET_HOME");
    if (!again.empty() && again[0] == '/')
        return Tidy(again);
    char* current = getcwd(nullptr, 0);
    if (!current)
        return std::string();
    const std::string home = Tidy(std::string(current) + "/" + relative);
    std::free(current);
    setenv("VIVLET_HOME", home.c_str(), 1);
    return home;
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

std::string UserHome()
{
    const std::string home = FromEnvironment("HOME");
    if (!home.empty() && home[0] == '/')
        return home;
    static const std::string entry = [] {
        std::vector<char> buffer(16384);
        passwd record{}, *found = nullptr;
        if (getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
            || found->pw_dir[0] != '/')
            return std::string();
        return std::string(found->pw_dir);
    }();
    return entry;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    std::string given = folder;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    names.push_back(given);
    if (given[0] != '/')
        return names;
    const std::string tidy = Tidy(given), logical = Tidy(given, true);
    if (tidy != given)
        names.push_back(tidy);
    // A folder's real path stays the same for the process's life as far as the names matter: it
    // is an existing folder's own name, whatever else comes to bear the spelling given.
    static std::mutex lock;
    static std::map<std::string, std::string> real;
    std::lock_guard<std::mutex> guard(lock);
    const auto realOf = [](const std::string& name) -> std::string {
        auto known = real.find(name);
        if (known != real.end())
            return known->second;
        char* resolved = realpath(name.c_str(), nullptr);
        if (!resolved)
            return std::string();
        std::string found = resolved;
        std::free(resolved);
        real.emplace(name, found);
        return found;
    };
    const std::string own = realOf(tidy);
    if (own.empty())
        return names;
    // The name with its `..` levels taken away as a shell does is the folder's only where it leads
    // there: after a link, it names another folder.
    if (logical != tidy && std::find(names.begin(), names.end(), logical) == names.end() && realOf(logical) == own)
        names.push_back(logical);
    if (std::find(names.begin(), names.end(), own) == names.end())
        names.push_back(own);
    return names;
}

std::string VivletHome()
{
    std::string home = FromEnvironment("VIVLET_HOME");
    if (!home.empty())
        return home[0] == '/' ? Tidy(home) : AbsoluteOnce(home);
    // A relative data folder is one the XDG rules say to ignore: it would give each working
    // folder a home of its own.
    std::string data = FromEnvironment("XDG_DATA_HOME");
    if (data.empty() || data[0] != '/') {
        const std::string user = UserHome();
        if (user.empty())
            return std::string();
        data = user + "/.local/share";
    }
    return Tidy(data + "/vivlet");
}

std::string HomeRefusal()
{
    const std::string home = VivletHome();
    if (home.empty()) {
        const std::string given = FromEnvironment("VIVLET_HOME");
        return given.empty() ? "there is no home folder: HOME is not set to a folder and the user has none in the "
                               "user database; VIVLET_HOME names one"
                             : "the home folder VIVLET_HOME=\"" + given + "\" is relative to a working folder that no "
                               "longer exists";
    }
    if (home.find_first_of("\r\n") != std::string::npos)
        return "the home folder \"" + home + "\" holds a line break, which the settings files cannot keep";
    // The programs take a '\' at the end of a folder's name for the separator after it, and would
    // put the home's files beside it, each under a name that begins with the home's.
    if (home.back() == '\\')
        return "the home folder \"" + home + "\" ends in a '\\', which the programs take for a folder separator";
    return std::string();
}

void RefuseAnUnusableHome()
{
    const std::string refusal = HomeRefusal();
    if (refusal.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(VivletHome(), ignored);
        return;
    }
    const std::string text = "The program cannot start: " + refusal + "; nothing was written.";
    MessageBoxA(nullptr, Utf8ToAnsi(text).c_str(), "Error", MB_OK | MB_ICONERROR);
    std::exit(1);
}

std::string RuntimeFolder()
{
    std::string home = VivletHome();
    if (home.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return "";
    }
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
