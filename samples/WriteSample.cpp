// Writes the sample project into a folder: `WriteSample <folder> [width height]`.
#include "SampleProject.h"

#include <cstdio>
#include <cstdlib>

// Checks the arguments before anything is written, and tells a bad call (2) from a failed write
// (1) by its exit code.
int main(int argc, char** argv)
{
    // argc counts the program's name too, so a width without a height (3) is refused.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: WriteSample <folder> [width height]\n");
        return 2;
    }
    int width = argc == 4 ? std::atoi(argv[2]) : 640;
    int height = argc == 4 ? std::atoi(argv[3]) : 480;
    // Text that is no number comes out of atoi as 0 and is refused here.
    if (width < 320 || height < 240 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "WriteSample: the page size must lie between 320 x 240 and 4096 x 4096\n");
        return 2;
    }
    if (!Sample::WriteSampleProject(argv[1], width, height)) {
        std::fprintf(stderr, "WriteSample: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
