// Log lines of the picture classes, written to the trace log.
#pragma once

#include <atomic>

// One line at the writer's own level; a failure of the log itself is reported by a second writer.
void PictureLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the line the first time `done` is found clear: a blit between pictures whose colour
// depths no row operation joins draws nothing, and would otherwise log on every frame.
void LogMismatchedDepthOnce(std::atomic<bool>& done, const char* picture, int srcBits, int dstBits);

class BitmapPicture;
// True for a destination with 8-bit colour rows, which the pictures that compute 24-bit colours
// do not draw onto: they draw nothing there and log it once.
bool RefusesPaletteColour(const BitmapPicture* dst, std::atomic<bool>& done, const char* picture);
