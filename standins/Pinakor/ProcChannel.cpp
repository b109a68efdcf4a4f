#include "ProcChannel.h"

#include "TraceLogStd.h"
#include "win32/MessageBus.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint32_t GetU32(const unsigned char* in)
{
    return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// Every open channel, closed at process exit before the statics they post into go. The list
// itself is never destroyed, so that the exit handler finds it whatever the order of exit.
struct LiveChannels {
    std::mutex lock;
    std::set<ProcChannel*> channels;
};
LiveChannels& Live()
{
    static LiveChannels* live = new LiveChannels;
    return *live;
}
void CloseAllAtExit()
{
    std::set<ProcChannel*> channels;
    {
        std::lock_guard<std::mutex> hold(Live().lock);
        channels = Live().channels;
    }
    for (ProcChannel* channel : channels)
        channel->Close();
}

} // namespace

struct ProcChannel::State {
    std::string name;
    Receiver receive;
    std::unique_ptr<bus::Listener> listener;
    int wake[2] = {-1, -1};
    mutable std::mutex lock; // guards peers, the listener's connections and every write
    std::vector<std::shared_ptr<bus::Connection>> peers;
    std::thread reader;
    std::atomic<bool> stopping{false};
    int lagMs = 0;

    void Read();
    // With the lock held. A process that connected is a peer from then on, whether or not the
    // reader has come round to it: every look at the peers (a send, a count, the reader's) first
    // takes the connections waiting on the listener, so none is missed for a late thread.
    void TakeWaiting()
    {
        bool took = false;
        while (std::unique_ptr<bus::Connection> peer = listener ? listener->Accept(0) : nullptr) {
            peers.push_back(std::move(peer));
            took = true;
        }
        if (took)
            Wake();
    }
    void Wake()
    {
        char one = 1;
        (void)!write(wake[1], &one, 1);
    }
    void DrainWake()
    {
        char drained[16];
        while (read(wake[0], drained, sizeof drained) > 0) {
        }
    }
    void DropPeer(const std::shared_ptr<bus::Connection>& peer)
    {
        std::lock_guard<std::mutex> hold(lock);
        peers.erase(std::remove(peers.begin(), peers.end(), peer), peers.end());
    }
};

std::string ProcChannel::EndpointName(const std::string& name)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ULL;
    char endpoint[40];
    std::snprintf(endpoint, sizeof endpoint, "procdisp-%016llx", static_cast<unsigned long long>(hash));
    return endpoint;
}

std::vector<unsigned char> ProcChannel::Encode(uint32_t code, const void* block, int length, int64_t value)
{
    std::vector<unsigned char> out;
    PutU32(out, kMagic);
    PutU32(out, code);
    PutU32(out, static_cast<uint32_t>(block ? length : -1));
    PutU32(out, 0);
    if (block)
        out.insert(out.end(), static_cast<const unsigned char*>(block), static_cast<const unsigned char*>(block) + length);
    else
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i)));
    return out;
}

int ProcChannel::Decode(std::vector<unsigned char>& buffer, Frame& frame)
{
    if (buffer.size() < 16)
        return 0;
    int32_t length = static_cast<int32_t>(GetU32(&buffer[8]));
    if (GetU32(&buffer[0]) != kMagic || GetU32(&buffer[12]) != 0 || length < -1 || length > kMaxData)
        return -1;
    size_t payload = length < 0 ? 8 : static_cast<size_t>(length);
    if (buffer.size() < 16 + payload)
        return 0;
    frame.code = GetU32(&buffer[4]);
    frame.hasBlock = length >= 0;
    frame.block.assign(buffer.begin() + 16, buffer.begin() + 16 + static_cast<long>(frame.hasBlock ? payload : 0));
    frame.value = 0;
    if (!frame.hasBlock)
        frame.value = static_cast<int64_t>(GetU32(&buffer[16]) | static_cast<uint64_t>(GetU32(&buffer[20])) << 32);
    buffer.erase(buffer.begin(), buffer.begin() + 16 + static_cast<long>(payload));
    return 1;
}

ProcChannel::ProcChannel(const std::string& name, Receiver receive) : m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.name = name;
    s.receive = std::move(receive);
    if (const char* lag = std::getenv("VIVLET_CHANNEL_LAG_MS"))
        s.lagMs = std::clamp(std::atoi(lag), 0, 60000);
    if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    std::string endpoint = EndpointName(name);
    // The first process serves the name, later ones join it; two that start together settle it
    // on the second try.
    for (int attempt = 0; attempt < 2 && s.peers.empty() && !s.listener; ++attempt) {
        if (std::unique_ptr<bus::Connection> server = bus::Connection::Connect(endpoint)) {
            s.peers.push_back(std::move(server));
            break;
        }
        auto listener = std::make_unique<bus::Listener>(endpoint);
        if (listener->Listening())
            s.listener = std::move(listener);
    }
    if (s.peers.empty() && !s.listener) {
        TraceLog(1).Format(1, "Channel \"%s\" could neither be joined nor served", name.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Live().lock);
        static bool registered = (std::atexit(CloseAllAtExit), true);
        (void)registered;
        Live().channels.insert(this);
    }
    s.reader = std::thread([state = m_state] { state->Read(); });
}

ProcChannel::~ProcChannel()
{
    Close();
}

void ProcChannel::Close()
{
    {
        std::lock_guard<std::mutex> hold(Live().lock);
        Live().channels.erase(this);
    }
    State& s = *m_state;
    s.stopping = true;
    if (s.listener)
        s.listener->Stop();
    if (s.reader.joinable()) {
        s.Wake();
        s.reader.join();
    }
    std::lock_guard<std::mutex> hold(s.lock);
    s.peers.clear();
    s.listener.reset();
    for (int& fd : s.wake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

bool ProcChannel::IsOpen() const
{
    return m_state->reader.joinable();
}

int ProcChannel::PeerCount(pid_t process) const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->TakeWaiting();
    return static_cast<int>(std::count_if(m_state->peers.begin(), m_state->peers.end(),
        [process](const auto& peer) { return !process || peer->PeerPid() == process; }));
}

bool ProcChannel::Send(uint32_t code, const void* block, int length, int64_t value)
{
    if (block && (length < 0 || length > kMaxData))
        return false;
    std::vector<unsigned char> frame = Encode(code, block, length, value);
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->TakeWaiting();
    bool sent = false;
    // A peer that failed is dropped by the reader when its end shows.
    for (const auto& peer : m_state->peers)
        sent = peer->Send(frame.data(), frame.size()) || sent;
    return sent;
}

void ProcChannel::State::Read()
{
    // The test hook of a loaded machine: the thread comes round late (VIVLET_CHANNEL_LAG_MS);
    // only a close cuts it short.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lagMs); !stopping;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd woken{wake[0], POLLIN, 0};
        if (poll(&woken, 1, static_cast<int>(left.count())) > 0)
            DrainWake();
    }
    bool listenerRests = false;
    while (!stopping) {
        std::vector<std::shared_ptr<bus::Connection>> watched;
        {
            std::lock_guard<std::mutex> hold(lock);
            TakeWaiting();
            watched = peers;
        }
        std::vector<pollfd> fds{{wake[0], POLLIN, 0}, {listener && !listenerRests ? listener->Descriptor() : -1, POLLIN, 0}};
        for (const auto& peer : watched)
            fds.push_back({peer->Descriptor(), POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), listenerRests ? 100 : -1);
        listenerRests = false;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            DrainWake();
            continue;
        }
        if (fds[1].revents) {
            // A connection that cannot be taken now (no descriptor left) is tried again a little
            // later rather than in a spin.
            std::lock_guard<std::mutex> hold(lock);
            size_t before = peers.size();
            TakeWaiting();
            listenerRests = peers.size() == before;
            continue;
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const auto& peer = watched[i - 2];
            std::vector<unsigned char> bytes;
            bus::Connection::Result got = peer->Receive(bytes, 16 + kMaxData, 0);
            if (got == bus::Connection::Result::Timeout)
                continue;
            Frame frame;
            // Each message of the bus is one whole frame; anything else ends the connection.
            bool whole = got == bus::Connection::Result::Frame && Decode(bytes, frame) == 1 && bytes.empty();
            if (whole) {
                receive(frame);
                continue;
            }
            if (got != bus::Connection::Result::Closed)
                TraceLog(1).Format(1, "Channel \"%s\": a malformed frame ends the connection", name.c_str());
            DropPeer(peer);
        }
    }
}
