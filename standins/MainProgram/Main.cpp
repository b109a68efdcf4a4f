// The main program: `ZOZodozO.bin [archive] [product=NAME] [file=PATH]` runs the project archive in
// a window, the sample project beside the program when none is named. A relative archive is
// looked for in the current folder, then in the program's folder. "file=" names a file to open:
// the rest of the command line, by the launcher's rule. It ends with the value the presentation
// ended with, or -1 when the project could not be loaded.
#include "HostApp.h"
#include "Launcher.h"
#include "win32/CodePage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: ZOZodozO.bin [archive] [product=NAME] [file=PATH]\n"
    "Runs the project archive in a window (the sample project when none is named), takes the file\n"
    "named by file= (the rest of the line, blanks included) and files the launcher hands over,\n"
    "and ends with the value the presentation ended with, or -1 when the project could not be\n"
    "loaded.\n";

// NAME=VALUE, NAME a word: a setting, as the launcher passes them on. Any other argument (the
// archive's absolute path, whatever its folders' names hold: "/opt/v=2.0/app/...") is the archive.
bool IsSetting(const std::string& argument)
{
    const size_t equals = argument.find('=');
    if (equals == 0 || equals == std::string::npos)
        return false;
    for (size_t i = 0; i < equals; ++i) {
        const unsigned char c = static_cast<unsigned char>(argument[i]);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string archive, startFile;
    bool bad = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, 5, "file=") == 0) {
            // The file in the engine's code page, the form a file handed over by the launcher has.
            std::vector<std::string> rest;
            for (int k = i; k < argc; ++k)
                rest.push_back(Utf8ToAnsi(argv[k]));
            launcher::StartFileOf(rest, startFile);
            break;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!IsSetting(arg)) {
            bad = bad || !archive.empty();
            archive = arg;
        }
    }
    if (bad) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    HostApp app(HostApp::ResolveArchive(archive), startFile);
    return AfxWinMain(nullptr, nullptr, nullptr, 0);
}
