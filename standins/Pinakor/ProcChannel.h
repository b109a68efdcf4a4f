// One named channel between the processes of this user and VIVLET_HOME, over the runtime
// folder's message bus. The first process to open a name serves it as an endpoint, later ones
// connect to it; a frame sent goes to every connected peer. The bus accepts only peers of the
// same uid.
//
// Frame, one bus message, little-endian: magic "QPD1" (u32 0x31445051), event code (u32),
// length (i32), zero (u32); then `length` data bytes (0 to kMaxData), or for length -1 a 64-bit
// data word. Anything else ends the connection.
//
// A process that connected is a peer from that moment, whenever the channel's thread comes
// round to it: a send reaches it and a count includes it, and it stays a peer until its end was
// read after its last frame. VIVLET_CHANNEL_LAG_MS (a test hook) makes the thread of the channels
// a process opens come round that many milliseconds late, as on a loaded machine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class ProcChannel {
public:
    static constexpr int kMaxData = 672;
    static constexpr uint32_t kMagic = 0x31445051;

    struct Frame {
        uint32_t code = 0;
        bool hasBlock = false;
        std::vector<unsigned char> block;
        int64_t value = 0;
    };
    using Receiver = std::function<void(const Frame&)>;

    // Serves or joins the channel of the name; `receive` runs on the channel's own thread.
    ProcChannel(const std::string& name, Receiver receive);
    ~ProcChannel();
    ProcChannel(const ProcChannel&) = delete;
    ProcChannel& operator=(const ProcChannel&) = delete;

    bool IsOpen() const;
    // False when no peer took it (none connected, or each one failed).
    bool Send(uint32_t code, const void* block, int length, int64_t value);
    // The peers, or those of one process.
    int PeerCount(pid_t process = 0) const;
    // Stops the thread and closes every connection.
    void Close();

    // The bus endpoint of a name.
    static std::string EndpointName(const std::string& name);
    static std::vector<unsigned char> Encode(uint32_t code, const void* block, int length, int64_t value);
    // Takes one frame from the front of the buffer: 1 taken, 0 incomplete, -1 malformed.
    static int Decode(std::vector<unsigned char>& buffer, Frame& frame);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
