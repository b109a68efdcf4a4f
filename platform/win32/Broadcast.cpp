// One broadcast travels as one request frame to each receiving process, which answers with one
// reply frame. Both are fixed-size, little-endian:
//   request: magic "BSM1", flags, message, 0 (four 32-bit words), wParam, lParam (64-bit words)
//   reply:   magic "BSM1", 1 when the message was taken, 0 when a window denied the query
#include "win32/Broadcast.h"

#include "win32/LastError.h"
#include "win32/MessageBus.h"
#include "win32/Messages.h"
#include "win32/Window.h"
#include "win32/WindowObject.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint32_t kMagic = 0x314D5342; // "BSM1"
constexpr size_t kRequestSize = 32;
constexpr size_t kReplySize = 8;
constexpr int kReplyMillis = 5000;
constexpr int kRequestMillis = 1000;
constexpr const char kPrefix[] = "app-";

void Put(unsigned char* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t Get(const unsigned char* at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// Sends the message to this process's top-level windows; false when one denied the query.
bool DeliverHere(DWORD flags, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> windows;
    for (const auto& w : vivlet::AllWindows()) {
        if (!w->IsChild() && !w->messageOnly && !w->destroying)
            windows.push_back(w->hwnd);
    }
    for (HWND hwnd : windows) {
        LRESULT result = SendMessage(hwnd, message, wParam, lParam);
        if ((flags & BSF_QUERY) && result == BROADCAST_QUERY_DENY)
            return false;
    }
    return true;
}

void Answer(bus::Connection& peer)
{
    std::vector<unsigned char> frame;
    if (peer.Receive(frame, kRequestSize, kRequestMillis) != bus::Connection::Result::Frame
        || frame.size() != kRequestSize || Get(frame.data(), 4) != kMagic)
        return;
    auto flags = static_cast<DWORD>(Get(&frame[4], 4));
    auto message = static_cast<UINT>(Get(&frame[8], 4));
    auto wParam = static_cast<WPARAM>(Get(&frame[16], 8));
    auto lParam = static_cast<LPARAM>(Get(&frame[24], 8));
    // A sender that gave up waiting (this process was stopped, or slow) went on as if nobody took
    // the message, and what its parameters named may be another's by now: a request read after
    // its sender hung up is not delivered.
    if (peer.PeerGone())
        return;
    bool taken = message >= WM_USER && DeliverHere(flags, message, wParam, lParam);
    unsigned char reply[kReplySize];
    Put(reply, kMagic, 4);
    Put(reply + 4, taken ? 1 : 0, 4);
    peer.Send(reply, sizeof reply);
}

struct Receiver {
    std::string folder;
    pid_t pid = 0;
    std::string name;
    std::unique_ptr<bus::Listener> listener;
};

// A receiver's name: "app-", its process id, and a random part, since processes of one home in
// different pid namespaces (sandboxes that share the home) may have the same id.
std::string ReceiverName()
{
    std::random_device random;
    char nonce[17];
    std::snprintf(nonce, sizeof nonce, "%08x%08x", random(), random());
    return kPrefix + std::to_string(getpid()) + "-" + nonce;
}

std::mutex receiverMutex;
std::atomic<bool> listeningDeferred { false };
// Shared with the receiver's thread: whichever lets go last ends it, so that a stop of the old
// home's receiver never meets its thread tearing it down.
std::shared_ptr<Receiver> receiver;
std::string* socketPath = nullptr;
pid_t socketOwner = 0;

void Serve(std::shared_ptr<Receiver> self)
{
    // Named for itself, not after the thread that happened to start it.
    pthread_setname_np(pthread_self(), "Broadcast");
    while (auto peer = self->listener->Accept(-1))
        Answer(*peer);
}

// At exit; a forked child that exits leaves its parent's socket alone.
void RemoveSocket()
{
    std::lock_guard lock(receiverMutex);
    if (socketPath && socketOwner == getpid())
        unlink(socketPath->c_str());
}

long PidOf(const std::string& name)
{
    return std::strtol(name.c_str() + sizeof kPrefix - 1, nullptr, 10);
}

// Whether the process of the id started after the moment: then a socket made at the moment was
// another's, which had the id before (ids are reused, and in a sandbox's pid namespace of its own
// the first ones come again at every start). Its start is read in clock ticks after boot.
bool StartedAfter(long pid, const timespec& made)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    for (int n = 3; n < 22; ++n) // from the state (field 3) to the start time (field 22)
        fields >> field;
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return false;
    timespec boot {}, now {};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    clock_gettime(CLOCK_REALTIME, &now);
    auto seconds = [](const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; };
    const double started = seconds(now) - seconds(boot) + static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    // A tick's and the two clocks' grain apart.
    return seconds(made) + 0.05 < started;
}

// Removes a socket nothing listens on where it was left behind: its process is gone, or the
// process of its id started after it was made. (A process of another pid namespace is not seen:
// its socket is taken for one left only while it refuses, in the moment between its making and
// its listening.)
void RemoveIfLeft(const std::string& name)
{
    const std::string path = bus::Folder() + "/" + name;
    const long pid = PidOf(name);
    struct stat made {};
    if (pid <= 0 || lstat(path.c_str(), &made) != 0)
        return;
    if ((kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) || StartedAfter(pid, made.st_mtim))
        unlink(path.c_str());
}

// Whether a process listens on the endpoint: its socket takes a connection. One that refuses it
// is removed where it was left behind.
bool Listens(const std::string& name)
{
    bool refused = false;
    if (bus::Connection::Connect(name, &refused))
        return true;
    if (refused)
        RemoveIfLeft(name);
    return false;
}

// What one other process answered: 1 taken, 0 denied, -1 no answer in time or not listening.
int AskProcess(const std::string& name, const unsigned char* request)
{
    bool refused = false;
    auto peer = bus::Connection::Connect(name, &refused);
    if (!peer) {
        if (refused)
            RemoveIfLeft(name);
        return -1;
    }
    std::vector<unsigned char> reply;
    if (!peer->Send(request, kRequestSize)
        || peer->Receive(reply, kReplySize, kReplyMillis) != bus::Connection::Result::Frame
        || reply.size() != kReplySize || Get(reply.data(), 4) != kMagic)
        return -1;
    return Get(&reply[4], 4) ? 1 : 0;
}

} // namespace

namespace vivlet {

void ListenForBroadcasts()
{
    std::string folder = bus::Folder();
    if (folder.empty())
        return;
    std::lock_guard lock(receiverMutex);
    if (receiver && receiver->folder == folder && receiver->pid == getpid())
        return;
    // Another home: the receiver of the old one stops and removes its socket. A forked child
    // has no receiver thread: it listens on its own socket.
    if (receiver && receiver->pid == getpid())
        receiver->listener->Stop();
    receiver.reset();
    std::string name = ReceiverName();
    auto made = std::make_shared<Receiver>();
    made->folder = folder;
    made->pid = getpid();
    made->name = name;
    made->listener = std::make_unique<bus::Listener>(name);
    if (!made->listener->Listening())
        return;
    receiver = made;
    if (!socketPath) {
        socketPath = new std::string;
        std::atexit(RemoveSocket);
    }
    *socketPath = folder + "/" + name;
    socketOwner = getpid();
    std::thread(Serve, std::move(made)).detach();
}

void DeferListening()
{
    listeningDeferred = true;
}

void ListenForWindows()
{
    if (!listeningDeferred)
        ListenForBroadcasts();
}

} // namespace vivlet

bool vivlet::ListensForBroadcasts(DWORD processId)
{
    const std::vector<std::string> names = bus::Endpoints(kPrefix + std::to_string(processId) + "-");
    return std::any_of(names.begin(), names.end(), Listens);
}

bool vivlet::AnyListensForBroadcasts()
{
    const std::vector<std::string> names = bus::Endpoints(kPrefix);
    return std::any_of(names.begin(), names.end(), Listens);
}

long BroadcastSystemMessageA(DWORD flags, LPDWORD recipients, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < WM_USER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    DWORD wanted = recipients ? *recipients : BSM_ALLCOMPONENTS;
    bool applications = wanted == BSM_ALLCOMPONENTS || (wanted & BSM_APPLICATIONS);
    if (recipients)
        *recipients = applications ? BSM_APPLICATIONS : 0;
    if (!applications)
        return 1;
    if (!(flags & BSF_IGNORECURRENTTASK) && !DeliverHere(flags, message, wParam, lParam))
        return 0;
    if (bus::Folder().empty())
        return -1;
    unsigned char request[kRequestSize] = {};
    Put(request, kMagic, 4);
    Put(request + 4, flags, 4);
    Put(request + 8, message, 4);
    Put(request + 16, static_cast<uint64_t>(wParam), 8);
    Put(request + 24, static_cast<uint64_t>(lParam), 8);
    std::vector<std::string> names = bus::Endpoints(kPrefix);
    std::sort(names.begin(), names.end());
    std::string own;
    {
        std::lock_guard lock(receiverMutex);
        if (receiver && receiver->pid == getpid())
            own = receiver->name;
    }
    for (const std::string& name : names) {
        if (name != own && AskProcess(name, request) == 0 && (flags & BSF_QUERY))
            return 0;
    }
    return 1;
}
