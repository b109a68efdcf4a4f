// The main program: `ZOZodozO.bin [archive]` runs the project archive in a window, the sample
// project beside the program when none is named. It ends with the value the presentation ended
// with, or -1 when the project could not be loaded.
#include "HostApp.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char kUsage[] =
    "usage: ZOZodozO.bin [archive]\n"
    "Runs the project archive in a window (the sample project when none is named) and ends with\n"
    "the value the presentation ended with, or -1 when the project could not be loaded.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
        std::fputs(kUsage, argc > 2 ? stderr : stdout);
        return argc > 2 ? 2 : 0;
    }
    HostApp app(argc == 2 ? argv[1] : "");
    return AfxWinMain(nullptr, nullptr, nullptr, 0);
}
