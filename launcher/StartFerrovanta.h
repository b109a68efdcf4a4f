// The start of a command line as the network user: when the gallery database lies on the
// product's share and the network user is known, the process gets that user's credentials for
// the network (a network-only logon); in every other case, and whenever that start fails, it
// starts as the current user, and the log says why. The program (the command line's first
// argument) is an absolute path, or a bare name found in the program's folder only.
#pragma once

#include "LumistartExport.h"

// Non-zero when a process was created. Does not wait for it.
extern "C" LUMISTART_EXPORT int StartFerrovanta(const char* commandLine);
