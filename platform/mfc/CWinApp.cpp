/*
 * Registers the process's application object and runs its message loop. Constructing a CWinApp
 * stores it in one atomic pointer, so the object must exist before AfxWinMain is called, or that
 * returns -1. AfxWinMain goes through InitInstance to Run, which alternates idle work with
 * PumpMessage until GetMessage reports WM_QUIT.
 */
#include "mfc/CWinApp.h"

#include "win32/Messages.h"
#include "win32/Module.h"

#include <atomic>
#include <string>

IMPLEMENT_DYNAMIC(CWinApp, CObject)

namespace {

std::atomic<CWinApp*> theApp{nullptr};

BOOL MessagePending()
{
    MSG msg;
    return PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

} // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(lpszAppName)
    , m_pszRegistryKey(nullptr)
{
    // "/bin/demo.exe" gives "demo" and the profile name "demo.INI". Without a slash, npos + 1
    // wraps to 0 and keeps the whole name; without a dot, npos as the length does the same.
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
    // Clears the pointer only while it still names this object, so a CWinApp constructed later
    // stays registered.
    theApp.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp()
{
    return theApp.load();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = theApp.load();
    return app ? app->m_pMainWnd : nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    // After the loop ends, the current message is WM_QUIT with the exit code.
    return static_cast<int>(m_msgCur.wParam);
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
    if (!GetMessage(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

int CWinApp::Run()
{
    for (;;) {
        LONG idleCount = 0;
        // Idle work stops when a message arrives or OnIdle returns FALSE; PumpMessage then blocks
        // in GetMessage.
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
