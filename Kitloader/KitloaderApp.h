// The import tool's application: the whole run happens in InitInstance, which returns FALSE,
// so the framework goes straight to ExitInstance, whose result is the exit code: 0 for a
// completed run, 1 for a cancelled one.
#pragma once

#include "mfc/CWinApp.h"

class KitloaderApp : public CWinApp {
public:
    KitloaderApp() : CWinApp(nullptr) {}

    BOOL InitInstance() override;
    int Run() override { return 0; }
    int ExitInstance() override { return m_exitCode; }

    // The command line after the program name and the blanks that follow it.
    static const char* Arguments(const char* commandLine);

private:
    int m_exitCode = 1;
};
