/*
 * Drives an application object through start, idle work, message loop and exit, then checks
 * extension libraries and stored profile settings. Constructing the object makes it the one
 * AfxGetApp returns, and destroying it clears that, so the tests keep theirs in a local scope.
 * AfxWinMain enters the loop only if InitInstance succeeds and returns what ExitInstance gives,
 * while Run called directly returns the quit code.
 */
#include "mfc/CDynLinkLibrary.h"
#include "mfc/CFrameWnd.h"
#include "mfc/CWinApp.h"
#include "win32/Messages.h"
#include "win32/Registry.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

namespace {

class RecordingApp : public CWinApp {
public:
    BOOL InitInstance() override { return init; }
    int ExitInstance() override { return 7; }
    BOOL OnIdle(LONG lCount) override
    {
        counts.push_back(lCount);
        // Posted in the same call that asks for no more idle work; otherwise the loop would wait
        // on an empty queue with nothing to end it.
        if (lCount == 2)
            PostQuitMessage(3);
        return lCount < 2;
    }
    BOOL init = TRUE;
    std::vector<LONG> counts;
};

TEST(CWinApp, FailedInitInstanceEndsWithExitInstance)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        RecordingApp app;
        app.init = FALSE;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, 0), 7);
        EXPECT_TRUE(app.counts.empty()) << "Run was not entered";
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(CWinApp, RunDoesIdleWorkUntilNoMoreIsAskedForThenEndsOnQuit)
{
    RecordingApp app;
    // The 7 comes from ExitInstance; the quit code 3 posted by OnIdle does not show here.
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, 0), 7);
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2}));
}

std::vector<UINT> dispatched;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Leaves out the system messages a window gets when it is created and destroyed, so that the
    // list holds just the posted ones.
    if (msg >= WM_USER)
        dispatched.push_back(msg);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class FilteringApp : public CWinApp {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        seen.push_back(pMsg->message);
        // TRUE claims the message as handled, and the loop then does not dispatch it.
        return pMsg->message == WM_USER + 2;
    }
    std::vector<UINT> seen;
};

TEST(CWinApp, LoopDispatchesWhatPreTranslateMessageLeavesAndReturnsTheQuitCode)
{
    dispatched.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "AppLoopProbe";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND hwnd = CreateWindowEx(0, "AppLoopProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);

    FilteringApp app;
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    PostMessage(hwnd, WM_USER + 3, 0, 0);
    // The three messages posted before are still delivered first, since WM_QUIT is handed out once
    // no posted message is left.
    PostQuitMessage(5);
    EXPECT_EQ(app.Run(), 5);
    EXPECT_EQ(app.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    DestroyWindow(hwnd);
}

TEST(CWinApp, TheMainWindowIsTheOneTheProgramSetAndAFrameGivesItsOwnTable)
{
    EXPECT_EQ(AfxGetMainWnd(), nullptr) << "no application";
    CWinApp app;
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    CFrameWnd frame;
    EXPECT_EQ(frame.GetDefaultAccelerator(), nullptr);
    // Any distinct non-null value will do as a handle, because it is only compared here.
    frame.m_hAccelTable = reinterpret_cast<HACCEL>(&frame);
    app.m_pMainWnd = &frame;
    EXPECT_EQ(AfxGetMainWnd(), &frame);
    EXPECT_EQ(frame.GetDefaultAccelerator(), reinterpret_cast<HACCEL>(&frame));
}

// Reports its own destruction through a flag of the test, held by reference, so the flag must
// outlive the library object.
class ProbeLibrary : public CDynLinkLibrary {
public:
    ProbeLibrary(AFX_EXTENSION_MODULE& state, bool& gone)
        : CDynLinkLibrary(state)
        , gone_(gone)
    {
    }
    ~ProbeLibrary() override { gone_ = true; }
    bool& gone_;
};

TEST(CDynLinkLibrary, TermDeletesOnlyTheLibrariesOfItsModule)
{
    AFX_EXTENSION_MODULE one = {};
    AFX_EXTENSION_MODULE two = {};
    // Counts are checked against this start value, as other libraries may already be listed.
    int count = CDynLinkLibrary::GetCount();
    ASSERT_TRUE(AfxInitExtensionModule(one, reinterpret_cast<HMODULE>(0x1000)));
    ASSERT_TRUE(AfxInitExtensionModule(two, reinterpret_cast<HMODULE>(0x2000)));
    bool oneGone = false, twoGone = false;
    // No pointer is kept: construction enters the object in the list, and ending its module
    // deletes it.
    new ProbeLibrary(one, oneGone);
    new ProbeLibrary(two, twoGone);
    EXPECT_EQ(CDynLinkLibrary::GetCount(), count + 2);

    AfxTermExtensionModule(one);
    EXPECT_TRUE(oneGone);
    EXPECT_FALSE(twoGone);
    EXPECT_EQ(CDynLinkLibrary::GetCount(), count + 1);
    // Ends the same module a second time; the final count shows that this takes nothing further
    // from the list.
    AfxTermExtensionModule(one);
    AfxTermExtensionModule(two);
    EXPECT_TRUE(twoGone);
    EXPECT_EQ(CDynLinkLibrary::GetCount(), count);
}

} // namespace

namespace {

// Runs the same checks on either store. It expects no Prefs values at the start and deletes the
// section at the end.
void CheckProfileRoundTrip(CWinApp& app)
{
    EXPECT_EQ(app.GetProfileInt("Prefs", "Count", 42), 42u);
    EXPECT_EQ(app.GetProfileString("Prefs", "Name", "none"), "none");
    EXPECT_TRUE(app.WriteProfileInt("Prefs", "Count", -5));
    EXPECT_TRUE(app.WriteProfileString("Prefs", "Name", "Gallery"));
    // The value comes back unsigned, so -5 reads as 4294967291 until it is cast.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Prefs", "Count", 42)), -5);
    EXPECT_EQ(app.GetProfileString("Prefs", "Name"), "Gallery");
    // A null entry name deletes the whole section, so the next read falls back to its default.
    EXPECT_TRUE(app.WriteProfileString("Prefs", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileString("Prefs", "Name", "gone"), "gone");
}

TEST(CWinApp, ProfileInTheIniFileNamedAfterTheProgram)
{
    CWinApp app;
    EXPECT_EQ(CString(app.m_pszProfileName), CString(app.m_pszExeName) + ".INI");
    CheckProfileRoundTrip(app);
}

TEST(CWinApp, ProfileInTheRegistryOnceAKeyIsSet)
{
    CWinApp app("Viewer");
    app.SetRegistryKey("Maker");
    CheckProfileRoundTrip(app);
    app.WriteProfileInt("Window", "Left", 17);
    HKEY key = nullptr;
    // Opening the key directly proves that the value went to the registry, under the maker's key
    // and the application's name.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Maker\\Viewer\\Window", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
