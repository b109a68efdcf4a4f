// The main program: `ZOZodozO.bin [archive] [product=NAME] [file=PATH]` runs the project archive in
// a window, the sample project beside the program when none is named. A relative archive is
// looked for in the current folder, then in the program's folder. "file=" names a file to open:
// the rest of the command line, by the launcher's rule. It ends with the value the presentation
// ended with, or -1 when the project could not be loaded.
#include "HostApp.h"
#include "Launcher.h"
#include "win32/CodePage.h"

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
        if (launcher::IsArchiveArgument(arg, i - 1)) {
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
