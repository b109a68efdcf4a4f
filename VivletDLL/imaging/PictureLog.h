// Log lines of the picture classes, through the platform layer's log sink (the engine routes
// that sink into its trace log once the log runs).
#pragma once

#include <atomic>

// Writes the warning the first time `done` is found clear: a blit between pictures whose colour
// depths no row operation joins draws nothing, and would otherwise log on every frame.
void LogMismatchedDepthOnce(std::atomic<bool>& done, const char* picture, int srcBits, int dstBits);
