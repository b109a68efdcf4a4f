/*
 * Loads plugin libraries by bare name from one folder and looks up their functions. LoadLibraryA
 * matches the name against the folder's entries, checks where the file really lies and opens it.
 * Its handle then enters a mutex-guarded set shared by all threads, which GetProcAddress and
 * FreeLibrary consult first, so a handle that is not recorded there never reaches the system
 * loader.
 */
#include "win32/DynamicLibrary.h"

#include "win32/CodePage.h"

#include "win32/LastError.h"
#include "win32/NoCase.h"
#include "win32/PathMapping.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Loaded {
    std::mutex lock;
    // One entry per successful load: dlopen returns the same handle for a library that is already
    // open, and each load needs its own FreeLibrary.
    std::multiset<void*> handles;
};

Loaded& TheLoaded()
{
    // Never destroyed, so it stays usable while other static objects are torn down at exit.
    static Loaded* loaded = new Loaded;
    return *loaded;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && EqualNoCase(text.substr(text.size() - tail.size()), tail);
}

// The order is the order of preference: "X.dll" gives "X.dll", "X.so", "libX.so".
std::vector<std::string> FileNamesFor(const std::string& name)
{
    std::vector<std::string> names { name };
    if (EndsWithIgnoringCase(name, ".dll")) {
        std::string base = name.substr(0, name.size() - 4);
        names.push_back(base + ".so");
        names.push_back("lib" + base + ".so");
    }
    return names;
}

// The folder entry named as one of names, regardless of case; empty when none.
std::string FindInFolder(const std::string& folder, const std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return "";
    std::string found;
    // Index of the best match so far. Only smaller indexes are tried afterwards, so "X.so" (1)
    // replaces an earlier "libX.so" (2) whatever order the folder lists them in.
    size_t rank = names.size();
    while (dirent* entry = readdir(dir)) {
        std::string candidate = Utf8ToAnsi(entry->d_name);
        for (size_t i = 0; i < rank; ++i) {
            if (EqualNoCase(candidate, names[i])) {
                found = entry->d_name;
                rank = i;
            }
        }
    }
    closedir(dir);
    return found;
}

// Both paths are resolved first, so a symbolic link that leads out of the folder is refused, and
// so is anything deeper than a direct child.
bool Within(const std::string& folder, const std::string& path)
{
    char realFolder[PATH_MAX], realPath[PATH_MAX];
    if (!realpath(folder.c_str(), realFolder) || !realpath(path.c_str(), realPath))
        return false;
    size_t length = std::strlen(realFolder);
    return std::strncmp(realFolder, realPath, length) == 0 && realPath[length] == '/'
        && !std::strchr(realPath + length + 1, '/');
}

} // namespace

std::string PluginFolder(const void* callerAddress)
{
    const char* configured = std::getenv("VIVLET_PLUGIN_DIR");
    if (configured && *configured)
        return configured;
    Dl_info info;
    if (!dladdr(callerAddress, &info) || !info.dli_fname)
        return "";
    std::string caller = info.dli_fname;
    size_t slash = caller.rfind('/');
    return (slash == std::string::npos ? std::string(".") : caller.substr(0, slash)) + "/plugins";
}

HMODULE LoadLibraryA(LPCSTR name)
{
    // Set up front so that each early return below reports it; only a completed load clears it.
    SetLastError(ERROR_MOD_NOT_FOUND);
    if (!name || !*name || std::strpbrk(name, "/\\:") || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
        return nullptr;
    // The return address must be taken in this function itself, because it identifies the library
    // that called it.
    std::string folder = PluginFolder(__builtin_return_address(0));
    std::string file = folder.empty() ? "" : FindInFolder(folder, FileNamesFor(name));
    if (file.empty())
        return nullptr;
    std::string path = folder + "/" + file;
    if (!Within(folder, path))
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    Loaded& loaded = TheLoaded();
    std::lock_guard<std::mutex> guard(loaded.lock);
    loaded.handles.insert(handle);
    SetLastError(ERROR_SUCCESS);
    return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    {
        Loaded& loaded = TheLoaded();
        std::lock_guard<std::mutex> guard(loaded.lock);
        if (!loaded.handles.count(module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    // Names below 0x10000 are ordinals, which these libraries do not have.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::string plain = name;
    size_t at = plain.rfind('@');
    // "_Foo@12" has its '@' at 4 and becomes "Foo"; a name without this exact shape is looked up
    // unchanged.
    if (plain.size() > 1 && plain[0] == '_' && at != std::string::npos && at > 1
        && plain.find_first_not_of("0123456789", at + 1) == std::string::npos)
        plain = plain.substr(1, at - 1);
    void* symbol = dlsym(module, plain.c_str());
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    {
        Loaded& loaded = TheLoaded();
        std::lock_guard<std::mutex> guard(loaded.lock);
        auto found = loaded.handles.find(module);
        if (found == loaded.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Erasing by iterator removes one load; erasing by value would forget them all.
        loaded.handles.erase(found);
    }
    // Called after the lock is released, because the library's own destructors may call back into
    // these functions.
    dlclose(module);
    return TRUE;
}
