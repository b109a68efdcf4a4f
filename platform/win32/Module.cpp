/*
 * Finds the file names of the running program and of loaded libraries through /proc/self/exe and
 * the dynamic loader. A module handle is the loader's own handle, as dlopen gives it and dlinfo
 * takes it; null stands for the program. The program's path is read once, but the override folder
 * is read from the environment at each call.
 */
#include "win32/Module.h"

#include "win32/LastError.h"
#include "win32/PathMapping.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

std::string ProgramFile()
{
    // The running program stays the same file for the process's life.
    static const std::string program = [] {
        char path[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    }();
    const char* folder = std::getenv("VIVLET_PROGRAM_DIR");
    // An empty override counts as unset. Folder /tmp/run with program /opt/app/game gives
    // /tmp/run/game.
    if (folder && *folder)
        return std::string(folder) + program.substr(program.rfind('/'));
    return program;
}

std::string ProgramFolder()
{
    std::string program = ProgramFile();
    size_t cut = program.rfind('/');
    return cut == std::string::npos ? std::string() : program.substr(0, cut);
}

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return nullptr;
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    // The module stays loaded by its own users: the handle needs no reference of its own.
    if (handle)
        dlclose(handle);
    return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    std::string file;
    link_map* map = nullptr;
    // The loader lists the main program with an empty name, so a handle whose map has no name also
    // falls back to ProgramFile.
    if (!module)
        file = ProgramFile();
    else if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        file = map->l_name;
    else if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map)
        file = ProgramFile();
    if (file.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string text = EnginePath(file);
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The size counts the closing zero: a 10-character name needs 11. With 10, the caller gets 9
    // characters and a zero, and the return value 10.
    if (text.size() >= size) {
        std::memcpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}
