// The channel-filtered diagnostic output. A line reaches the debugger output and the trace log
// only when its channel is listed in "QXDebug.txt" beside the program: names separated by white
// space, compared exactly; a word starting with "#" makes the rest of its line a comment; only
// the first 499 names count. The file is read once per process. Always returns 0.
#pragma once

#include "QXImageExport.h"

QXIMAGE_EXPORT int QXDebugMonitor(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
