// Chooses the display backend: `VIVLET_DISPLAY=sdl|headless`; without it, the SDL display where
// an X or Wayland display is available. The SDL backend lives in its own library beside this one,
// so processes without a screen never load SDL.
#include "backends/DisplayBackend.h"

#include "backends/headless/DisplayHeadless.h"
#include "win32/LogSink.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace vivlet {

namespace {

std::atomic<DisplayBackend*> made { nullptr };

DisplayBackend* LoadSdl()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&LoadSdl), &info) || !info.dli_fname)
        return nullptr;
    std::string path = info.dli_fname;
    path = path.substr(0, path.find_last_of('/') + 1) + "libVivletDisplaySdl.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        LayerLog(LayerLogLevel::Warning, "display: %s", dlerror());
        return nullptr;
    }
    using Factory = DisplayBackend* (*)();
    auto create = reinterpret_cast<Factory>(dlsym(lib, "VivletCreateSdlDisplay"));
    return create ? create() : nullptr;
}

DisplayBackend* Make()
{
    const char* chosen = std::getenv("VIVLET_DISPLAY");
    bool wantSdl = chosen ? std::strcmp(chosen, "sdl") == 0 : (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    if (chosen && !wantSdl && std::strcmp(chosen, "headless") != 0)
        LayerLogAndTell(LayerLogLevel::Warning, "display: unknown VIVLET_DISPLAY \"%s\", using headless", chosen);
    if (wantSdl) {
        if (DisplayBackend* sdl = LoadSdl())
            return sdl;
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            name = std::getenv("WAYLAND_DISPLAY");
        if (name && *name)
            LayerLogAndTell(LayerLogLevel::Warning,
                "display: the display %s cannot be opened, or shows no window; running without a window", name);
        else
            LayerLogAndTell(LayerLogLevel::Warning, "display: no display is set (DISPLAY); running without a window");
    }
    return new DisplayHeadless;
}

} // namespace

DisplayBackend& Display()
{
    // Lives until the process ends: windows may still be closed from static destructors.
    static DisplayBackend* display = made = Make();
    return *display;
}

DisplayBackend* MadeDisplay()
{
    return made;
}

} // namespace vivlet
