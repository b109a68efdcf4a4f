#include "mfc/CWinApp.h"

#include "win32/Module.h"

#include <atomic>
#include <string>

IMPLEMENT_DYNAMIC(CWinApp, CObject)

namespace {

std::atomic<CWinApp*> theApp{nullptr};

// The thread's message queue belongs to the window layer; until the application is joined to
// it, no message ever waits and the queue counts as ended.
BOOL MessagePending()
{
    return FALSE;
}

} // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(lpszAppName)
    , m_pszRegistryKey(nullptr)
{
    std::string exe = ProgramFile();
    exe = exe.substr(exe.find_last_of('/') + 1);
    m_strExeName = exe.substr(0, exe.find_last_of('.')).c_str();
    m_strProfileName = m_strExeName + ".INI";
    m_pszExeName = m_strExeName;
    m_pszProfileName = m_strProfileName;
    theApp.store(this);
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    theApp.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp()
{
    return theApp.load();
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG)
{
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWinApp::PumpMessage()
{
    return FALSE;
}

int CWinApp::Run()
{
    for (;;) {
        LONG idleCount = 0;
        while (!MessagePending() && OnIdle(idleCount++)) {
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
        } while (MessagePending());
    }
}

int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
