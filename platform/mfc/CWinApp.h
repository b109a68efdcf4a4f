// The application object: one per process, reached through AfxGetApp. A program derives its
// application class, makes one static instance of it, and hands control to AfxWinMain.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"

class CWnd;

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

    // Profile values live under HKEY_CURRENT_USER\Software\<key>\<profile name>\<section> once
    // a registry key is set, else in the INI file named by m_pszProfileName (the program's
    // name with ".INI").
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    // A null value removes the entry, a null entry the whole section.
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    LPCSTR m_pszAppName;
    LPCSTR m_pszExeName;
    LPCSTR m_pszRegistryKey;
    LPCSTR m_pszProfileName;
    // The message being handled by the loop.
    MSG m_msgCur{};
    // The program's main window, set by the program; not owned.
    CWnd* m_pMainWnd = nullptr;

private:
    HKEY GetSectionKey(LPCSTR lpszSection, bool create);

    CString m_strExeName;
    CString m_strRegistryKey;
    CString m_strProfileName;
};

CWinApp* AfxGetApp();
// The application's main window, or null.
CWnd* AfxGetMainWnd();

// Starts the application: InitInstance, then Run when it succeeded, else ExitInstance. The
// result is the program's exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
