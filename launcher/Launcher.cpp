#include "Launcher.h"

#include "TraceLogStd.h"

int LumistartMain(const char* commandLine)
{
    TraceLog(5).Format(5, "Lumistart \"%s\": starting the main program and handing files over are not built yet",
        commandLine ? commandLine : "");
    return 0;
}
