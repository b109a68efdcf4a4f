// The launcher's entry: what the program Lumistart does with its command line.
#pragma once

#include "LumistartExport.h"

extern "C" LUMISTART_EXPORT int LumistartMain(const char* commandLine);
