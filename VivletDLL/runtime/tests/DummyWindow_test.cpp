/*
 * Checks how window messages reach member functions of a client, through a hidden window of its
 * own or through an animation window it hooks into. Handlers set for a message are walked in the
 * order they were added until one sets its handled flag; that one's result becomes the answer, and
 * 0 is returned when none claims. Clients log each call, so a test compares the log with the
 * expected walk. Some handlers delete a client in the middle of a walk, which must then leave the
 * dead client alone.
 */
#include "core/DWndClient.h"
#include "core/DummyWindow.h"
#include "runtime/AniWindow.h"
#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT M = WM_USER + 1;

// A client whose handlers log their calls; a second base comes first, so the client part sits
// away from the object's start and member pointers need their adjustment.
struct Padding {
    virtual ~Padding() = default;
    long pad[3] = {};
};

class Client : public Padding, public DWndClient {
public:
    Client() = default;
    explicit Client(AniWindow* w) : DWndClient(w) { }
    // The conversion to DWndClient moves the pointer past the Padding part, so this is not the
    // address of the whole object.
    DWndClient* GetThis() override { return this; }
    void FrameSizeChanged(int w, int h) override { log.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
    void WindowDestroyed() override { log.push_back("destroyed"); }

    long ReturnsOne(WPARAM w, LPARAM) { log.push_back("one " + std::to_string(w)); return 1; }
    long ReturnsTwo() { log.push_back("two"); return 2; }
    void Plain(WPARAM, LPARAM) { log.push_back("plain"); }
    void Bare() { log.push_back("bare"); }
    long Claims(WPARAM, LPARAM, bool& handled) { log.push_back("claims"); handled = true; return 7; }
    long ClaimsFlagOnly(bool& handled) { log.push_back("claims-flag"); handled = true; return 8; }
    void ClaimsVoid(WPARAM, LPARAM, bool& handled) { log.push_back("claims-void"); handled = true; }
    void Declines(bool&) { log.push_back("declines"); }

    std::vector<std::string> log;
};

// A window that hands its messages to an animation window's handler list, as the animation
// window's own procedure does.
class TestAniWindow : public AniWindow {
public:
    TestAniWindow()
    {
        WNDCLASS wc {};
        // A window procedure must be a plain function pointer, so the lambda captures nothing and
        // finds its object through the window's extra bytes.
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            auto* self = reinterpret_cast<TestAniWindow*>(GetWindowLongPtr(h, 0));
            bool handled = false;
            // Messages sent while CreateWindowEx runs come before the pointer is stored and take
            // the default way. Once it is stored, the handler list's result is returned even when
            // nobody claimed the message, and DefWindowProc is not asked.
            return self ? self->WindowProc(m, w, l, handled) : DefWindowProc(h, m, w, l);
        };
        // Room for one pointer of up to 64 bits, kept at offset 0.
        wc.cbWndExtra = 8;
        wc.lpszClassName = "TestAniWindow";
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, "TestAniWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_hwnd, 0, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestAniWindow() override
    {
        // Cleared first, so the messages that DestroyWindow sends go to DefWindowProc and not into
        // an object already being destroyed.
        SetWindowLongPtr(m_hwnd, 0, 0);
        DestroyWindow(m_hwnd);
    }
};

} // namespace

TEST(DummyWindow, HandlersRunInOrderUntilOneClaims)
{
    struct Case {
        const char* name;
        void (*set)(DummyWindow&);
        LRESULT result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        { "a long result without flag is dropped",
            [](DummyWindow& d) { d.SetOnMessage(M, &Client::ReturnsOne); }, 0, { "one 5" } },
        { "unflagged forms run, then the flagged one answers",
            [](DummyWindow& d) {
                d.SetOnMessage(M, &Client::ReturnsTwo);
                d.SetOnMessage(M, &Client::Plain);
                d.SetOnMessage(M, &Client::Bare);
                // This one sets the flag, so its 7 is the answer and ReturnsOne after it leaves no
                // entry in the log.
                d.SetOnMessage(M, &Client::Claims);
                d.SetOnMessage(M, &Client::ReturnsOne);
            },
            7, { "two", "plain", "bare", "claims" } },
        { "a handler that leaves the flag lets the walk go on",
            [](DummyWindow& d) {
                d.SetOnMessage(M, &Client::Declines);
                d.SetOnMessage(M, &Client::ClaimsFlagOnly);
            },
            8, { "declines", "claims-flag" } },
        { "a void handler that claims answers 0",
            [](DummyWindow& d) {
                // A void handler has no result to give, so claiming answers 0, and Claims with its
                // 7 is not reached.
                d.SetOnMessage(M, &Client::ClaimsVoid);
                d.SetOnMessage(M, &Client::Claims);
            },
            0, { "claims-void" } },
        { "other messages' handlers stay out",
            [](DummyWindow& d) { d.SetOnMessage(M + 1, &Client::Claims); }, 0, {} },
    };
    for (const auto& c : cases) {
        Client client;
        ASSERT_TRUE(IsWindow(client.GetHwnd()));
        c.set(*client.GetDummyWindow());
        // The 5 sent as wParam is the number ReturnsOne writes to the log.
        EXPECT_EQ(SendMessage(client.GetHwnd(), M, 5, 0), c.result) << c.name;
        EXPECT_EQ(client.log, c.log) << c.name;
    }
}

TEST(DummyWindow, OwnWindowIsHiddenAndItsClassLivesWithTheLastOne)
{
    WNDCLASS wc;
    auto first = std::make_unique<Client>();
    auto second = std::make_unique<Client>();
    EXPECT_FALSE(IsWindowVisible(first->GetHwnd()));
    EXPECT_EQ(GetWindowLong(first->GetHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    char title[32];
    GetWindowText(first->GetHwnd(), title, sizeof title);
    EXPECT_STREQ(title, "ZelkoMessageWatcher");
    // The handle is copied because the client can't be asked for it once it is gone.
    HWND hwnd = first->GetHwnd();
    first.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    // The second client's window still uses the class, so it must stay registered until that one
    // goes too.
    EXPECT_TRUE(GetClassInfo(nullptr, "ZelkoMessageWatcher", &wc));
    second.reset();
    EXPECT_FALSE(GetClassInfo(nullptr, "ZelkoMessageWatcher", &wc));
}

TEST(DummyWindow, DestroyedFromOutsideTellsTheClientOnly)
{
    Client client;
    // This handler must stay silent: the client hears of the end through WindowDestroyed alone, so
    // the log holds one entry.
    client.GetDummyWindow()->SetOnMessage(WM_DESTROY, &Client::Claims);
    DestroyWindow(client.GetHwnd());
    EXPECT_EQ(client.log, std::vector<std::string> { "destroyed" });
}

TEST(DummyWindow, HookFormTakesTheAnimationWindowsMessages)
{
    TestAniWindow ani;
    Client client(&ani);
    EXPECT_EQ(client.GetHwnd(), ani.GetHwnd());
    client.GetDummyWindow()->SetOnMessage(M, &Client::Claims);
    EXPECT_EQ(SendMessage(ani.GetHwnd(), M, 0, 0), 7);
    // DefWindowProc would destroy the window on WM_CLOSE; here the unclaimed message just returns
    // 0.
    EXPECT_EQ(SendMessage(ani.GetHwnd(), WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(ani.GetHwnd())) << "an unclaimed close leaves the window open";
    client.GetDummyWindow()->FrameSizeChanged(640, 480);
    EXPECT_EQ(client.log, (std::vector<std::string> { "claims", "size 640x480" }));
}

TEST(DummyWindow, AHandlerRemovedDuringDispatchIsNotCalled)
{
    TestAniWindow ani;
    // Static because a member function of a local struct can't use the automatic variables around
    // it.
    static Client* victim = nullptr;
    struct Killer : Client {
        using Client::Client;
        long Kill(WPARAM, LPARAM)
        {
            log.push_back("kill");
            delete victim;
            victim = nullptr;
            return 0;
        }
    };
    Killer killer(&ani);
    victim = new Client(&ani);
    // The killer's handler has to be added first, so that the victim is deleted while its own
    // record is still ahead in the walk.
    killer.GetDummyWindow()->SetOnMessage(M, &Killer::Kill);
    victim->GetDummyWindow()->SetOnMessage(M, &Client::Claims);
    EXPECT_EQ(SendMessage(ani.GetHwnd(), M, 0, 0), 0) << "nobody claimed it";
    EXPECT_EQ(killer.log, std::vector<std::string> { "kill" });
    EXPECT_EQ(victim, nullptr);
}

TEST(DummyWindow, AClientEndedByItsOwnHandlerStopsTheWalk)
{
    static Client* self = nullptr;
    struct Quitter : Client {
        void Quit() { delete self; }
    };
    self = new Quitter;
    self->GetDummyWindow()->SetOnMessage(M, &Quitter::Quit);
    self->GetDummyWindow()->SetOnMessage(M, &Client::Claims);
    // Quit deletes the client whose walk is running, so OnMessage has to notice that and return 0
    // without going on to Claims. The flag pointer may be null, as it is here.
    EXPECT_EQ(self->GetDummyWindow()->OnMessage(M, 0, 0, nullptr), 0);
}

TEST(DummyWindow, HookFormWithoutAWindowHasNone)
{
    Client client(nullptr);
    EXPECT_EQ(client.GetHwnd(), nullptr);
    client.GetDummyWindow()->SetOnMessage(M, &Client::Claims);
    bool handled = false;
    // With no window to send to, the walk is called directly; the handler list works without one.
    EXPECT_EQ(client.GetDummyWindow()->OnMessage(M, 0, 0, &handled), 7);
    EXPECT_TRUE(handled);
}

TEST(AniWindow, RemoveTakesTheFirstMatchingRecord)
{
    TestAniWindow ani;
    // Static so that the lambda can reach it without a capture and still convert to a plain
    // handler pointer.
    static std::vector<int> calls;
    calls.clear();
    AniWindow::MessageHandler f = [](void* o, UINT, WPARAM, LPARAM, bool&) -> long {
        calls.push_back(*static_cast<int*>(o));
        return 0;
    };
    int a = 1, b = 2;
    ani.AddMessageHandler(&a, f, 0, 0, 0);
    ani.AddMessageHandler(&a, f, 0, 1, 0);
    ani.AddMessageHandler(&b, f, 0, 0, 0);
    // The two records of a differ only in the fourth argument, and just one of them may go, so a
    // is called once below.
    ani.RemoveMessageHandler(&a, f, 0, 1, 0);
    // No record of b has these last two arguments, so nothing is removed and b is still called.
    ani.RemoveMessageHandler(&b, f, 0, 9, 9);
    SendMessage(ani.GetHwnd(), M, 0, 0);
    EXPECT_EQ(calls, (std::vector<int> { 1, 2 }));
    ani.RemoveMessageHandler(&b, nullptr, 0, 0, 0);
    ani.RemoveMessageHandler(&b, f, 0, 0, 0);
    calls.clear();
    SendMessage(ani.GetHwnd(), M, 0, 0);
    EXPECT_EQ(calls, (std::vector<int> { 1 }));
}
