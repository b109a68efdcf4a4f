#include "imaging/PictureLog.h"

#include "win32/LogSink.h"

void LogMismatchedDepthOnce(std::atomic<bool>& done, const char* picture, int srcBits, int dstBits)
{
    if (done.exchange(true))
        return;
    LayerLog(LayerLogLevel::Warning, "%s: no blit from %d-bit colour onto %d-bit colour; nothing drawn", picture,
        srcBits, dstBits);
}
