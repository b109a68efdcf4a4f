// The runtime folder's message bus: the user's processes talk over Unix sockets in
// RuntimeFolder()/bus (mode 0700). An endpoint is a named listening socket; a connection
// carries whole frames (sequenced packets) of a bounded size. Both ends check that the peer runs
// under the same user id, and a frame larger than its reader allows is refused, never cut.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bus {

// RuntimeFolder()/bus, created when missing; empty when it is not this user's private folder.
std::string Folder();

// The names of the endpoints in the folder that begin with prefix.
std::vector<std::string> Endpoints(const std::string& prefix);

class Connection {
public:
    explicit Connection(int fd);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A connection to the named endpoint; null when none of this user's listens there. refused,
    // when given, tells whether a socket file was there but nothing listened on it.
    static std::unique_ptr<Connection> Connect(const std::string& name, bool* refused = nullptr);

    // False when the peer has gone.
    bool Send(const void* data, size_t size);

    enum class Result { Frame, Timeout, Closed, TooLarge };
    // Waits up to timeoutMs (-1: as long as it takes) for the next frame. A frame of more than
    // maxSize bytes is dropped and gives TooLarge.
    Result Receive(std::vector<unsigned char>& frame, size_t maxSize, int timeoutMs);

    // True once the peer has closed its end (or the connection broke), whatever frames it sent
    // before are still to be read.
    bool PeerGone() const;

    int Descriptor() const { return fd_; }
    pid_t PeerPid() const { return peerPid_; }

private:
    int fd_;
    pid_t peerPid_ = 0;
};

class Listener {
public:
    // Listens as name, taking the place of a socket file nobody listens on any more.
    explicit Listener(const std::string& name);
    // Stops listening and removes the socket file.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool Listening() const { return fd_ >= 0; }
    // Readable while a connection waits to be accepted.
    int Descriptor() const { return fd_; }
    // The next peer of this user, waiting up to timeoutMs (-1: as long as it takes); null on
    // timeout or once Stop was called. Peers of other users are turned away.
    std::unique_ptr<Connection> Accept(int timeoutMs);
    // Wakes a thread waiting in Accept; every Accept from then on returns null at once.
    void Stop();

private:
    std::string name_;
    std::string folder_;
    int fd_ = -1;
    int wake_[2] = { -1, -1 };
};

} // namespace bus
