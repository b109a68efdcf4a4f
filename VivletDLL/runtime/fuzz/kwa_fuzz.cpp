// Any bytes as the inflated content of a screen data file: palette, background index, sprite data
// and translucency tables, or the user exception of a short file.
#include "runtime/LiveScreen256.h"

#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "win32/MessageBox.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return 1; }), true);
    (void)quiet;
    std::vector<uint8_t> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    LiveScreen256 screen(nullptr, 8, 8, nullptr);
    try {
        Palette palette;
        palette.Load(&file);
        uint8_t background;
        if (file.Read(&background, 1) == 1)
            screen.LoadSprites(&file);
    } catch (CUserException* e) {
        e->Delete();
    }
    return 0;
}
