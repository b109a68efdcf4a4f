// A home with the product's INI file, one datapath and the registry value that names the
// product's folder, as setup leaves it; and the settings helper program started in it.
#pragma once

#include "FullHome.h"
#include "core/QXRegistry.h"
#include "win32/Profile.h"
#include "win32/RuntimeFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct SettingsHome {
    std::string home = std::getenv("VIVLET_HOME");
    std::string product = home + "/product";
    std::string data = home + "/data/";
    std::string datapath = data + "Main.ini";

    SettingsHome()
    {
        std::filesystem::create_directories(product);
        std::filesystem::create_directories(data);
        QXRegistry("VURuzided", nullptr).SetIniFilePath(product.c_str());
        SetProduct("Datapaths", "Path#", "1");
        SetProduct("Datapaths", "Path0", datapath);
        SetProduct("Datapaths", "Name0", "Main");
        SetData("Preferences", "Created", "1");
    }
    void SetProduct(const char* section, const char* key, const std::string& value)
    {
        QXRegistry("VURuzided", nullptr).SetString(section, key, value.c_str());
    }
    void SetData(const char* section, const char* key, const std::string& value, std::string path = "")
    {
        QXRegistry("VURuzided", (path.empty() ? datapath : path).c_str()).SetString(section, key, value.c_str());
    }
    // The stored text as the file holds it; "<none>" for a missing entry.
    static std::string Entry(const char* section, const char* key, const std::string& file)
    {
        char value[1024];
        GetPrivateProfileStringA(("VURuzided_#_" + std::string(section)).c_str(), key, "<none>", value,
            sizeof value, file.c_str());
        return value;
    }
    std::string Product(const char* section, const char* key) { return Entry(section, key, product + "/Plaxen.ini"); }
    std::string Data(const char* section, const char* key, std::string path = "")
    {
        return Entry(section, key, path.empty() ? datapath : path);
    }
};

// The helper with its standard error appended to the file `errors` when one is named.
inline pid_t StartHelperInto(const std::string& errors, std::initializer_list<std::string> args)
{
    std::vector<std::string> all = {SETTINGS_HELPER};
    all.insert(all.end(), args);
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline pid_t StartHelper(std::initializer_list<std::string> args)
{
    return StartHelperInto("", args);
}

// The helper's exit code; 128 + the signal when one ended it.
inline int WaitHelper(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The exit code as WaitHelper gives it, or -1 when the program has not ended within the seconds
// given: it is then killed.
inline int WaitHelperFor(pid_t pid, int seconds)
{
    int status = 0;
    for (int n = 0; n < seconds * 10; ++n) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

inline int RunHelper(std::initializer_list<std::string> args)
{
    return WaitHelper(StartHelper(args));
}

inline int RunHelperInto(const std::string& errors, std::initializer_list<std::string> args)
{
    return WaitHelper(StartHelperInto(errors, args));
}

inline void WaitForFile(const std::string& path)
{
    for (int n = 0; n < 2000 && !std::filesystem::exists(path); ++n)
        usleep(10000);
}

// The objects of the home's settings record (the root, the header and the first data blocks)
// that the system's shared memory still holds.
inline int SettingsObjectsInSharedMemory()
{
    int left = 0;
    for (const char* suffix : {"", "_0", "_1", "_2", "_3"}) {
        std::string object = RuntimeObjectName("mapping", std::string("FerrovantaSettingsData70680-76") + suffix);
        left += std::filesystem::exists("/dev/shm/" + object) ? 1 : 0;
    }
    return left;
}

// Runs a program in a mount namespace of its own whose /dev/shm is a small tmpfs, filled: no
// shared object can get a page there. Its exit code (128 + the signal that ended it); -1 when the
// system gives no such namespace.
inline int RunInFullSharedMemory(std::vector<std::string> args)
{
    static const int usable = std::system("unshare -rm true >/dev/null 2>&1") == 0;
    if (!usable)
        return -1;
    std::vector<std::string> all = {"unshare", "-rm", "sh", "-c",
        "mount -t tmpfs -o size=64k tmpfs /dev/shm && { cat /dev/zero >/dev/shm/fill 2>/dev/null; exec \"$@\"; }", "sh"};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = StartProgram(all);
    return pid == -1 ? -1 : WaitHelper(pid);
}
