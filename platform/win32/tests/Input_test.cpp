/*
 * Feeds synthetic SDL mouse, key and window events to a small window tree and checks the Win32
 * messages, key state, focus, capture and cursor that result. The events name a target window and
 * carry its client coordinates; they wait in the queue until DispatchPending or a PeekMessage loop
 * retrieves them, and dispatched messages are read back from the shared Recorder. Key state
 * follows retrieval, so a test must pump the queue before it asks for it. Tests without the
 * fixture cover thread exit, key mapping, metrics and pointer shapes, and the last two depend on
 * running in file order.
 */
#include "backends/headless/DisplayHeadless.h"
#include "DisplayInput.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vivlet::test;

namespace {

// A shown top-level window at (200, 100) with a child at (10, 20) inside it.
struct Screen : testing::Test {
    void SetUp() override
    {
        top = MakeWindow(WS_POPUP | WS_VISIBLE, 200, 100, 320, 240, nullptr, true);
        child = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, top);
        ASSERT_TRUE(top && child);
        // Creating and showing the windows produces messages of its own. They are dispatched and
        // dropped here so that a test counts just what it caused.
        DispatchPending();
        Recorder::Get().Take();
    }
    // The child goes with its parent, so it needs no call of its own.
    void TearDown() override { DestroyWindow(top); }
    // The input messages seen since the last call (mouse, keys, characters).
    std::vector<SeenMessage> Input()
    {
        DispatchPending();
        std::vector<SeenMessage> out;
        // The two ranges leave out focus, activation and WM_SETCURSOR messages, which lets the
        // tests compare exact counts. WM_SYSCHAR lies inside the key range, so an unexpected one
        // would show up.
        for (const auto& m : Recorder::Get().Take())
            if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
                out.push_back(m);
        return out;
    }
    HWND top = nullptr;
    HWND child = nullptr;
};

} // namespace

TEST_F(Screen, MouseGoesToTheWindowUnderItInClientCoordinates)
{
    // The point (15, 25) is in the top window's client area and falls inside the child at (10,
    // 20), so the child must see (15 - 10, 25 - 20) = (5, 5). The release at (300, 200) is outside
    // the child and reaches the top window unchanged.
    MoveMouse(top, 15, 25);
    PressMouse(top, 15, 25, SDL_BUTTON_LEFT, true);
    PressMouse(top, 300, 200, SDL_BUTTON_LEFT, false);
    auto seen = Input();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].hwnd, child);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 5);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[1].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(seen[2].hwnd, top);
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_LBUTTONUP));
    // The button flags describe the state after the event, so the released button is already gone
    // from its own up message.
    EXPECT_EQ(seen[2].wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(GET_X_LPARAM(seen[2].lParam), 300);

    POINT p;
    GetCursorPos(&p);
    // Screen coordinates add the window's origin: 200 + 300 = 500 and 100 + 200 = 300.
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.y, 300);
    // The child covers x from 210 to 310 and y from 120 to 170 on the screen.
    EXPECT_EQ(WindowFromPoint({ 215, 125 }), child);
}

TEST_F(Screen, CaptureTakesTheMouseEverywhereAndKeyStateFollowsButtons)
{
    PressMouse(top, 15, 25, SDL_BUTTON_RIGHT, true);
    // The press has to be retrieved before GetKeyState reports it; the high bit, seen as a
    // negative value, means down.
    DispatchPending();
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    EXPECT_NE(GetAsyncKeyState(VK_RBUTTON), 0);
    // Capture is taken after the press has been dispatched, and that press is then dropped from
    // the record, so the release is the one message left to check.
    SetCapture(child);
    Recorder::Get().Take();
    PressMouse(top, 300, 200, SDL_BUTTON_RIGHT, false);
    auto seen = Input();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, child);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_RBUTTONUP));
    // Captured coordinates are still relative to the child, even far outside its 100 by 50 area:
    // 300 - 10 = 290 and 200 - 20 = 180.
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 290);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 180);
    EXPECT_GE(GetKeyState(VK_RBUTTON), 0);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Screen, DoubleClicksOnlyForClassesThatAskForThem)
{
    // The last argument is the click count. A count of 2 becomes a double click on the top window,
    // while on the child both 2 and 3 stay plain button downs.
    PressMouse(top, 300, 200, SDL_BUTTON_LEFT, true, 2);
    PressMouse(top, 15, 25, SDL_BUTTON_LEFT, true, 2);
    PressMouse(top, 15, 25, SDL_BUTTON_LEFT, true, 3);
    auto seen = Input();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_LBUTTONDBLCLK)) << "the top window's class has CS_DBLCLKS";
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_LBUTTONDOWN)) << "the child's class has not";
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST_F(Screen, KeysAndTextGoToTheFocusWithKeyState)
{
    SetFocus(child);
    Recorder::Get().Take();
    PressKey(top, SDLK_LSHIFT, true);
    PressKey(top, SDLK_a, true);
    // The two bytes after the A are the UTF-8 form of U+00E9 and must arrive as one character,
    // 0xE9. The loop below never calls TranslateMessage, so both WM_CHAR messages come from this
    // text and not from the key presses.
    TypeText(top, "A\xc3\xa9");
    PressKey(top, SDLK_a, true, true);
    PressKey(top, SDLK_a, false);
    PressKey(top, SDLK_LSHIFT, false);
    MSG m;
    std::vector<MSG> got;
    // The key releases are already queued when this loop starts. Shift must still read as down
    // while the A is retrieved, because the state advances message by message.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        got.push_back(m);
        if (m.message == WM_KEYDOWN && m.wParam == 'A') {
            EXPECT_LT(GetKeyState(VK_SHIFT), 0);
            EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
        }
    }
    struct Want {
        UINT message;
        WPARAM wParam;
        bool previous;
    };
    const Want want[] = { { WM_KEYDOWN, VK_SHIFT, false }, { WM_KEYDOWN, 'A', false }, { WM_CHAR, 'A', false },
        { WM_CHAR, 0xE9, false }, { WM_KEYDOWN, 'A', true }, { WM_KEYUP, 'A', true }, { WM_KEYUP, VK_SHIFT, true } };
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].hwnd, child) << i;
        EXPECT_EQ(got[i].message, want[i].message) << i;
        EXPECT_EQ(got[i].wParam, want[i].wParam) << i;
        // Bit 30 holds the key's state before the message: 0 for a first press, 1 for the repeat
        // and for both releases. The character messages are left out of this check.
        if (got[i].message != WM_CHAR) {
            EXPECT_EQ((got[i].lParam >> 30) & 1, want[i].previous ? 1 : 0) << i;
        }
    }
    EXPECT_EQ((got[1].lParam >> 16) & 0xFF, 0x1E) << "scan code of A";
    // Bit 31 marks a release; entry 5 is the key up of A.
    EXPECT_EQ((got[5].lParam >> 31) & 1, 1);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Screen, TranslateMessageMakesControlCharacters)
{
    SetFocus(top);
    struct Case {
        SDL_Keycode key;
        bool control;
        WPARAM character;
    };
    // A character of 0 means that no WM_CHAR may appear: a plain letter gets its character from
    // the text event, and making one here too would type it twice. Control turns C into 3, its
    // place in the alphabet.
    const Case cases[] = { { SDLK_RETURN, false, 13 }, { SDLK_BACKSPACE, false, 8 }, { SDLK_ESCAPE, false, 27 },
        { SDLK_c, true, 3 }, { SDLK_c, false, 0 } };
    for (const auto& c : cases) {
        if (c.control)
            PressKey(top, SDLK_LCTRL, true);
        PressKey(top, c.key, true);
        PressKey(top, c.key, false);
        if (c.control)
            PressKey(top, SDLK_LCTRL, false);
        // The keys of this case are still queued, so clearing the record now loses none of them.
        // Dispatching them in order lets the C be translated while Control still counts as down,
        // although its release is queued too.
        Recorder::Get().Take();
        DispatchPending();
        auto chars = Recorder::Get().Take(WM_CHAR);
        if (!c.character) {
            EXPECT_TRUE(chars.empty());
            continue;
        }
        ASSERT_EQ(chars.size(), 1u) << c.key;
        EXPECT_EQ(chars[0].wParam, c.character);
    }
}

TEST_F(Screen, AltKeysAreSystemKeysAndWheelGoesToTheFocus)
{
    SetFocus(child);
    PressKey(top, SDLK_LALT, true);
    PressKey(top, SDLK_x, true);
    PressKey(top, SDLK_x, false);
    PressKey(top, SDLK_LALT, false);
    // Two notches down give -2 * 120 = -240. The wheel goes to the child because it has the focus,
    // wherever the pointer is.
    Wheel(top, -2);
    auto seen = Input();
    // Four key messages and the wheel: the system key X must not add a WM_SYSCHAR.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_SYSKEYDOWN));
    // Bit 29 is the context code, set while Alt is held.
    EXPECT_EQ((seen[1].lParam >> 29) & 1, 1);
    EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_EQ(seen[4].message, static_cast<UINT>(WM_MOUSEWHEEL));
    EXPECT_EQ(seen[4].hwnd, child);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[4].wParam), -240);
}

TEST_F(Screen, DisabledWindowsGetNoInput)
{
    EnableWindow(child, FALSE);
    PressMouse(top, 15, 25, SDL_BUTTON_LEFT, true);
    PressMouse(top, 15, 25, SDL_BUTTON_LEFT, false);
    // Input() collects the messages of both windows, so this also demands that the clicks are not
    // handed on to the parent.
    EXPECT_TRUE(Input().empty());
    EXPECT_TRUE(EnableWindow(child, TRUE)) << "answers that it was disabled";
    EXPECT_FALSE(EnableWindow(child, TRUE));
}

TEST_F(Screen, FocusFollowsTheDisplayAndTheCursorIsAskedFirst)
{
    WindowEvent(top, SDL_WINDOWEVENT_FOCUS_LOST);
    DispatchPending();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    Recorder::Get().Take();
    WindowEvent(top, SDL_WINDOWEVENT_FOCUS_GAINED);
    DispatchPending();
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    // Regaining the display's focus must announce it once, not once for activation and again for
    // the focus.
    EXPECT_EQ(Recorder::Get().Take(WM_SETFOCUS).size(), 1u);

    MoveMouse(top, 50, 50);
    DispatchPending();
    auto all = Recorder::Get().Take();
    // Other messages may come between the two, so the test pins just the first and the last.
    // WM_SETCURSOR carries the hit test in its low word and the message that caused it in its high
    // word.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].message, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(LOWORD(all[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(all[0].lParam), WM_MOUSEMOVE);
    EXPECT_EQ(all.back().message, static_cast<UINT>(WM_MOUSEMOVE));
}

TEST_F(Screen, TheCloseButtonAsksTheTopLevelWindowToClose)
{
    WindowEvent(top, SDL_WINDOWEVENT_CLOSE);
    DispatchPending();
    auto seen = Recorder::Get().Take();
    auto at = [&](UINT message) {
        return std::find_if(seen.begin(), seen.end(), [&](const SeenMessage& m) { return m.message == message; });
    };
    ASSERT_NE(at(WM_CLOSE), seen.end());
    EXPECT_EQ(at(WM_CLOSE)->hwnd, top);
    // When no WM_SYSCOMMAND was seen, at() returns the end, which is not before WM_CLOSE, so this
    // line checks its presence as well as the order.
    EXPECT_LT(at(WM_SYSCOMMAND), at(WM_CLOSE));
    EXPECT_FALSE(IsWindow(top)) << "the default procedure destroys the window";
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(Screen, AcceleratorsBecomeCommands)
{
    ACCEL table[] = { { FVIRTKEY | FCONTROL, 'S', 100 }, { FVIRTKEY, VK_F5, 101 } };
    HACCEL accel = CreateAcceleratorTable(table, 2);
    SetFocus(top);
    struct Case {
        bool control;
        SDL_Keycode key;
        int command;
    };
    // Modifiers must match exactly: S without Control and F5 with Control both give no command.
    const Case cases[] = { { true, SDLK_s, 100 }, { false, SDLK_s, 0 }, { false, SDLK_F5, 101 }, { true, SDLK_F5, 0 } };
    for (const auto& c : cases) {
        if (c.control)
            PressKey(top, SDLK_LCTRL, true);
        PressKey(top, c.key, true);
        MSG m;
        int translated = 0;
        // Nothing is dispatched here, so the WM_COMMAND found below must have been sent directly
        // by TranslateAccelerator. A posted one would be pulled out by this loop and never
        // recorded.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_KEYDOWN && static_cast<int>(m.wParam) != VK_CONTROL)
                translated = TranslateAccelerator(top, accel, &m);
        auto commands = Recorder::Get().Take(WM_COMMAND);
        EXPECT_EQ(translated, c.command ? 1 : 0) << c.key;
        EXPECT_EQ(commands.empty() ? 0 : LOWORD(commands[0].wParam), c.command);
        PressKey(top, c.key, false);
        if (c.control)
            PressKey(top, SDLK_LCTRL, false);
        // The releases must be retrieved before the next case, or Control would still count as
        // held there.
        DispatchPending();
    }
    DestroyAcceleratorTable(accel);
}

TEST(Input, AThreadThatEndsTakesItsFocusCaptureAndDisplayWithIt)
{
    HWND gone = nullptr;
    // The thread ends without destroying its window or giving up focus and capture; the join makes
    // sure that its cleanup is over before the checks.
    std::thread([&] {
        gone = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 80, 60);
        SetFocus(gone);
        SetCapture(gone);
        DispatchPending();
    }).join();
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);

    // This thread now drives the display, and its window gets the input.
    HWND here = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 80, 60);
    DispatchPending();
    Recorder::Get().Take();
    PressMouse(here, 5, 5, SDL_BUTTON_LEFT, true);
    PressMouse(here, 5, 5, SDL_BUTTON_LEFT, false);
    DispatchPending();
    auto ups = Recorder::Get().Take(WM_LBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].hwnd, here);
    DestroyWindow(here);
}

TEST(KeyMap, VirtualKeysCharactersAndScanCodes)
{
    struct Case {
        UINT vk;
        UINT character;
        UINT scan;
    };
    // A character of 0 means that the key maps to none. Numpad 3 shares its character with the
    // digit 3 but has a scan code of its own.
    const Case cases[] = { { 'A', 'A', 0x1E }, { '7', '7', 0x08 }, { VK_OEM_MINUS, '-', 0x0C },
        { VK_NUMPAD0 + 3, '3', 0x51 }, { VK_F1, 0, 0x3B }, { VK_RETURN, 0, 0x1C }, { VK_SPACE, ' ', 0x39 } };
    for (const auto& c : cases) {
        EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_CHAR), c.character) << c.vk;
        EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_VSC), c.scan) << c.vk;
    }
    EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    // The left Shift's scan code maps to the general VK_SHIFT, not to VK_LSHIFT.
    EXPECT_EQ(MapVirtualKey(0x2A, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_SHIFT));
}

TEST(SystemMetrics, FollowTheDisplay)
{
    SIZE screen = vivlet::Display().ScreenSize();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.cx);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.cy);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), screen.cx);
    // The full-screen client height leaves room for a caption, so it must be less than the
    // screen's.
    EXPECT_LT(GetSystemMetrics(SM_CYFULLSCREEN), screen.cy);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
    EXPECT_GT(GetDoubleClickTime(), 0u);
}

TEST(Cursors, StandardShapesReachTheDisplayAndTheEmptyOneHidesThePointer)
{
    auto* headless = vivlet::HeadlessDisplay();
    ASSERT_NE(headless, nullptr);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    // In this system IDC_ICON loads as a valid cursor with an empty shape, so it hides the pointer
    // without being a null handle.
    HCURSOR empty = LoadCursor(nullptr, IDC_ICON);
    ASSERT_NE(empty, nullptr);
    SetCursor(empty);
    EXPECT_EQ(headless->Cursor(), vivlet::PointerShape::Hidden);
    EXPECT_EQ(SetCursor(arrow), empty);
    EXPECT_EQ(headless->Cursor(), vivlet::PointerShape::Arrow);

    // A hidden pointer stays hidden whatever cursor is set, until the count is back.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(headless->Cursor(), vivlet::PointerShape::Hidden);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(headless->Cursor(), vivlet::PointerShape::Hidden);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // The cursor set while the pointer was hidden is remembered and appears once the count is back
    // at 0.
    EXPECT_EQ(headless->Cursor(), vivlet::PointerShape::Wait);
}

// The shared test main gives each test the headless display's input as a process starts with it:
// the first test leaves the pointer away from the corner, the left button and a key held (its
// key down retrieved, no key up), and the second, run after it (as the file orders them), must
// find none of it.
using InputBetweenTests = Screen;

TEST_F(InputBetweenTests, OneTestLeavesThePointerAwayAndAButtonAndAKeyHeld)
{
    SetFocus(child);
    PressMouse(top, 15, 25, SDL_BUTTON_LEFT, true);
    PressKey(top, SDLK_k, true);
    // Called for its dispatching, not its result: the key state checked below changes when the
    // messages are retrieved.
    Input();
    POINT p {};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 215);
    EXPECT_EQ(p.y, 125);
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    EXPECT_LT(GetKeyState('K'), 0);
}

TEST_F(InputBetweenTests, TheNextFindsThePointerAtTheCornerAndNothingHeld)
{
    // Starting from (-1, -1) keeps a call that writes nothing from passing as the corner.
    POINT p { -1, -1 };
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    // Comparing with exactly 0 also rules out a toggle bit left over from the earlier press, which
    // a sign check would let through.
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(GetKeyState('K'), 0);
}
