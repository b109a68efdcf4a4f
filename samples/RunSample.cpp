// Runs a project without a screen: `RunSample <archive> <picture folder> [seconds]`. Keeps a
// picture of every page shown, ends when the presentation ends or the time is up (50 seconds
// unless given), and exits with the value the run gave.
#include "SampleTour.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: RunSample <archive> <picture folder> [seconds]\n");
        return 2;
    }
    int seconds = argc == 4 ? std::atoi(argv[3]) : 50;
    if (seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "RunSample: seconds between 1 and 3600\n");
        return 2;
    }
    SampleTour tour(argv[1], argv[2], std::chrono::seconds(seconds));
    int result = AfxWinMain(nullptr, nullptr, nullptr, 0);
    for (const std::string& picture : tour.GetPictures())
        std::printf("%s\n", picture.c_str());
    std::printf("the run ended with %d\n", result);
    return result;
}
