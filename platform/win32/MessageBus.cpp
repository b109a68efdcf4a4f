/*
 * Carries whole frames between processes of one user, over Unix sockets whose files lie in a
 * private folder. A Listener binds a name there and Accept hands out a Connection for each peer
 * with this process's effective user id; Connection::Connect reaches the same name from the other
 * end, and both build the path through Address. Folder is checked anew on each call, and the empty
 * string it gives on failure makes Address::Make fail, so neither end gets a socket. A Listener
 * whose setup failed stays inert, so Listening must be asked after construction.
 */
#include "win32/MessageBus.h"

#include "win32/RuntimeFolder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace bus {

namespace {

constexpr size_t kMaxName = 64;

// The name becomes one path component: a slash or a dot name would lead out of the folder, and a
// NUL would end the path early in the C calls.
bool GoodName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxName && name != "." && name != ".."
        && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The socket address of name in folder. A folder too long for a socket address is reached
// through this process's descriptor of it.
class Address {
public:
    bool Make(const std::string& folder, const std::string& name)
    {
        if (folder.empty() || !GoodName(name))
            return false;
        std::string path = folder + "/" + name;
        // The terminator needs a byte too: with Linux's 108-byte sun_path, a path of 107
        // characters fits and one of 108 takes the detour.
        if (path.size() >= sizeof addr_.sun_path) {
            folderFd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folderFd_ < 0)
                return false;
            path = "/proc/self/fd/" + std::to_string(folderFd_) + "/" + name;
            if (path.size() >= sizeof addr_.sun_path)
                return false;
        }
        addr_.sun_family = AF_UNIX;
        std::memcpy(addr_.sun_path, path.c_str(), path.size() + 1);
        return true;
    }
    // The /proc path resolves only while folderFd_ is open, so an Address must outlive the bind or
    // connect that uses it.
    ~Address()
    {
        if (folderFd_ >= 0)
            close(folderFd_);
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t Size() const { return sizeof addr_; }

private:
    sockaddr_un addr_ {};
    int folderFd_ = -1;
};

// The kernel supplies these credentials, not the peer's own word. pid is written only on success.
bool PeerOfThisUser(int fd, pid_t* pid)
{
    ucred cred {};
    socklen_t size = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != geteuid())
        return false;
    if (pid)
        *pid = cred.pid;
    return true;
}

int PollOne(int fd, int timeoutMs, short& revents)
{
    pollfd p { fd, POLLIN, 0 };
    int n;
    do
        n = poll(&p, 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    revents = p.revents;
    return n;
}

} // namespace

std::string Folder()
{
    std::string runtime = RuntimeFolder();
    if (runtime.empty())
        return "";
    std::string folder = runtime + "/bus";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    // lstat does not follow a symbolic link, so a link in the folder's place fails S_ISDIR. Any
    // group or other permission bit refuses the folder: 0750 & 077 is 050, while 0700 gives 0.
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()
        || (info.st_mode & 077))
        return "";
    return folder;
}

// Lists socket files, not living listeners: a file left behind by a dead process is listed too,
// and only Connect tells the difference. An empty prefix matches every good name.
std::vector<std::string> Endpoints(const std::string& prefix)
{
    std::vector<std::string> names;
    std::string folder = Folder();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info;
        if (name.compare(0, prefix.size(), prefix) == 0 && GoodName(name)
            && fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Takes ownership of fd. The check serves only to fetch the pid here, which stays 0 when it fails;
// Connect and Accept have already checked the user.
Connection::Connection(int fd) : fd_(fd)
{
    PeerOfThisUser(fd_, &peerPid_);
}

Connection::~Connection()
{
    if (fd_ >= 0)
        close(fd_);
}

std::unique_ptr<Connection> Connection::Connect(const std::string& name, bool* refused)
{
    if (refused)
        *refused = false;
    Address address;
    if (!address.Make(Folder(), name))
        return nullptr;
    // Not blocking: an endpoint whose queue of waiting peers is full is not waited for.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    if (connect(fd, address.Get(), address.Size()) != 0) {
        // A missing file or a full queue leaves refused false, so Listener does not take a busy
        // endpoint for a dead one. errno is read before close can change it.
        if (refused)
            *refused = errno == ECONNREFUSED;
        close(fd);
        return nullptr;
    }
    // Only the connect was to be non-blocking; from here Send waits for room instead of failing
    // with EAGAIN.
    if (!PeerOfThisUser(fd, nullptr) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<Connection>(fd);
}

bool Connection::Send(const void* data, size_t size)
{
    // An empty packet would reach the reader as a 0 from recv, which Receive takes for a closed
    // connection.
    if (!data || size == 0)
        return false;
    ssize_t n;
    do
        n = send(fd_, data, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

bool Connection::PeerGone() const
{
    pollfd p { fd_, POLLRDHUP, 0 };
    int n;
    do
        n = poll(&p, 1, 0);
    while (n < 0 && errno == EINTR);
    return n < 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

Connection::Result Connection::Receive(std::vector<unsigned char>& frame, size_t maxSize, int timeoutMs)
{
    frame.clear();
    short revents = 0;
    int ready = PollOne(fd_, timeoutMs, revents);
    if (ready == 0)
        return Result::Timeout;
    // Only POLLIN is asked about, so frames queued before the peer closed are still delivered;
    // after the last one recv gives 0 and the result is Closed.
    if (ready < 0 || !(revents & POLLIN))
        return Result::Closed;
    frame.resize(maxSize ? maxSize : 1);
    ssize_t n;
    // MSG_TRUNC returns the packet's real length: with maxSize 100, a frame of 150 bytes gives 150
    // and so TooLarge. The kernel drops the rest, and the next call starts at the next frame.
    do
        n = recv(fd_, frame.data(), frame.size(), MSG_TRUNC);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        frame.clear();
        return Result::Closed;
    }
    if (static_cast<size_t>(n) > maxSize) {
        frame.clear();
        return Result::TooLarge;
    }
    frame.resize(static_cast<size_t>(n));
    return Result::Frame;
}

Listener::Listener(const std::string& name) : name_(name), folder_(Folder())
{
    Address address;
    if (!address.Make(folder_, name_))
        return;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (bind(fd, address.Get(), address.Size()) != 0) {
        bool refused = false;
        // errno is tested first, before Connect overwrites it. The old file is removed only when a
        // trial connection was refused; a live listener or any other failure leaves it alone.
        if (errno != EADDRINUSE || Connection::Connect(name_, &refused) || !refused
            || unlink((folder_ + "/" + name_).c_str()) != 0 || bind(fd, address.Get(), address.Size()) != 0) {
            close(fd);
            return;
        }
    }
    if (listen(fd, 16) != 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        unlink((folder_ + "/" + name_).c_str());
        return;
    }
    // Set last, so Listening is true only once bind, listen and the pipe have all worked, and the
    // destructor never unlinks a socket file that this object failed to take.
    fd_ = fd;
}

Listener::~Listener()
{
    if (fd_ >= 0) {
        close(fd_);
        unlink((folder_ + "/" + name_).c_str());
    }
    for (int fd : wake_) {
        if (fd >= 0)
            close(fd);
    }
}

std::unique_ptr<Connection> Listener::Accept(int timeoutMs)
{
    if (fd_ < 0)
        return nullptr;
    // The deadline is fixed once, so signals and rejected peers do not prolong the wait: of 1000
    // ms, a foreign peer after 400 leaves 600 for the next round.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd p[2] = { { fd_, POLLIN, 0 }, { wake_[0], POLLIN, 0 } };
        int n = poll(p, 2, wait);
        if (n < 0 && errno == EINTR)
            continue;
        // The pipe is looked at before the socket, so Stop wins over a peer that is already
        // waiting.
        if (n <= 0 || p[1].revents)
            return nullptr;
        int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0 && (errno == EINTR || errno == ECONNABORTED))
            continue;
        if (peer < 0)
            return nullptr;
        if (PeerOfThisUser(peer, nullptr))
            return std::make_unique<Connection>(peer);
        close(peer);
    }
}

void Listener::Stop()
{
    // The byte is never read, which keeps the pipe readable and ends later Accepts too. The pipe
    // does not block, so repeated calls cannot hang on a full one.
    if (wake_[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(wake_[1], &byte, 1);
    }
}

} // namespace bus
