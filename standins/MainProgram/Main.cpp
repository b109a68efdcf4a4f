// The main program: `ZOZodozO.bin [archive] [name=value ...]`. The first argument that is not
// a setting names the project archive; without one the sample project runs.
#include "HostApp.h"

#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string archive;
    for (int i = 1; i < argc && archive.empty(); ++i)
        if (!std::strchr(argv[i], '='))
            archive = argv[i];
    HostApp app(archive);
    return AfxWinMain(nullptr, nullptr, nullptr, 0);
}
