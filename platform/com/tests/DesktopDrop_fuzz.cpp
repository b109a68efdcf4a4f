// Any names and texts a drop may carry make blocks that hold only what converted, within their
// size: every name of the block is zero-terminated inside it and no longer than the limit.
#include "com/DesktopDrop.h"
#include "win32/GlobalMemory.h"
#include "win32/LogSink.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vivlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The names left out are logged once a drop; the lines of millions of drops go nowhere.
    static const bool quiet = (SetLayerLogSink([](LayerLogLevel, const std::string&) {}), true);
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    DropNames names;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        names.Add(input.substr(start, end - start));
        start = end + 1;
    }
    if (HGLOBAL block = MakeDropFiles(names, POINT { 0, 0 })) {
        const SIZE_T length = GlobalSize(block);
        auto* bytes = static_cast<const char*>(GlobalLock(block));
        DROPFILES header;
        std::memcpy(&header, bytes, sizeof header);
        if (header.pFiles != sizeof header || bytes[length - 1] != 0 || bytes[length - 2] != 0)
            std::abort();
        size_t count = 0;
        for (SIZE_T at = header.pFiles; bytes[at]; ++count) {
            const size_t name = strnlen(bytes + at, length - at);
            if (name > kMaxDropName || at + name >= length)
                std::abort();
            at += name + 1;
        }
        if (count == 0 || count > names.names.size())
            std::abort();
        GlobalUnlock(block);
        GlobalFree(block);
    }
    if (HGLOBAL text = MakeDropText(input))
        GlobalFree(text);
    return 0;
}
