// The main program: `ZOZodozO.bin [archive] [product=NAME] [file=PATH]` runs the project archive in
// a window, the sample project beside the program when none is named. A relative archive is
// looked for in the current folder, then in the program's folder. "file=" names a file to open:
// the rest of the command line. It ends with the value the presentation ended with, or -1 when
// the project could not be loaded.
#include "HostApp.h"
#include "win32/CodePage.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char kUsage[] =
    "usage: ZOZodozO.bin [archive] [product=NAME] [file=PATH]\n"
    "Runs the project archive in a window (the sample project when none is named), takes the file\n"
    "named by file= and files the launcher hands over, and ends with the value the presentation\n"
    "ended with, or -1 when the project could not be loaded.\n";

} // namespace

int main(int argc, char** argv)
{
    std::string archive, startFile;
    bool bad = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.rfind("file=", 0) == 0) {
            // In the engine's code page, the form a file handed over by the launcher has.
            startFile = Utf8ToAnsi(arg.substr(5));
            while (++i < argc)
                startFile += std::string(" ") + Utf8ToAnsi(argv[i]);
        } else if (arg.find('=') == std::string::npos) {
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
