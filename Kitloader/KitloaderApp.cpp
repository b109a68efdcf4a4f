/*
 * Runs the whole import inside InitInstance and turns its result into the exit code; both kinds of
 * caught exception are logged and give 1.
 */
#include "KitloaderApp.h"

#include "EndRequest.h"
#include "ImportRun.h"
#include "TraceLogStd.h"
#include "mfc/CException.h"
#include "win32/CommandLine.h"

BOOL KitloaderApp::InitInstance()
{
    EndRequest::Install();
    try {
        ImportRun run(Arguments(GetCommandLineA()));
        m_exitCode = run.Run();
    } catch (CException* e) {
        CExceptionGuard guard(e);
        char text[256] = {};
        e->GetErrorMessage(text, sizeof text);
        TraceLog(1).Format(0, "The import ended with an error: %s", text);
        m_exitCode = 1;
    } catch (const std::exception& e) {
        TraceLog(1).Format(0, "The import ended with an error: %s", e.what());
        m_exitCode = 1;
    }
    return FALSE;
}

const char* KitloaderApp::Arguments(const char* commandLine)
{
    const char* at = commandLine ? commandLine : "";
    // Blanks inside a quoted program name don't end it: `"C:\My Kit\K.exe" -dA.qxd` gives
    // `-dA.qxd`, and an unclosed quote gives an empty string.
    if (*at == '"') {
        for (++at; *at && *at != '"'; ++at) {
        }
        if (*at)
            ++at;
    } else {
        while (*at && *at != ' ' && *at != '\t')
            ++at;
    }
    while (*at == ' ' || *at == '\t')
        ++at;
    return at;
}
