/*
 * Keeps the context in a static object, so callers borrow the handle and must not delete it.
 */
#include "imaging/ScreenDC.h"

#include "win32/Gdi.h"

namespace {

struct SharedDC {
    HDC dc = CreateCompatibleDC(nullptr);
    ~SharedDC() { DeleteDC(dc); }
};

SharedDC s_sharedDC;

} // namespace

HDC ScreenMemoryDC()
{
    return s_sharedDC.dc;
}
