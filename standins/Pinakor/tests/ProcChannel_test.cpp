// The channel between processes and the dispatcher over it: frames, peers and what is refused.
#include "COProcDispatcher.h"
#include "ProcChannel.h"
#include "commonobject/CommonObjectBase.h"
#include "commonobject/CommonObjectEventManager.h"
#include "win32/MessageBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(ProcFrames, EncodeDecodeAndRefusal)
{
    unsigned char block[ProcChannel::kMaxData];
    std::memset(block, 'k', sizeof block);
    std::vector<unsigned char> buffer = ProcChannel::Encode(0xE0A8, block, sizeof block, 0);
    EXPECT_EQ(buffer.size(), 16u + 672u);
    std::vector<unsigned char> value = ProcChannel::Encode(0xE0A9, nullptr, 0, -2);
    buffer.insert(buffer.end(), value.begin(), value.end());
    buffer.push_back(0x51); // the start of a third frame

    ProcChannel::Frame frame;
    ASSERT_EQ(ProcChannel::Decode(buffer, frame), 1);
    EXPECT_EQ(frame.code, 0xE0A8u);
    EXPECT_EQ(frame.block.size(), 672u);
    ASSERT_EQ(ProcChannel::Decode(buffer, frame), 1);
    EXPECT_FALSE(frame.hasBlock);
    EXPECT_EQ(frame.value, -2);
    EXPECT_EQ(ProcChannel::Decode(buffer, frame), 0) << "waits for the rest";

    struct Bad {
        int offset;
        uint32_t value;
    } bad[] = {{0, 0x12345678}, {8, 673}, {8, static_cast<uint32_t>(-2)}, {12, 1}};
    for (const Bad& b : bad) {
        std::vector<unsigned char> broken = ProcChannel::Encode(1, block, 8, 0);
        std::memcpy(&broken[static_cast<size_t>(b.offset)], &b.value, 4);
        EXPECT_EQ(ProcChannel::Decode(broken, frame), -1) << b.offset;
    }
}

TEST(ProcChannels, TheFirstServesLaterOnesJoinAndAClosedEndIsSeen)
{
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<ProcChannel::Frame> got;
    auto server = std::make_unique<ProcChannel>("Test", [&](const ProcChannel::Frame& f) {
        std::lock_guard<std::mutex> hold(lock);
        got.push_back(f);
        arrived.notify_all();
    });
    ASSERT_TRUE(server->IsOpen());
    EXPECT_FALSE(server->Send(1, nullptr, 0, 5)) << "nobody to take it";
    ProcChannel client("Test", [](const ProcChannel::Frame&) {});
    ASSERT_TRUE(client.IsOpen());
    EXPECT_EQ(client.PeerCount(), 1);
    EXPECT_FALSE(client.Send(2, "x", ProcChannel::kMaxData + 1, 0));
    EXPECT_TRUE(client.Send(3, "hello", 6, 0));
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(arrived.wait_for(hold, std::chrono::seconds(5), [&] { return !got.empty(); }));
        EXPECT_EQ(got[0].code, 3u);
        EXPECT_STREQ(reinterpret_cast<const char*>(got[0].block.data()), "hello");
    }
    server.reset();
    for (int i = 0; i < 500 && client.PeerCount(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(client.PeerCount(), 0);
}

// A channel whose own thread runs late, as on a loaded machine (VIVLET_CHANNEL_LAG_MS), and the
// other end of it as another process has it: a bare connection to its endpoint.
class LaggingChannel : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("VIVLET_CHANNEL_LAG_MS", "1000", 1);
        server = std::make_unique<ProcChannel>("Lagging", [this](const ProcChannel::Frame& f) {
            std::lock_guard<std::mutex> hold(lock);
            codes.push_back(f.code);
        });
        unsetenv("VIVLET_CHANNEL_LAG_MS");
        ASSERT_TRUE(server->IsOpen());
        other = bus::Connection::Connect(ProcChannel::EndpointName("Lagging"));
        ASSERT_TRUE(other);
    }
    std::vector<uint32_t> Codes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return codes;
    }

    std::unique_ptr<ProcChannel> server;
    std::unique_ptr<bus::Connection> other;
    std::mutex lock;
    std::vector<uint32_t> codes;
};

// A peer that joins, sends and goes before the channel's thread has looked is a peer until its
// last frame is read: a reader that waits for its peers to go misses none of its frames.
TEST_F(LaggingChannel, APeerThatCameAndWentIsCountedUntilItsFramesAreRead)
{
    for (uint32_t code : {0xE0AFu, 0xE0AEu}) {
        std::vector<unsigned char> frame = ProcChannel::Encode(code, nullptr, 0, 0);
        ASSERT_TRUE(other->Send(frame.data(), frame.size()));
    }
    other.reset();
    EXPECT_EQ(server->PeerCount(), 1) << "the connection it made, not yet taken";
    EXPECT_EQ(server->PeerCount(getpid()), 1);
    EXPECT_EQ(server->PeerCount(getpid() + 1), 0);
    for (int i = 0; i < 500 && server->PeerCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->PeerCount(), 0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0xE0AF, 0xE0AE})) << "every frame was read before the peer went";
}

// A frame sent right after a peer joined reaches it, though the channel's thread has not taken
// its connection yet.
TEST_F(LaggingChannel, AFrameSentToAPeerNotYetTakenReachesIt)
{
    EXPECT_TRUE(server->Send(0xE0A9, nullptr, 0, 7));
    std::vector<unsigned char> bytes;
    ASSERT_EQ(other->Receive(bytes, 16 + ProcChannel::kMaxData, 5000), bus::Connection::Result::Frame);
    ProcChannel::Frame frame;
    ASSERT_EQ(ProcChannel::Decode(bytes, frame), 1);
    EXPECT_EQ(frame.code, 0xE0A9u);
    EXPECT_EQ(frame.value, 7);
}

class Receiver : public CommonObjectBase {
public:
    bool HandleEvent(COEvent* e) override
    {
        codes.push_back(e->code);
        values.push_back(e->length > 0 ? std::string(static_cast<const char*>(e->Pointer())) : std::to_string(e->data));
        return true;
    }
    std::vector<unsigned> codes;
    std::vector<std::string> values;
};

TEST(ProcDispatchers, EventsCrossToTheOtherProcessByValue)
{
    CommonObjectEventManager manager(nullptr);
    auto* dispatcher = new COProcDispatcher("Status");
    Receiver receiver;
    receiver.Request("Status");
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    pid_t child = fork();
    if (child == 0) {
        // The other process sends a block and a plain data word, then ends. It inherited this
        // process's bus, so it addresses its own dispatcher by ID.
        close(answer[0]);
        COProcDispatcher other("Status");
        char text[] = "DBREP_REPAIR_NOW";
        CommonObjectEventManager::staticSendEvent(0, other.GetID(), 0xE0A8, text, sizeof text, 0);
        CommonObjectEventManager::staticSendEvent(0, other.GetID(), 0xE0A9, reinterpret_cast<void*>(1), 0, 0);
        char done = other.HasPeer() ? 'y' : 'n';
        (void)!write(answer[1], &done, 1);
        _exit(0);
    }
    close(answer[1]);
    char done = 0;
    ASSERT_EQ(read(answer[0], &done, 1), 1);
    EXPECT_EQ(done, 'y');
    int status = 0;
    waitpid(child, &status, 0);
    for (int i = 0; i < 500 && receiver.codes.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        CommonObjectEventManager::staticDispatchEvents(0);
    }
    ASSERT_EQ(receiver.codes.size(), 2u);
    EXPECT_EQ(receiver.codes[0], 0xE0A8u);
    EXPECT_EQ(receiver.values[0], "DBREP_REPAIR_NOW");
    EXPECT_EQ(receiver.values[1], "1");
    EXPECT_EQ(COProcDispatcher::Find("Status"), dispatcher);
    receiver.Unrequest("Status");
    delete dispatcher;
}

} // namespace
