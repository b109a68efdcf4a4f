/*
 * Formats the line first and hands the trace log the finished text as an argument, so a percent
 * sign in it is not read as a format again.
 */
#include "imaging/PictureLog.h"

#include "imaging/BitmapPicture.h"

#include "TraceLogStd.h"
#include "mfc/CException.h"

#include <cstdarg>
#include <cstdio>

void PictureLog(const char* format, ...)
{
    // Longer text is cut to 511 characters.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    try {
        TraceLog().Format(-1, "%s", line);
    } catch (CException* e) {
        e->Delete();
        TraceLog().Format(-1, "Exception in logging %d,%s", __LINE__, "PDibPic");
    } catch (...) {
        TraceLog().Format(-1, "Exception in logging %d,%s", __LINE__, "PDibPic");
    }
}

void LogMismatchedDepthOnce(std::atomic<bool>& done, const char* picture, int srcBits, int dstBits)
{
    // The exchange sets and tests in one step, so of several threads only one writes the line.
    if (!done.exchange(true))
        PictureLog("%s: no blit from %d-bit colour onto %d-bit colour; nothing drawn", picture, srcBits, dstBits);
}

bool RefusesPaletteColour(const BitmapPicture* dst, std::atomic<bool>& done, const char* picture)
{
    if ((dst->GetFlags() & Picture::kMaskOnly) || dst->Is24Bit())
        return false;
    LogMismatchedDepthOnce(done, picture, 24, 8);
    return true;
}
