// The application object: one per process, reached through AfxGetApp. A program derives its
// application class, makes one static instance of it, and hands control to AfxWinMain.
#pragma once

#include "mfc/CObject.h"

class CWinApp : public CObject {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The message loop: idle work while no message waits, then messages until the queue ends.
    virtual int Run();
    virtual int ExitInstance();
    // Idle work, called with a count that restarts after each message; TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);
    // TRUE when the application has handled the message itself.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Takes and dispatches one message; FALSE when the queue has ended.
    virtual BOOL PumpMessage();

    LPCSTR m_pszAppName;
};

CWinApp* AfxGetApp();

// Starts the application: InitInstance, then Run when it succeeded, else ExitInstance. The
// result is the program's exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
