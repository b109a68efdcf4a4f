#include "Namespaces.h"
#include "win32/MessageBus.h"
#include "win32/Windows.h"

#include "HelperChild.h"
#include "ReceiverWindow.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <signal.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

// Makes a socket of the name in the bus folder that nothing listens on, as a process that ended
// without removing its own leaves it; made the given seconds ago. Its path.
std::string LeaveSocket(const std::string& name, int age = 0)
{
    const std::string path = bus::Folder() + "/" + name;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path));
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    if (age) {
        const timespec made[2] = { { time(nullptr) - age, 0 }, { time(nullptr) - age, 0 } };
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), made, AT_SYMLINK_NOFOLLOW), 0);
    }
    return path;
}

} // namespace

TEST(Broadcast, ReachesThisProcessesWindowsOnTheirThreads)
{
    UINT message = RegisterWindowMessage("Broadcast test");
    ReceiverWindow first(message, [](WPARAM, LPARAM) { return 1; });
    ReceiverWindow second(message, [](WPARAM, LPARAM) { return 1; });
    DWORD recipients = BSM_APPLICATIONS;
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, &recipients, message, 1, 2), 1);
    EXPECT_EQ(recipients, static_cast<DWORD>(BSM_APPLICATIONS));
    EXPECT_EQ(first.Calls(), 1);
    EXPECT_EQ(second.Calls(), 1);
    EXPECT_EQ(first.ThreadOfCall(), first.ThreadId());

    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY | BSF_IGNORECURRENTTASK, &recipients, message, 1, 2), 1);
    EXPECT_EQ(first.Calls(), 1);
    // System messages carry pointers and never travel.
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, &recipients, WM_CLOSE, 0, 0), -1);
    EXPECT_EQ(first.Calls(), 1);
}

TEST(Broadcast, ADeniedQueryStopsTheBroadcast)
{
    UINT message = RegisterWindowMessage("Broadcast test");
    ReceiverWindow denier(message, [](WPARAM, LPARAM) { return BROADCAST_QUERY_DENY; });
    Child other({ "receive", "Broadcast test", "take" });
    ASSERT_EQ(other.ReadLine(), "ready");
    ATOM atom = GlobalAddAtom("untouched");
    DWORD recipients = BSM_APPLICATIONS;
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, &recipients, message, atom, 0), 0);
    EXPECT_EQ(denier.Calls(), 1);
    EXPECT_EQ(GlobalFindAtom("untouched"), atom);
    // Without the query flag a denial is only an answer.
    EXPECT_EQ(BroadcastSystemMessage(0, &recipients, message, atom, 0), 1);
    EXPECT_EQ(other.ReadLine(), "got untouched");
    EXPECT_EQ(GlobalFindAtom("untouched"), 0);
}

TEST(Broadcast, OtherProcessesTakeOrDenyAndSilentOnesAreNotWaitedForLong)
{
    UINT message = RegisterWindowMessage("Ferrovanta_StartFile ");
    Child taker({ "receive", "Ferrovanta_StartFile ", "take" });
    ASSERT_EQ(taker.ReadLine(), "ready");
    ATOM atom = GlobalAddAtom("Ferrovanta_StartFile /home/u/a.txt");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, atom, 0), 1);
    EXPECT_EQ(taker.ReadLine(), "got Ferrovanta_StartFile /home/u/a.txt");
    EXPECT_EQ(GlobalFindAtom("Ferrovanta_StartFile /home/u/a.txt"), 0);

    // A receiver that never answers counts as one that did not take the message; the others
    // are still asked.
    Child hanging({ "receive", "Ferrovanta_StartFile ", "hang" });
    ASSERT_EQ(hanging.ReadLine(), "ready");
    atom = GlobalAddAtom("Ferrovanta_StartFile /home/u/b.txt");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, atom, 0), 1);
    EXPECT_EQ(taker.ReadLine(), "got Ferrovanta_StartFile /home/u/b.txt");
    hanging.Kill();
    taker.Kill();

    Child denier({ "receive", "Ferrovanta_StartFile ", "deny" });
    ASSERT_EQ(denier.ReadLine(), "ready");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, 0, 0), 0);
}

// A receiver stopped while a sender waited for it answers later: the request of the sender that
// gave up on it (and went on as if nobody took the message) is not delivered; the next one is.
TEST(Broadcast, ARequestWhoseSenderGaveUpIsNotDelivered)
{
    UINT message = RegisterWindowMessage("Broadcast test");
    Child taker({ "receive", "Broadcast test", "take" });
    ASSERT_EQ(taker.ReadLine(), "ready");
    ASSERT_EQ(kill(taker.Pid(), SIGSTOP), 0);
    ATOM late = GlobalAddAtom("given up on");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, late, 0), 1) << "after five seconds";
    ASSERT_EQ(kill(taker.Pid(), SIGCONT), 0);
    ATOM next = GlobalAddAtom("waited for");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, next, 0), 1);
    EXPECT_EQ(taker.ReadLine(), "got waited for");
    EXPECT_EQ(GlobalFindAtom("given up on"), late);
}

// A process listens when a socket of its name takes a connection: a socket left by an ended
// process whose id it has now (ids are reused; a sandbox's pid namespace of its own gives the
// first ones again) does not make it one. Such a socket, made before the process started, is
// removed; one made since (a socket between its making and its listening) stays.
TEST(Broadcast, AProcessListensOnlyOnceItsOwnSocketTakesAConnection)
{
    Child deferred({ "receive", "Broadcast test", "deferred" });
    ASSERT_EQ(deferred.ReadLine(), "ready");
    const std::string id = "app-" + std::to_string(deferred.Pid());
    const std::string left = LeaveSocket(id + "-left", 3600), making = LeaveSocket(id + "-making");
    EXPECT_FALSE(vivlet::ListensForBroadcasts(deferred.Pid()));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(making));
    deferred.CloseInput();
    ASSERT_EQ(deferred.ReadLine(), "listening");
    EXPECT_TRUE(vivlet::ListensForBroadcasts(deferred.Pid()));
    EXPECT_TRUE(vivlet::AnyListensForBroadcasts());
    std::filesystem::remove(making);
}

// Processes of one home in two pid namespaces of their own (sandboxes that share the home) have
// the same process id: each listens, and a broadcast reaches both.
// A process that defers its listening past its first window is neither reached nor waited for
// until it listens; then it takes what is sent.
TEST(Broadcast, AProcessThatDefersItsListeningIsReachedOnceItListens)
{
    UINT message = RegisterWindowMessage("Broadcast test");
    Child deferred({ "receive", "Broadcast test", "deferred" });
    ASSERT_EQ(deferred.ReadLine(), "ready");
    EXPECT_FALSE(vivlet::ListensForBroadcasts(deferred.Pid()));
    ATOM atom = GlobalAddAtom("deferred file");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, atom, 0), 1);
    EXPECT_EQ(GlobalFindAtom("deferred file"), atom) << "taken by no one";
    deferred.CloseInput();
    ASSERT_EQ(deferred.ReadLine(), "listening");
    EXPECT_TRUE(vivlet::ListensForBroadcasts(deferred.Pid()));
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, atom, 0), 1);
    EXPECT_EQ(deferred.ReadLine(), "got deferred file");
    EXPECT_EQ(GlobalFindAtom("deferred file"), 0);
}

TEST(Broadcast, ProcessesOfEqualIdsInTwoPidNamespacesBothReceive)
{
    // The user stays who they are, so that the home's run folder is the same one.
    REQUIRE_NAMESPACE(std::system("unshare --map-current-user -pf true >/dev/null 2>&1") == 0, "pid namespace");
    UINT message = RegisterWindowMessage("Broadcast test");
    const std::vector<std::string> sandbox = {"unshare", "--kill-child", "--map-current-user", "-pf"};
    const size_t before = bus::Endpoints("app-").size();
    Child first({"receive", "Broadcast test", "take"}, sandbox), second({"receive", "Broadcast test", "take"}, sandbox);
    ASSERT_EQ(first.ReadLine(), "ready");
    ASSERT_EQ(second.ReadLine(), "ready");
    EXPECT_EQ(bus::Endpoints("app-").size(), before + 2) << "each of the two, process 1 of its namespace, listens";
    ATOM atom = GlobalAddAtom("to both");
    EXPECT_EQ(BroadcastSystemMessage(0, nullptr, message, atom, 0), 1);
    // Each receiver said so before it answered: what they said is read to its end.
    first.Kill();
    second.Kill();
    EXPECT_EQ(first.ReadLine().rfind("got", 0), 0u);
    EXPECT_EQ(second.ReadLine().rfind("got", 0), 0u);
}

TEST(Broadcast, ReceiversSurviveDamagedRequestsAndDeadOnesAreSweptAway)
{
    UINT message = RegisterWindowMessage("Broadcast test");
    Child taker({ "receive", "Broadcast test", "take" });
    ASSERT_EQ(taker.ReadLine(), "ready");
    std::vector<std::string> receivers = bus::Endpoints("app-");
    ASSERT_EQ(receivers.size(), 1u);
    for (size_t size : { 1, 31, 33, 4096 }) {
        auto peer = bus::Connection::Connect(receivers[0]);
        ASSERT_TRUE(peer);
        std::vector<unsigned char> junk(size, 0x42);
        peer->Send(junk.data(), junk.size());
        std::vector<unsigned char> reply;
        EXPECT_NE(peer->Receive(reply, 64, 5000), bus::Connection::Result::Frame) << size;
    }

    // A socket left behind by a process that is gone.
    const std::string stale = LeaveSocket("app-999999");

    ATOM atom = GlobalAddAtom("still served");
    EXPECT_EQ(BroadcastSystemMessage(BSF_QUERY, nullptr, message, atom, 0), 1);
    EXPECT_EQ(taker.ReadLine(), "got still served");
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST(MessageBus, FramesAreWholeBoundedAndFromThisUserOnly)
{
    // A home too deep for a socket address still gets its bus.
    std::string home = std::getenv("VIVLET_HOME");
    std::string deep = home + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    setenv("VIVLET_HOME", deep.c_str(), 1);
    bus::Listener listener("endpoint");
    ASSERT_TRUE(listener.Listening());
    EXPECT_EQ(bus::Endpoints("end"), std::vector<std::string> { "endpoint" });
    EXPECT_FALSE(bus::Connection::Connect("missing"));
    EXPECT_FALSE(bus::Connection::Connect("../endpoint"));

    auto client = bus::Connection::Connect("endpoint");
    ASSERT_TRUE(client);
    auto server = listener.Accept(5000);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->PeerPid(), getpid());
    std::vector<unsigned char> frame;
    EXPECT_EQ(server->Receive(frame, 8, 0), bus::Connection::Result::Timeout);
    EXPECT_TRUE(client->Send("0123456789", 10));
    EXPECT_TRUE(client->Send("abc", 3));
    EXPECT_EQ(server->Receive(frame, 8, 5000), bus::Connection::Result::TooLarge);
    EXPECT_EQ(server->Receive(frame, 8, 5000), bus::Connection::Result::Frame);
    EXPECT_EQ(std::string(frame.begin(), frame.end()), "abc");
    client.reset();
    EXPECT_EQ(server->Receive(frame, 8, 5000), bus::Connection::Result::Closed);

    std::thread stopper([&] { listener.Stop(); });
    EXPECT_FALSE(listener.Accept(-1));
    stopper.join();
    setenv("VIVLET_HOME", home.c_str(), 1);
}
