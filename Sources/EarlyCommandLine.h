// A program's answer to its command line before anything else of it runs. The libraries a
// program links start with the process, before its main: the trace log opens the home's log and
// the settings attach to the home's shared record. A command line that asks for the usage, or
// holds what the program does not take, is answered from the executable's pre-initialisation,
// which runs before any library starts, so that the answer touches no home.
//
// A program names its check with VIVLET_EARLY_COMMAND_LINE(check) in one of its own source files
// (never in a library: only an executable's pre-initialisation runs first). The check returns
// -1 to let the program run, or the exit code after it said what it had to with EarlySay.
#pragma once

#include <cstring>
#include <unistd.h>

// Writes text whole to the descriptor; stdio is not yet to be relied on.
inline void EarlySay(int fd, const char* text)
{
    for (size_t left = std::strlen(text); left > 0;) {
        ssize_t written = write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

#define VIVLET_EARLY_COMMAND_LINE(check)                                                                       \
    namespace {                                                                                                \
    void EarlyCommandLine(int argc, char** argv, char**)                                                       \
    {                                                                                                          \
        if (int code = check(argc, argv); code >= 0)                                                           \
            _exit(code);                                                                                       \
    }                                                                                                          \
    __attribute__((section(".preinit_array"), used)) void (*const earlyCommandLine)(int, char**, char**)       \
        = EarlyCommandLine;                                                                                    \
    }
