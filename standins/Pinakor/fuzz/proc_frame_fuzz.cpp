// Frames as another process may send them: each is taken whole, waited for, or refused.
#include "../ProcChannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> buffer(data, data + size);
    ProcChannel::Frame frame;
    int taken;
    while ((taken = ProcChannel::Decode(buffer, frame)) == 1)
        if (frame.block.size() > ProcChannel::kMaxData)
            std::abort();
    return 0;
}
