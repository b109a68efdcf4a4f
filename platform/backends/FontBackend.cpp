// Chooses the font backend: `VIVLET_FONTS=freetype|fake`, FreeType by default.
#include "backends/FontBackend.h"

#include "win32/LogSink.h"

#include <algorithm>
#include <cstdlib>

namespace vivlet {

std::unique_ptr<FontBackend> MakeFakeFonts();

namespace {

// Backends replaced by UseFontBackend stay alive: fonts made before still use their faces.
std::vector<std::unique_ptr<FontBackend>>& Backends()
{
    // The last entry is the backend in use. The vector is never deleted, so it can still be
    // reached while static objects are being destroyed.
    static auto* backends = new std::vector<std::unique_ptr<FontBackend>>;
    return *backends;
}

std::unique_ptr<FontBackend> Make(const std::string& name)
{
    if (name == "fake")
        return MakeFakeFonts();
    if (name == "freetype")
        return MakeFreetypeFonts();
    return nullptr;
}

} // namespace

std::recursive_mutex& FontLock()
{
    // Recursive because Fonts() and UseFontBackend() take it themselves, even when the calling
    // thread already holds it.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

FontBackend& Fonts()
{
    std::lock_guard lock(FontLock());
    auto& backends = Backends();
    if (backends.empty()) {
        const char* chosen = std::getenv("VIVLET_FONTS");
        auto made = Make(chosen ? chosen : "freetype");
        if (!made) {
            LayerLogAndTell(LayerLogLevel::Warning, "fonts: unknown VIVLET_FONTS \"%s\", using freetype", chosen);
            made = MakeFreetypeFonts();
        }
        backends.push_back(std::move(made));
    }
    return *backends.back();
}

bool UseFontBackend(const std::string& name)
{
    std::lock_guard lock(FontLock());
    auto& backends = Backends();
    for (auto it = backends.begin(); it != backends.end(); ++it) {
        if (name == (*it)->Name()) {
            // Moves the found backend to the end, where Fonts() looks, and keeps the order of the
            // rest: choosing A in A, B, C gives B, C, A. Only the pointers move, so references to
            // a backend stay valid.
            std::rotate(it, it + 1, backends.end());
            return true;
        }
    }
    // An unknown name returns before the list changes, so the current backend stays in use.
    auto made = Make(name);
    if (!made)
        return false;
    backends.push_back(std::move(made));
    return true;
}

} // namespace vivlet
