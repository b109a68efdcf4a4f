// display_choice: prints the name of the display backend the window layer chooses in this
// environment ("sdl" or "headless"); for the tests of the choice, which need a process of their
// own, and for tools/run, which asks it whether a window can be shown. Installed nowhere.
#include "backends/DisplayBackend.h"

#include <cstdio>

int main()
{
    std::printf("%s\n", vivlet::Display().Name());
    return 0;
}
