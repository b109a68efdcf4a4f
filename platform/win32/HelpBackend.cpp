/*
 * Checks the form of a help request and passes it to the installed backend, or to xdg-open when
 * there is none. Document and compiled-help paths go through MapPath first, while web addresses
 * are passed as they are.
 */
#include "win32/HelpBackend.h"

#include "win32/LogSink.h"
#include "win32/PathMapping.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

std::mutex backendLock;
HelpBackend installed;

// A compiled-help address names its file between "mk:@MSITStore:" and "::".
std::string FileOf(const HelpRequest& request)
{
    if (request.kind != HelpRequest::Kind::Topic)
        return request.address;
    // Relies on OpenHelp having checked the prefix; substr throws on an address shorter than it.
    std::string file = request.address.substr(std::strlen("mk:@MSITStore:"));
    // "mk:@MSITStore:C:\a.chm::/b.htm" gives "C:\a.chm"; without "::" the whole rest is the file.
    return file.substr(0, file.find("::"));
}

void OpenWithDesktop(const HelpRequest& request)
{
    const char* display = std::getenv("VIVLET_DISPLAY");
    if (display && !std::strcmp(display, "headless")) {
        LayerLog(LayerLogLevel::Info, "help: %s (not shown: headless)", request.address.c_str());
        return;
    }
    std::string target = FileOf(request);
    // A path that cannot be mapped opens nothing, though OpenHelp still returns true.
    if (request.kind != HelpRequest::Kind::Web && !MapPath(target.c_str(), target))
        return;
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    pid_t child;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        LayerLog(LayerLogLevel::Warning, "help: xdg-open could not be started for %s", target.c_str());
        return;
    }
    // Waits for the child on its own thread, so the caller is not held up and no zombie process
    // remains.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

} // namespace

void SetHelpBackend(HelpBackend backend)
{
    std::lock_guard lock(backendLock);
    installed = std::move(backend);
}

bool OpenHelp(const HelpRequest& request)
{
    if (request.kind == HelpRequest::Kind::Web && request.address.rfind("http://", 0) != 0
        && request.address.rfind("https://", 0) != 0)
        return false;
    if (request.kind == HelpRequest::Kind::Topic && request.address.rfind("mk:@MSITStore:", 0) != 0)
        return false;
    HelpBackend backend;
    {
        std::lock_guard lock(backendLock);
        // Copied so that the call runs without the lock; a backend may then call SetHelpBackend
        // itself without deadlock.
        backend = installed;
    }
    if (backend)
        backend(request);
    else
        OpenWithDesktop(request);
    return true;
}
