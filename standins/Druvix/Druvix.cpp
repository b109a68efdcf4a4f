// The network-share library's export that the import tool calls at the end of a completed run:
// Druvix takes a flag and the program folder as a zero-terminated UTF-16 string and notes each
// call, as a line "Druvix FLAG FOLDER" (the folder in UTF-8), in the file "Druvix.txt" of
// VIVLET_HOME, so that a run can be followed.
#include "win32/RuntimeFolder.h"

#include <cstdio>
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
    std::FILE* log = std::fopen((VivletHome() + "/Druvix.txt").c_str(), "a");
    if (!log)
        return 0;
    std::fprintf(log, "Druvix %d %s\n", flag, text.c_str());
    std::fclose(log);
    return 1;
}
