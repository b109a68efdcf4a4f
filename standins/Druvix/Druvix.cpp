// The network-share library's export that the import tool calls at the end of a completed run:
// Druvix takes a flag and the program folder as a zero-terminated UTF-16 string and notes each
// call, as a line "Druvix FLAG FOLDER" (the folder in UTF-8), in the file "Druvix.txt" of
// VIVLET_HOME, so that a run can be followed.
#include "win32/File.h"
#include "win32/RuntimeFolder.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <string>

namespace {

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int Druvix(int flag, const char16_t* folder)
{
    std::string text;
    // Surrogates never come from the import tool's code page; each unit is taken as it is, and
    // the walk stops at a bound so that a missing terminator cannot run away.
    for (int i = 0; folder && folder[i] && i < 4096; ++i)
        AppendUtf8(text, folder[i]);
    // Only to a regular file: a pipe of that name would hold the tool up at its end.
    int fd = OpenRegularFile((VivletHome() + "/Druvix.txt").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    std::FILE* log = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!log) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    std::fprintf(log, "Druvix %d %s\n", flag, text.c_str());
    std::fclose(log);
    return 1;
}
