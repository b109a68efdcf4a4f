// Running a presentation: the screen of each top page, the tick loop over the current page, and
// the animation cycle of the current page's screen.
#include "runtime/Project.h"

#include "pages/Page.h"
#include "runtime/AniWindow.h"
#include "core/BfxMessageBox.h"
#include "runtime/LiveScreen.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/LiveScreen256.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include "mfc/CException.h"
#include "mfc/CString.h"
#include "mfc/CWinApp.h"
#include "win32/Messages.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

namespace {

void LogScreen(int level, const char* format, int width, int height, int mode, const char* name)
{
    try {
        TraceLog(9).Format(level, format, width, height, mode, name);
    } catch (...) {
        TraceLog(9).Format(0, "Exception in logging %d,%s", __LINE__, __FILE__);
    }
}

} // namespace

LiveScreen* Project::ActivateScreen(CObList* baseObjects, const char* dataName, int width, int height, int mode,
    Page* page, SoundServer* server)
{
    const char* name = dataName ? dataName : "";
    LogScreen(-1, "Project::ActivateScreen %d,%d (Mode %d) %s", width, height, mode, name);
    int oldMode = m_colorMode;
    switch (mode) {
    case 0: m_colorMode = m_defaultColorMode; break;
    case 1: m_colorMode = Palette; break;
    case 2: m_colorMode = TrueColor; break;
    default: break;
    }
    ScreenUpdates(0);

    LiveScreen* old = GetCurrentScreen();
    LiveScreen* screen = m_colorMode == Palette ? static_cast<LiveScreen*>(new LiveScreen256(this, width, height, page))
                                                : new LiveScreen16M(this, width, height, page);
    if (old) {
        bool modeChanged = oldMode != m_colorMode;
        if (modeChanged || m_colorMode == Palette)
            old->ParkBaseObjects(nullptr);
        if (old->GetSizeX() == width && old->GetSizeY() == height && !modeChanged)
            screen->TakeOverPicture(old);
        else
            old->FreePicture();
    }
    if (screen->Activate(baseObjects, name, server) != 0) {
        delete screen;
        CString text;
        text.Format("Screen \"%s\" not available\n", name);
        BfxMessageBox(text, MB_OK, 0);
        AfxThrowUserException();
    }
    try {
        TraceLog(9).Format(-1, "Project::ActivateScreen success");
    } catch (...) {
        TraceLog(9).Format(0, "Exception in logging %d,%s", __LINE__, __FILE__);
    }
    return screen;
}

int Project::Run(AniWindow* window, const char* firstPage, const char* parameter)
{
    if (!firstPage)
        firstPage = m_firstPage;
    if (!firstPage) {
        BfxMessageBox("Project::Run - No first page given!\n", MB_OK, 0);
        return -1;
    }
    Page::ForgetWindowDestroyed();
    int result = 0;
    try {
        Page::CreatePage(window, this, nullptr, 0, 0, 0, nullptr, nullptr, firstPage, parameter, &m_currentPage,
            nullptr, true);
        if (!m_currentPage)
            return 0;
        // Handles are never given twice: a handle that names no window is the frame's gone.
        HWND frame = window ? window->GetHwnd() : nullptr;
        while (m_currentPage) {
            // The run ends with the frame's window, also when the current page has a window of its
            // own and nothing of it hears the frame go.
            if (frame && !IsWindow(frame)) {
                m_currentPage->Delete();
                return 0;
            }
            if (CWinApp* app = AfxGetApp()) {
                // The application has its idle turn (where it keeps its limits and ends the run)
                // before every tick, however many messages wait: input that keeps coming, or a
                // message no page takes, does not keep it from its turn.
                MSG msg;
                BOOL more = TRUE;
                do {
                    more = app->OnIdle(0);
                    if (m_currentPage)
                        result = m_currentPage->Run();
                } while (m_currentPage && more && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
            } else {
                result = m_currentPage->Run();
            }
        }
    } catch (Page::Exception& e) {
        // The run ends here: a page its window's end left current (one a goto opened, while the
        // page that had the window went) goes with it.
        if (m_currentPage)
            m_currentPage->Delete();
        if (e.rethrow)
            throw;
        QXDebugMonitor("VivletDLL_Error", "Project::Run - catch: Window destroyed");
        return e.result;
    } catch (...) {
        // Any other failure ends the run as well (memory that ran out, a page that failed as it was
        // made): the pages go with the run, before the host unloads the project they are made of.
        try {
            if (m_currentPage)
                m_currentPage->Delete();
        } catch (...) {
            TraceLog(9).Format(0, "Project::Run: a page failed while it went with a failed run");
        }
        throw;
    }
    return result;
}

int Project::AnimationCycle(HWND window, unsigned long time)
{
    LiveScreen* screen = GetCurrentScreen();
    if (!screen)
        return 0;
    m_mouseValid = 0;
    screen->Update(window, time);
    return 1;
}
