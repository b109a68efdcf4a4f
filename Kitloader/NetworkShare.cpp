// The end of a completed run: the network-share library learns the program folder.
#include "ImportRun.h"

#include "Settings.h"
#include "win32/CodePage.h"
#include "win32/DynamicLibrary.h"

#include <vector>

namespace {

using DruvixFunction = int (*)(int, const char16_t*);

// The folder without its last character, as a zero-terminated UTF-16 string.
std::vector<char16_t> WideFolder(const KwString& folder)
{
    // Each character fills one unit at most, so the zeros beyond them end the string, even for an
    // empty folder.
    std::vector<char16_t> wide(static_cast<size_t>(folder.GetLength()) + 20, 0);
    size_t at = 0;
    for (int i = 0; i + 1 < folder.GetLength(); ++i) {
        std::string utf8 = AnsiToUtf8(std::string(1, folder[i]));
        auto byte = [&](size_t n) { return static_cast<unsigned char>(utf8[n]) & 0x3F; };
        unsigned char lead = static_cast<unsigned char>(utf8[0]);
        // Joins the UTF-8 bytes of one character into one UTF-16 unit: E2 82 AC gives 2 << 12 | 2
        // << 6 | 2C = 20AC.
        char16_t code = lead < 0x80 ? lead
            : lead < 0xE0           ? static_cast<char16_t>((lead & 0x1F) << 6 | byte(1))
                                    : static_cast<char16_t>((lead & 0x0F) << 12 | byte(1) << 6 | byte(2));
        wide[at++] = code;
    }
    return wide;
}

} // namespace

// The hand-over is optional: without the library or its export the method returns quietly, and the
// caller learns nothing of it.
void ImportRun::HandRootToNetworkShare()
{
    HMODULE library = LoadLibraryA("DruvixDLL.dll");
    if (!library)
        return;
    std::vector<char16_t> root = WideFolder(Settings::GetRootDir());
    if (auto druvix = reinterpret_cast<DruvixFunction>(reinterpret_cast<void*>(GetProcAddress(library, "Druvix"))))
        druvix(0, root.data());
    // Only after the call, since unloading may invalidate the function's address.
    FreeLibrary(library);
}
