// Opens a real window on the SDL display (Xvfb under tools/test), presents a frame and reads it
// back. Without a display it is skipped, except under CI, where it must run.
#include "CommandOutput.h"
#include "DropReceiver.h"
#include "KilledProcesses.h"
#include "PrivateXvfb.h"
#include "Watchdog.h"
#include "XPeer.h"

#include "backends/DisplayBackend.h"
#include "com/DragDrop.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/MessageBox.h"
#include "win32/Windows.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

LRESULT CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool HasDisplay()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

// boxed_window on the display: a window with a box over it, waiting for ever; its process id.
pid_t StartBoxedWindow(const std::string& display)
{
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl(BOXED_WINDOW, BOXED_WINDOW, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// A shown 64 x 48 window at (10, 10) of a class of its own, on the SDL display. The class stays
// for the process: a test run again (--gtest_repeat) finds it.
HWND ShownWindow(const char* className)
{
    setenv("VIVLET_DISPLAY", "sdl", 1);
    if (std::string(vivlet::Display().Name()) != "sdl")
        return nullptr;
    WNDCLASS wc {};
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = className;
    WNDCLASS known {};
    if (!GetClassInfo(nullptr, className, &known) && !RegisterClass(&wc))
        return nullptr;
    return CreateWindowEx(0, className, "xvfb", WS_POPUP | WS_VISIBLE, 10, 10, 64, 48, nullptr, nullptr, nullptr,
        nullptr);
}

void PumpWhile(const std::function<bool()>& waiting, int rounds = 2000)
{
    for (int i = 0; i < rounds && waiting(); ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        SDL_Delay(2);
    }
}

// The window of ShownWindow with a drop target on its left half and a child window, with a
// target of its own, on its right half.
struct DropWindows {
    DropWindows()
    {
        hwnd = ShownWindow("XvfbDropWindow");
        if (!hwnd)
            return;
        child = CreateWindowEx(0, "XvfbDropWindow", "", WS_CHILD | WS_VISIBLE, 32, 0, 32, 48, hwnd, nullptr, nullptr,
            nullptr);
        RegisterDragDrop(hwnd, &left);
        RegisterDragDrop(child, &right);
        // The window is on the screen before anything is dragged to it.
        PumpWhile([] { return true; }, 50);
    }
    ~DropWindows()
    {
        if (hwnd)
            DestroyWindow(hwnd);
    }
    // A point of the screen on the left or the right half.
    POINT OnScreen(bool onRight) const
    {
        POINT p { onRight ? 48 : 16, 24 };
        ClientToScreen(hwnd, &p);
        return p;
    }
    HWND hwnd = nullptr;
    HWND child = nullptr;
    DropReceiver left, right;
};

// x_peer drags to a point and drops there; its exit status once the drop has arrived (or the
// drag's time has run out), the window pumping meanwhile.
int DragTo(POINT at, const char* kind, const std::string& what, const std::function<bool()>& arrived)
{
    XPeer peer({ "drag", std::to_string(at.x), std::to_string(at.y), kind, what });
    PumpWhile([&] { return !(peer.Ended() && arrived()); }, 5000);
    return peer.Wait();
}

// x_peer drags to a point and drops there, sending as told ("" whole, "incr", "refuse"); what it
// printed of the target's answer once it has ended, the window pumping meanwhile and a little
// after, so that whatever the drop delivered has arrived.
std::string DropAnswer(POINT at, const char* kind, const std::string& what, const char* how)
{
    std::vector<std::string> args { "drag", std::to_string(at.x), std::to_string(at.y), kind, what };
    if (*how)
        args.emplace_back(how);
    XPeer peer(args);
    PumpWhile([&] { return !peer.Ended(); }, 15000);
    PumpWhile([] { return true; }, 10);
    return peer.Wait() == 0 ? peer.Output() : "x_peer failed";
}

// Drops on the window of DropWindows.
class SdlDrop : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HasDisplay())
            GTEST_SKIP() << "no display";
        windows = std::make_unique<DropWindows>();
        ASSERT_TRUE(windows->hwnd);
    }
    void TearDown() override
    {
        if (windows) {
            EXPECT_EQ(windows->left.drops, 0) << "a drop went to the half it was not dropped on";
        }
    }
    // A file of the test's home holding the text; its path.
    static std::string HomeFile(const char* name, const std::string& text)
    {
        const std::string path = std::string(std::getenv("VIVLET_HOME")) + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::unique_ptr<DropWindows> windows;
};

} // namespace

TEST(DisplaySdl, PresentsAFrameAndReadsItBack)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    HWND hwnd = ShownWindow("XvfbTestWindow");
    ASSERT_TRUE(hwnd);
    uint32_t surface = vivlet::DisplaySurfaceOf(hwnd);
    ASSERT_NE(surface, 0u);

    HDC dc = GetDC(hwnd);
    RECT left { 0, 0, 32, 48 }, right { 32, 0, 64, 48 };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    ReleaseDC(hwnd, dc);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);

    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(vivlet::Display().ReadFrame(surface, pixels, width, height));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    EXPECT_EQ(pixels[10 * 64 + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[40 * 64 + 60] & 0xFFFFFF, 0x0000FFu);

    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(vivlet::Display().ReadFrame(surface, pixels, width, height));
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(DisplaySdl, ManyWakesLeaveRoomForInput)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    setenv("VIVLET_DISPLAY", "sdl", 1);
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    // More wakes than SDL's queue holds, as from a thread posting while the display thread is busy.
    for (int i = 0; i < 70000; ++i)
        vivlet::Display().Wake();
    SDL_Event key {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    ASSERT_EQ(SDL_PushEvent(&key), 1) << "the queue is full of wakes";
    bool seen = false;
    SDL_Event event;
    while (vivlet::Display().PollEvent(event))
        seen = seen || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_a);
    EXPECT_TRUE(seen);
}

TEST_F(SdlDrop, AFileDroppedOnTheWindowReachesTheTargetUnderThePointerInWindows1252)
{
    const Uint32 surface = vivlet::DisplaySurfaceOf(windows->hwnd);
    // The pointer of the display is where the drop lands.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(surface), 40, 20);
    SDL_Event drop {};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = surface;
    drop.drop.file = SDL_strdup("/tmp/a photo/\xC3\xA9t\xC3\xA9.png");
    SDL_PushEvent(&drop);
    PumpWhile([&] { return windows->right.drops == 0; }, 200);
    EXPECT_EQ(windows->right.first, "/tmp/a photo/\xE9t\xE9.png");
}

// Without a hook, and with VIVLET_MESSAGE_BOXES unset, a box on the SDL display is a window of
// the display with its caption, and waits for the user: Return answers the default button,
// Escape the cancel button (a box without one keeps to its default).
TEST(DisplaySdl, AMessageBoxIsAWindowOfTheDisplayThatTheUserAnswersByKeys)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    setenv("VIVLET_DISPLAY", "sdl", 1);
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    unsetenv("VIVLET_MESSAGE_BOXES");
    struct Case {
        UINT type;
        const char* key;
        int answer;
    } cases[] = {
        { MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, "Return", IDNO },
        { MB_YESNOCANCEL | MB_DEFBUTTON2, "Escape", IDCANCEL },
        { MB_OKCANCEL | MB_ICONWARNING, "Return", IDOK },
        { MB_OK | MB_ICONERROR, "Escape", IDOK },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string caption = "Vivlet box " + std::to_string(++n);
        SCOPED_TRACE(caption + " " + c.key);
        XPeer peer({ "key", caption, c.key });
        int answer = 0;
        MustReturn([&] { answer = MessageBoxA(nullptr, "Keep the change?", caption.c_str(), c.type); }, "the box");
        EXPECT_EQ(peer.Wait(), 0) << "the box came as a window named by its caption";
        EXPECT_EQ(answer, c.answer);
    }
    // A box with an owner stands over the owner's window, which waits for it. Shown by the
    // thread that drives the display, here the test's own.
    HWND owner = ShownWindow("XvfbBoxOwner");
    ASSERT_TRUE(owner);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GetWindowFromID(vivlet::DisplaySurfaceOf(owner)), &info));
    {
        XPeer peer({ "key", "Vivlet owned box", "Escape", std::to_string(info.info.x11.window) });
        Watchdog watchdog(std::chrono::seconds(30), "the owned box");
        EXPECT_EQ(MessageBoxA(owner, "Keep the change?", "Vivlet owned box", MB_OKCANCEL), IDCANCEL);
        EXPECT_EQ(peer.Wait(), 0) << "the box stands over its owner";
    }
    // A box closed without a button goes no further: never a Yes, whatever the default.
    struct Closed {
        UINT type;
        int answer;
    } closed[] = {
        { MB_YESNO, IDNO },
        { MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDABORT },
        { MB_YESNOCANCEL, IDCANCEL },
        { MB_OK, IDOK },
    };
    for (const Closed& c : closed) {
        const std::string caption = "Vivlet closed box " + std::to_string(c.type);
        SCOPED_TRACE(caption);
        XPeer peer({ "close", caption });
        Watchdog watchdog(std::chrono::seconds(30), "the closed box");
        EXPECT_EQ(MessageBoxA(owner, "Keep the change?", caption.c_str(), c.type), c.answer);
        EXPECT_EQ(peer.Wait(), 0);
    }
    // A box asked for by another thread is shown by the thread that drives the display, as it
    // takes its messages; the asking thread waits for the answer.
    {
        XPeer peer({ "key", "Vivlet worker box", "Return" });
        std::atomic<int> answer = 0;
        std::thread worker([&] { answer = MessageBoxA(nullptr, "Go on?", "Vivlet worker box", MB_YESNO | MB_DEFBUTTON2); });
        Watchdog watchdog(std::chrono::seconds(30), "the worker's box");
        PumpWhile([&] { return answer == 0; }, 15000);
        worker.join();
        EXPECT_EQ(answer, IDNO);
        EXPECT_EQ(peer.Wait(), 0);
    }
    DestroyWindow(owner);

    // As every test and every program a test starts has it: the default answer, at once.
    setenv("VIVLET_MESSAGE_BOXES", "answer", 1);
    int answer = 0;
    MustReturn([&] { answer = MessageBoxA(nullptr, "Keep the change?", "Vivlet box", MB_YESNOCANCEL | MB_DEFBUTTON2); },
        "the box answered at once");
    EXPECT_EQ(answer, IDNO);
}

// A drag source may go at any moment: a window it leaves mid-drag, or with the drop unfinished,
// goes on and takes the next drag. The answers to a source that is gone fail, and failing
// requests about another program's window are passed over.
TEST_F(SdlDrop, ADragSourceThatGoesMidDragLeavesTheWindowTakingTheNextDrag)
{
    const std::string uris = HomeFile("dragged.uris", "file:///tmp/next.png\r\n");
    for (const char* when : { "enter", "position", "drop", "exit" }) {
        SCOPED_TRACE(std::string("the source goes after ") + when);
        const POINT at = windows->OnScreen(true);
        XPeer gone({ "vanish", when, std::to_string(at.x), std::to_string(at.y) });
        PumpWhile([&] { return !gone.Ended(); });
        EXPECT_EQ(gone.Wait(), 0);
        PumpWhile([] { return true; }, 50);
        const int before = windows->right.drops;
        EXPECT_EQ(DragTo(at, "uris", uris, [&] { return windows->right.drops > before; }), 0);
        EXPECT_EQ(windows->right.drops, before + 1);
        EXPECT_EQ(windows->right.last, "/tmp/next.png");
    }
    EXPECT_EQ(windows->left.drops, 0);
}

// A text dropped from another program arrives once, as it was sent: its lines in order, with
// their ends as they were and the empty ones kept.
TEST_F(SdlDrop, ADroppedTextOfSeveralLinesArrivesOnceAsSent)
{
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    const std::string manyFile = HomeFile("many.txt", many);
    struct Row {
        const char* name;
        std::string text;
    } rows[] = {
        { "one line", "XY" },
        { "CR LF", "L1\r\nL2\r\nL3" },
        { "LF", "L1\nL2\n" },
        { "an empty line", "L1\r\n\r\nL3" },
        { "10,000 lines", many },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        windows->right.texts.clear();
        const bool fromFile = row.text.size() > 1000;
        EXPECT_EQ(DragTo(windows->OnScreen(true), fromFile ? "textfile" : "text", fromFile ? manyFile : row.text,
                      [&] { return !windows->right.texts.empty(); }),
            0);
        PumpWhile([] { return true; }, 20);
        ASSERT_EQ(windows->right.texts.size(), 1u);
        EXPECT_TRUE(windows->right.texts[0] == row.text) << windows->right.texts[0].substr(0, 80);
    }
    EXPECT_EQ(windows->left.drops, 0);
}

// A drop that arrives while the window does not take its messages (its thread busy, or a message
// box up) lands where it was dropped, not where the pointer has gone since.
TEST_F(SdlDrop, ADropWhileTheWindowDoesNotPumpLandsWhereItWasDropped)
{
    const std::string uris = HomeFile("dragged.uris", "file:///tmp/busy.png\r\n");
    unsetenv("VIVLET_MESSAGE_BOXES");
    for (bool box : { false, true }) {
        SCOPED_TRACE(box ? "a box up" : "busy");
        const POINT at = windows->OnScreen(true), later = windows->OnScreen(false);
        const int before = windows->right.drops;
        windows->right.texts.clear();
        XPeer drag({ "drag", std::to_string(at.x), std::to_string(at.y), box ? "text" : "uris", box ? "XY" : uris });
        // The drag stands over the right half while the window takes no messages.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (box) {
            // The box's answer moves the pointer onto the box.
            XPeer answer({ "key", "Busy box", "Return" });
            Watchdog watchdog(std::chrono::seconds(30), "the box");
            MessageBoxA(nullptr, "Busy", "Busy box", MB_OK);
            EXPECT_EQ(answer.Wait(), 0);
        }
        SDL_WarpMouseGlobal(later.x, later.y);
        PumpWhile([&] { return !(drag.Ended() && windows->right.drops > before); }, 5000);
        EXPECT_EQ(drag.Wait(), 0);
        EXPECT_EQ(windows->right.drops, before + 1);
        if (box) {
            EXPECT_EQ(windows->right.texts, std::vector<std::string> { "XY" });
        }
        EXPECT_EQ(windows->right.point.x, at.x);
        EXPECT_EQ(windows->right.point.y, at.y);
    }
    setenv("VIVLET_MESSAGE_BOXES", "answer", 1);
}

// The display goes (a session closed, the server restarted) while the program waits on a box:
// the program ends, by itself.
TEST(DisplaySdl, AProgramWithABoxUpEndsWhenItsDisplayGoes)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    DeclareKilledProcesses();
    PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
    pid_t child = StartBoxedWindow(xvfb.Name());
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WindowsShow(xvfb.Name(), 2, std::chrono::seconds(20))) << "the window and its box";
    xvfb.Kill();
    EXPECT_TRUE(Ends(child, std::chrono::seconds(20)));
}

// The display goes while the program is not reading from it, and the program's next words to it
// are a write: the write fails and the program ends by itself, saying why, never by the signal
// that a write to a gone peer raises.
TEST(DisplaySdl, AWriteToADisplayThatWentEndsTheProgramInWords)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    DeclareKilledProcesses();
    PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string gone = home + "/display-gone";
    const std::string errors = home + "/display-gone-errors";
    pid_t child = fork();
    if (child == 0) {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        setenv("DISPLAY", xvfb.Name().c_str(), 1);
        execl(BOXED_WINDOW, BOXED_WINDOW, "--after", gone.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WindowsShow(xvfb.Name(), 1, std::chrono::seconds(120))) << "the window";
    xvfb.Kill();
    std::ofstream(gone).put('1');
    int status = 0;
    ASSERT_TRUE(Ends(child, std::chrono::seconds(120), &status));
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream said(errors);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("the connection to the display"), std::string::npos) << text;
}

// Once the program has its display, a write to a peer that went (the display's socket closed
// under the library's write, a pipe whose reader ended) fails with EPIPE instead of ending the
// program by SIGPIPE; a program it starts has the signal's default.
TEST(DisplaySdl, AWriteToAPeerThatWentFailsWithoutEndingTheProgram)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    HWND hwnd = ShownWindow("PeerThatWent");
    ASSERT_NE(hwnd, nullptr);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    int code = -1;
    const std::string ignored = vivlet::test::CommandOutput("grep '^SigIgn' /proc/self/status", code);
    ASSERT_EQ(code, 0);
    const unsigned long mask = std::stoul(ignored.substr(ignored.find(':') + 1), nullptr, 16);
    EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0ul) << ignored;
    DestroyWindow(hwnd);
}

// A name list holds what other programs put there: entries without a scheme, other schemes and
// comments come with the local files. The local files arrive, the others are counted as left out
// (the box says how many of how many), and the source hears the drop was taken.
TEST_F(SdlDrop, ANameListDeliversItsLocalFilesAndCountsTheOthersLeftOut)
{
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.emplace_back(text);
        return IDOK;
    });
    struct Row {
        const char* name;
        std::string list;
        int drops;
        std::string last;
        const char* box;
    } rows[] = {
        { "a bare name", "photo.jpg\r\n", 0, "", "1 of the 1 dropped files were left out" },
        { "a bare name of one byte", "p", 0, "", "1 of the 1 dropped files were left out" },
        { "mixed", "# a comment\r\nphoto.jpg\r\nfile:///tmp/a%20b.png\r\nhttp://example.org/c.png\r\n", 1,
            "/tmp/a b.png", "2 of the 3 dropped files were left out" },
        { "local files only", "file:///tmp/one.png\r\nfile://localhost/tmp/two.png\r\n", 1, "/tmp/two.png", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        const int before = windows->right.drops;
        EXPECT_EQ(DropAnswer(windows->OnScreen(true), "uris", HomeFile("list.uris", row.list), ""),
            "finished accepted\n");
        EXPECT_EQ(windows->right.drops, before + row.drops);
        if (row.drops) {
            EXPECT_EQ(windows->right.last, row.last);
        }
        if (*row.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(row.box), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
    SetMessageBoxHook(nullptr);
}

// A drop whose transfer fails delivers nothing: not the drop before it, not its lines. The
// source that refused hears the drop was not taken; the next drag is taken as usual. The drops
// are counted from before each failing drag.
TEST_F(SdlDrop, ADropWhoseSourceRefusesOrGoesDeliversNothing)
{
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.emplace_back(text);
        return IDOK;
    });
    const POINT at = windows->OnScreen(true);
    const std::string first = HomeFile("first.uris", "file:///tmp/first.png\r\n");
    const std::string next = HomeFile("next.uris", "file:///tmp/next.png\r\n");
    struct Step {
        const char* before; // "uris" or "text": the drop that comes first
        bool vanish; // the failing source goes after its drop; else it refuses
        const char* kind; // what the refusing source offers
    } steps[] = {
        { "uris", true, "" },
        { "text", true, "" },
        { "uris", false, "uris" },
        { "text", false, "text" },
        { "text", false, "uris" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.before) + (step.vanish ? " then a source that goes" : " then a refusing source of ")
            + step.kind);
        const bool text = std::string(step.before) == "text";
        EXPECT_EQ(DropAnswer(at, text ? "text" : "uris", text ? "A1\nA2\nA3" : first, ""), "finished accepted\n");
        const int drops = windows->right.drops;
        const size_t texts = windows->right.texts.size();
        if (step.vanish) {
            XPeer gone({ "vanish", "drop", std::to_string(at.x), std::to_string(at.y) });
            PumpWhile([&] { return !gone.Ended(); });
            EXPECT_EQ(gone.Wait(), 0);
        } else {
            const bool names = std::string(step.kind) == "uris";
            EXPECT_EQ(DropAnswer(at, step.kind, names ? next : "B1\nB2", "refuse"), "finished refused\n");
        }
        // The next drop arrives, and it alone, once the failed one has gone by.
        EXPECT_EQ(DropAnswer(at, "uris", next, ""), "finished accepted\n");
        // The source hears the drop taken before the window's turn to receive it has come.
        PumpWhile([&] { return windows->right.drops < drops + 1; });
        EXPECT_EQ(windows->right.drops, drops + 1);
        EXPECT_EQ(windows->right.last, "/tmp/next.png");
        EXPECT_EQ(windows->right.texts.size(), texts);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    SetMessageBoxHook(nullptr);
}

// A source sends large data in pieces (INCR): the drop arrives whole, once, and the source hears it
// was taken only then. A drop beyond the bounds of a drop, or whose size is not told as a number,
// is refused without being read.
TEST_F(SdlDrop, ADropSentInPiecesArrivesWhole)
{
    std::string names, text;
    for (int i = 0; i < 6000; ++i)
        names += "file:///tmp/photos/picture-" + std::to_string(100000 + i) + ".png\r\n";
    while (text.size() < 432000)
        text += "line " + std::to_string(text.size()) + "\r\n";
    const POINT at = windows->OnScreen(true);
    for (const char* how : { "incr", "" }) {
        SCOPED_TRACE(*how ? how : "whole");
        int before = windows->right.drops;
        windows->right.names = 0;
        EXPECT_EQ(DropAnswer(at, "uris", HomeFile("many.uris", names), how), "finished accepted\n");
        EXPECT_EQ(windows->right.drops, before + 1);
        EXPECT_EQ(windows->right.names, 6000u);
        EXPECT_EQ(windows->right.last, "/tmp/photos/picture-105999.png");

        before = windows->right.drops;
        windows->right.texts.clear();
        EXPECT_EQ(DropAnswer(at, "textfile", HomeFile("long.txt", text), how), "finished accepted\n");
        EXPECT_EQ(windows->right.drops, before + 1);
        ASSERT_EQ(windows->right.texts.size(), 1u);
        EXPECT_TRUE(windows->right.texts[0] == text);
    }
    const int before = windows->right.drops;
    EXPECT_EQ(DropAnswer(at, "textfile", HomeFile("huge.txt", std::string(17 << 20, 'x')), "incr"),
        "finished refused\n");
    EXPECT_EQ(DropAnswer(at, "text", "sized in bytes", "incr-bytes"), "finished refused\n");
    EXPECT_EQ(windows->right.drops, before);
}

// A source that ends partway through sending its drop in pieces leaves the drop unfinished: the
// next drag ends it, not taken, and is taken itself, though its source may have been given the
// window number the gone source had. What arrived of the unfinished drop is never delivered.
TEST_F(SdlDrop, ADropLeftUnfinishedInPiecesGivesWayToTheNextDrag)
{
    std::string text;
    while (text.size() < 300000)
        text += "piece " + std::to_string(text.size()) + "\r\n";
    const POINT at = windows->OnScreen(true);
    for (const char* stop : { "1", "3" }) {
        SCOPED_TRACE(std::string("the source ends after pieces: ") + stop);
        const int before = windows->right.drops;
        const size_t texts = windows->right.texts.size();
        XPeer stopped({ "drag", std::to_string(at.x), std::to_string(at.y), "textfile", HomeFile("long.txt", text),
            "incr-stop", stop });
        PumpWhile([&] { return !stopped.Ended(); }, 15000);
        ASSERT_EQ(stopped.Wait(), 0);
        EXPECT_EQ(stopped.Output(), std::string("stopped after ") + stop + " pieces\n");
        EXPECT_EQ(DropAnswer(at, "text", "next\ndrop", ""), "finished accepted\n");
        EXPECT_EQ(windows->right.drops, before + 1);
        ASSERT_EQ(windows->right.texts.size(), texts + 1);
        EXPECT_EQ(windows->right.texts.back(), "next\ndrop");
    }
}

namespace {

// Pumps the window's messages until x_peer printed what, or ended.
void PumpUntilSaid(XPeer& peer, const char* what)
{
    PumpWhile([&] { return !peer.Said(what) && !peer.Ended(); }, 30000);
    EXPECT_TRUE(peer.Said(what)) << "x_peer printed: " << peer.Output();
}

} // namespace

// A source that answers late, or goes on sending after its drop was given up (refused, or left
// for the next drag), writes where no later drop reads: each later drag delivers its own data,
// once, and the old source is asked for nothing more. The old source's answer reaches the
// display before the answer of the drag under way.
TEST_F(SdlDrop, AnOldSourceThatAnswersLateOrGoesOnLeavesEachLaterDropItsOwn)
{
    const POINT at = windows->OnScreen(true);
    const std::string x = std::to_string(at.x), y = std::to_string(at.y);
    std::string pieces;
    while (pieces.size() < 337500)
        pieces += "piece " + std::to_string(pieces.size()) + "\r\n";
    const std::string piecesFile = HomeFile("pieces.txt", pieces);
    // The drops after the old one: one in pieces, then a short text whole.
    const auto laterDropsArrive = [&] {
        const int before = windows->right.drops;
        windows->right.texts.clear();
        EXPECT_EQ(DropAnswer(at, "textfile", piecesFile, "incr"), "finished accepted\n");
        EXPECT_EQ(DropAnswer(at, "text", "a short text", ""), "finished accepted\n");
        EXPECT_EQ(windows->right.drops, before + 2);
        ASSERT_EQ(windows->right.texts.size(), 2u);
        EXPECT_TRUE(windows->right.texts[0] == pieces) << windows->right.texts[0].substr(0, 80);
        EXPECT_TRUE(windows->right.texts[1] == "a short text") << windows->right.texts[1].substr(0, 80);
    };
    for (const char* how : { "late", "late-refuse" }) {
        SCOPED_TRACE(std::string("the old source answers ") + how);
        const int before = windows->right.drops;
        windows->right.texts.clear();
        XPeer old({ "drag", x, y, "text", "text of the old drop", how });
        PumpUntilSaid(old, "asked");
        XPeer next({ "drag", x, y, "text", "text of the next drop", "late" });
        PumpUntilSaid(next, "asked");
        old.Signal(SIGUSR1);
        PumpUntilSaid(old, "finished");
        next.Signal(SIGUSR1);
        PumpUntilSaid(next, "finished");
        old.Signal(SIGUSR2);
        next.Signal(SIGUSR2);
        EXPECT_EQ(old.Wait(), 0);
        EXPECT_EQ(next.Wait(), 0);
        EXPECT_EQ(old.Output(), "asked\nanswered\nfinished refused\nasked 0 pieces, 0 landed\n");
        EXPECT_EQ(next.Output(), "asked\nanswered\nfinished accepted\nasked 0 pieces, 0 landed\n");
        EXPECT_EQ(windows->right.drops, before + 1);
        EXPECT_EQ(windows->right.texts, std::vector<std::string> { "text of the next drop" });
        laterDropsArrive();
    }
    {
        SCOPED_TRACE("a source stalled in pieces goes on after the next drop");
        XPeer stalled({ "drag", x, y, "textfile", piecesFile, "incr-hold", "1" });
        PumpUntilSaid(stalled, "held");
        EXPECT_EQ(DropAnswer(at, "text", "the next drop", ""), "finished accepted\n");
        stalled.Signal(SIGUSR1);
        PumpUntilSaid(stalled, "finished");
        laterDropsArrive();
        stalled.Signal(SIGUSR2);
        EXPECT_EQ(stalled.Wait(), 0);
        // The first piece was read; the second, written once the drop was given up, went nowhere.
        EXPECT_EQ(stalled.Output(), "held\nwent on\nfinished refused\nasked 2 pieces, 1 landed\n");
    }
    {
        SCOPED_TRACE("a source refused as beyond the bound goes on");
        XPeer huge({ "drag", x, y, "textfile", HomeFile("huge.txt", std::string(17 << 20, 'x')), "incr-keep" });
        PumpUntilSaid(huge, "finished");
        laterDropsArrive();
        huge.Signal(SIGUSR2);
        EXPECT_EQ(huge.Wait(), 0);
        EXPECT_EQ(huge.Output(), "finished refused\nasked 0 pieces, 0 landed\n");
    }
}

namespace {

// Another program's clipboard text as the display reads it, once that program holds it: asks
// until it answers with other than the stale text or the program ended.
std::string PastedText(const std::function<bool()>& ended, const std::string& stale = "")
{
    std::string text;
    Watchdog watchdog(std::chrono::seconds(60), "the paste");
    while ((!vivlet::Display().GetClipboardText(text) || text == stale) && !ended())
        SDL_Delay(5);
    return text;
}

bool HasProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

// A paste from another program arrives whole, sent whole or in pieces.
TEST_F(SdlDrop, APasteFromAnotherProgramArrivesWholeAlsoInPieces)
{
    std::string big;
    while (big.size() < (1u << 20))
        big += "paste line " + std::to_string(big.size()) + "\n";
    const std::string small(1000, 'k');
    const std::string* texts[] = { &small, &big };
    for (const char* how : { "", "incr" }) {
        for (const std::string* text : texts) {
            SCOPED_TRACE(std::string(*how ? how : "whole") + " " + std::to_string(text->size()));
            XPeer owner({ "own", HomeFile("clip.txt", *text), how });
            EXPECT_TRUE(PastedText([&] { return owner.Ended(); }) == *text);
            EXPECT_EQ(owner.Output(), "taken " + std::to_string(text->size()) + "\n");
        }
    }
    // The program's own text comes back as it was put there, also after another program's.
    std::string own;
    ASSERT_TRUE(vivlet::Display().SetClipboardText("our own text"));
    EXPECT_TRUE(vivlet::Display().GetClipboardText(own));
    EXPECT_EQ(own, "our own text");
    // From xclip, as a user copies in a terminal.
    const char* ci = std::getenv("CI");
    if (!HasProgram("xclip")) {
        ASSERT_FALSE(ci && std::string(ci) == "true") << "xclip is missing (tools/setup installs it)";
        GTEST_SKIP() << "no xclip";
    }
    for (const std::string* text : texts) {
        SCOPED_TRACE("xclip " + std::to_string(text->size()));
        const std::string file = HomeFile("xclip.txt", *text);
        const char* argv[] = { "xclip", "-quiet", "-selection", "clipboard", "-i", file.c_str(), nullptr };
        pid_t pid = -1;
        ASSERT_EQ(posix_spawnp(&pid, "xclip", nullptr, nullptr, const_cast<char**>(argv), ::environ), 0);
        int status = 0;
        EXPECT_TRUE(PastedText([&] { return waitpid(pid, &status, WNOHANG) == pid && (pid = -1); }, own) == *text);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
}

// A paste beyond the bound is refused without asking the program that holds it for a piece, and
// what that program goes on sending reaches no later paste: the next one, in pieces, arrives whole.
TEST_F(SdlDrop, APasteBeyondTheBoundAsksForNothingAndTheNextArrivesWhole)
{
    XPeer huge({ "own", HomeFile("huge.txt", std::string(17 << 20, 'y')), "incr-keep" });
    while (!huge.Said("holding") && !huge.Ended())
        SDL_Delay(5);
    ASSERT_TRUE(huge.Said("holding"));
    std::string text;
    EXPECT_FALSE(vivlet::Display().GetClipboardText(text));
    huge.Signal(SIGUSR2);
    EXPECT_EQ(huge.Wait(), 0);
    EXPECT_EQ(huge.Output(), "holding\nasked 0 pieces, 0 landed\n");

    std::string big;
    while (big.size() < (1u << 20))
        big += "paste line " + std::to_string(big.size()) + "\n";
    XPeer owner({ "own", HomeFile("clip.txt", big), "incr" });
    EXPECT_TRUE(PastedText([&] { return owner.Ended(); }) == big);
    EXPECT_EQ(owner.Output(), "taken " + std::to_string(big.size()) + "\n");
}

namespace {

// The most frequent pixel values of the window named so, with their counts, as the screen holds them.
std::vector<std::pair<unsigned long, long>> PixelsOfWindowNamed(::Display* x, const char* caption, int& depth)
{
    std::vector<std::pair<unsigned long, long>> counts;
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return counts;
    for (unsigned i = 0; i < count; ++i) {
        // The name as its bytes, in whatever encoding the window gave it.
        XTextProperty name {};
        XWindowAttributes a {};
        const bool named = XGetWMName(x, children[i], &name) && name.value && name.format == 8
            && std::string(reinterpret_cast<const char*>(name.value), name.nitems) == caption;
        if (name.value)
            XFree(name.value);
        if (!named || !XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable)
            continue;
        depth = a.depth;
        // Only its part on the screen can be read (a box stands centred over its window, which
        // may be near the screen's edge).
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(x, children[i], DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
        const int left = std::max(0, -rootX), top = std::max(0, -rootY);
        const int width = std::min(a.width, DisplayWidth(x, DefaultScreen(x)) - rootX) - left;
        const int height = std::min(a.height, DisplayHeight(x, DefaultScreen(x)) - rootY) - top;
        XImage* image = width > 0 && height > 0
            ? XGetImage(x, children[i], left, top, width, height, AllPlanes, ZPixmap)
            : nullptr;
        for (int py = 0; image && py < height; ++py) {
            for (int px = 0; px < width; ++px) {
                const unsigned long p = XGetPixel(image, px, py);
                auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == p; });
                if (at == counts.end())
                    counts.emplace_back(p, 1);
                else
                    ++at->second;
            }
        }
        if (image)
            XDestroyImage(image);
    }
    if (children)
        XFree(children);
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return counts;
}

} // namespace

// A message box on a display of 16 or 30 bits a pixel shows in the box's own colours, as nearly
// as the display lets them: its background dark, its text light on it.
TEST(DisplaySdl, AMessageBoxOnADeepOrShallowDisplayShowsItsOwnColours)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    DeclareKilledProcesses();
    for (const char* screen : { "640x480x16", "640x480x30" }) {
        SCOPED_TRACE(screen);
        PrivateXvfb xvfb(screen);
        ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
        pid_t child = StartBoxedWindow(xvfb.Name());
        ASSERT_GT(child, 0);
        EXPECT_TRUE(WindowsShow(xvfb.Name(), 2, std::chrono::seconds(60))) << "the window and its box";
        ::Display* x = XOpenDisplay(xvfb.Name().c_str());
        ASSERT_TRUE(x);
        // A window that goes while it is read fails its request, passed over.
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        const Visual* visual = DefaultVisual(x, DefaultScreen(x));
        auto part = [](unsigned long pixel, unsigned long mask) {
            const int shift = __builtin_ctzl(mask);
            return static_cast<double>((pixel & mask) >> shift) / static_cast<double>(mask >> shift);
        };
        auto luminance = [&](unsigned long p) {
            auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * linear(part(p, visual->red_mask)) + 0.7152 * linear(part(p, visual->green_mask))
                + 0.0722 * linear(part(p, visual->blue_mask));
        };
        // The box is drawn once it has its background and a text that stands out from it.
        int depth = 0;
        std::vector<std::pair<unsigned long, long>> pixels;
        double contrast = 0;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             contrast < 4.5 && std::chrono::steady_clock::now() < until;) {
            pixels = PixelsOfWindowNamed(x, "Vivlet lost box", depth);
            contrast = 0;
            for (size_t i = 1; i < pixels.size() && pixels[i].second >= 100; ++i) {
                const double a = luminance(pixels[0].first), b = luminance(pixels[i].first);
                contrast = std::max(contrast, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
            }
            if (contrast < 4.5)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_GE(contrast, 4.5) << pixels.size() << " colours";
        ASSERT_FALSE(pixels.empty());
        // The background is the box's dark grey in its green and blue (and its red, where the
        // pixel's red lies within 24 bits).
        const unsigned long background = pixels[0].first;
        EXPECT_NEAR(part(background, visual->green_mask), 54 / 255.0, 0.02) << std::hex << background;
        EXPECT_NEAR(part(background, visual->blue_mask), 53 / 255.0, 0.02) << std::hex << background;
        if (depth == 16) {
            EXPECT_NEAR(part(background, visual->red_mask), 56 / 255.0, 0.04) << std::hex << background;
        }
        XCloseDisplay(x);
        xvfb.Kill();
        EXPECT_TRUE(Ends(child, std::chrono::seconds(20)));
    }
}

// A display of a depth whose windows SDL cannot draw (8-bit colour maps, as a remote session
// set to 256 colours gives) is refused where the display is chosen, said once on standard error,
// and the program runs as without a display; the depths SDL draws are taken, and a 30-bit display
// through a visual of 8 bits a colour that it offers beside its own.
TEST(DisplayChoice, ADisplayOfADepthSdlCannotDrawIsRefusedAndSaidSo)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    struct Row {
        const char* screen;
        const char* chosen;
    } rows[] = {
        { "640x480x8", "headless" },
        { "640x480x15", "sdl" },
        { "640x480x16", "sdl" },
        { "640x480x24", "sdl" },
        { "640x480x30", "sdl" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        PrivateXvfb xvfb(row.screen);
        ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
        int code = -1;
        const std::string out = vivlet::test::CommandOutput("env -u VIVLET_DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "
            "DISPLAY=" + xvfb.Name() + " " + DISPLAY_CHOICE + " 2>&1", code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(out.find(std::string(row.chosen) + "\n"), std::string::npos) << out;
        const std::string said = "the display " + xvfb.Name() + " cannot be opened, or shows no window";
        const size_t at = out.find(said);
        EXPECT_EQ(at != std::string::npos, std::string(row.chosen) == "headless") << out;
        if (at != std::string::npos) {
            EXPECT_EQ(out.find(said, at + 1), std::string::npos) << "said once: " << out;
        }
    }
}
