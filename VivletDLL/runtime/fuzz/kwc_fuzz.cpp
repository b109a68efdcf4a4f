// Any bytes as the inflated content of a sprite data file: a pixel store of the declared size or
// none, the user exception for an undecodable image, never anything else.
#include "runtime/BaseObject.h"

#include "core/KwMemoryStream.h"
#include "mfc/CException.h"
#include "win32/MessageBox.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return 1; }), true);
    (void)quiet;
    BaseObject object;
    KwMemoryStream in(data, size);
    try {
        size_t written = object.ReadSpriteData(&in);
        if (written > object.GetCommittedSize())
            std::abort();
    } catch (CUserException* e) {
        e->Delete();
    }
    return 0;
}
