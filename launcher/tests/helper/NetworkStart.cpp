// Starts the program its command line names as the launcher does (StartFerrovanta), in a process
// of its own: the network flags are computed once per process, and the launcher's log starts in
// the home this process runs in. Ends with 0 when a process was created, else 1.
#include "Settings.h"
#include "StartFerrovanta.h"

int main(int argc, char** argv)
{
    Settings::InitTheSettings();
    return argc > 1 && StartFerrovanta(argv[1]) ? 0 : 1;
}
