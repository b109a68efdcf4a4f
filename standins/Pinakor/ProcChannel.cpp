#include "ProcChannel.h"

#include "TraceLogStd.h"
#include "win32/RuntimeFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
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

bool SameUser(int fd)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

bool Address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Every open channel, closed at process exit before the statics they post into go. The list
// itself is never destroyed, so that the exit handler finds it whatever the order of exit.
struct LiveChannels {
    std::mutex lock;
    std::set<ProcChannel*> channels;
};
LiveChannels& LiveList()
{
    static LiveChannels* live = new LiveChannels;
    return *live;
}
std::mutex& LiveLock()
{
    return LiveList().lock;
}
std::set<ProcChannel*>& Live()
{
    return LiveList().channels;
}
void CloseAllAtExit()
{
    std::set<ProcChannel*> channels;
    {
        std::lock_guard<std::mutex> hold(LiveLock());
        channels = Live();
    }
    for (ProcChannel* channel : channels)
        channel->Close();
}

} // namespace

struct ProcChannel::State {
    std::string name;
    std::string path;
    Receiver receive;
    int listener = -1;
    int wake[2] = {-1, -1};
    mutable std::mutex lock; // guards peers and every write
    std::vector<int> peers;
    std::thread thread;
    std::atomic<bool> stopping{false};

    void Run();
    void DropPeer(int fd)
    {
        std::lock_guard<std::mutex> hold(lock);
        peers.erase(std::remove(peers.begin(), peers.end(), fd), peers.end());
        close(fd);
    }
};

std::string ProcChannel::SocketPath(const std::string& name)
{
    std::string folder = RuntimeFolder();
    if (folder.empty())
        return std::string();
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ULL;
    char file[40];
    std::snprintf(file, sizeof file, "/pd-%016llx.sock", static_cast<unsigned long long>(hash));
    sockaddr_un address;
    std::string path = folder + file;
    return Address(path, address) ? path : std::string();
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
    s.path = SocketPath(name);
    sockaddr_un address;
    if (!Address(s.path, address) || pipe2(s.wake, O_CLOEXEC) != 0) {
        TraceLog(1).Format(1, "Channel \"%s\": no socket in the runtime folder", name.c_str());
        return;
    }
    for (int attempt = 0; attempt < 3 && s.peers.empty() && s.listener < 0; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            if (SameUser(fd))
                s.peers.push_back(fd);
            else
                close(fd);
            break;
        }
        int error = errno;
        close(fd);
        if (error != ECONNREFUSED && error != ENOENT)
            break;
        // Nobody serves the name: a stale socket goes, and this process serves it.
        if (error == ECONNREFUSED)
            unlink(s.path.c_str());
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 8) == 0) {
            s.listener = fd;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (s.peers.empty() && s.listener < 0) {
        TraceLog(1).Format(1, "Channel \"%s\" could neither be joined nor served", name.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> hold(LiveLock());
        static bool registered = (std::atexit(CloseAllAtExit), true);
        (void)registered;
        Live().insert(this);
    }
    s.thread = std::thread([state = m_state] { state->Run(); });
}

ProcChannel::~ProcChannel()
{
    Close();
}

void ProcChannel::Close()
{
    {
        std::lock_guard<std::mutex> hold(LiveLock());
        Live().erase(this);
    }
    State& s = *m_state;
    if (s.thread.joinable()) {
        s.stopping = true;
        char one = 1;
        (void)!write(s.wake[1], &one, 1);
        s.thread.join();
    }
    std::lock_guard<std::mutex> hold(s.lock);
    for (int fd : s.peers)
        close(fd);
    s.peers.clear();
    if (s.listener >= 0) {
        close(s.listener);
        unlink(s.path.c_str());
        s.listener = -1;
    }
    for (int& fd : s.wake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

bool ProcChannel::IsOpen() const
{
    return m_state->thread.joinable();
}

int ProcChannel::PeerCount() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return static_cast<int>(m_state->peers.size());
}

bool ProcChannel::Send(uint32_t code, const void* block, int length, int64_t value)
{
    if (block && (length < 0 || length > kMaxData))
        return false;
    std::vector<unsigned char> frame = Encode(code, block, length, value);
    std::lock_guard<std::mutex> hold(m_state->lock);
    bool sent = false;
    for (int fd : m_state->peers) {
        size_t done = 0;
        while (done < frame.size()) {
            ssize_t n = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // A peer that failed is dropped by the reader when its end shows.
        sent = sent || done == frame.size();
    }
    return sent;
}

void ProcChannel::State::Run()
{
    std::vector<std::pair<int, std::vector<unsigned char>>> buffers;
    while (!stopping) {
        std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
        if (listener >= 0)
            fds.push_back({listener, POLLIN, 0});
        {
            std::lock_guard<std::mutex> hold(lock);
            for (int fd : peers)
                fds.push_back({fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            int fd = fds[i].fd;
            if (fd == listener) {
                int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer >= 0 && SameUser(peer)) {
                    std::lock_guard<std::mutex> hold(lock);
                    peers.push_back(peer);
                } else if (peer >= 0) {
                    close(peer);
                }
                continue;
            }
            auto buffer = std::find_if(buffers.begin(), buffers.end(), [fd](const auto& b) { return b.first == fd; });
            if (buffer == buffers.end())
                buffer = buffers.insert(buffers.end(), {fd, {}});
            unsigned char chunk[4096];
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            bool drop = n <= 0 && !(n < 0 && errno == EINTR);
            if (n > 0) {
                buffer->second.insert(buffer->second.end(), chunk, chunk + n);
                Frame frame;
                int taken;
                while ((taken = Decode(buffer->second, frame)) == 1)
                    receive(frame);
                drop = taken < 0;
                if (drop)
                    TraceLog(1).Format(1, "Channel \"%s\": a malformed frame ends the connection", name.c_str());
            }
            if (drop) {
                buffers.erase(buffer);
                DropPeer(fd);
            }
        }
    }
}
