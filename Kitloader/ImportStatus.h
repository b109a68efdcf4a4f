// What setup learns of the run with EVT_KITLDR_RETURNVALUE: 16 bytes, little-endian:
//   0  1  dbReady: 1 when the gallery database is ready
//   1  3  reserved, zero
//   4  4  failedQxi, 8 4 failedQxd, 12 4 failedQxs: signed counts of failed imports
#pragma once

#include <array>
#include <cstdint>

struct ImportStatus {
    static constexpr int kSize = 16;

    uint8_t dbReady = 0;
    int32_t failedQxi = 0;
    int32_t failedQxd = 0;
    int32_t failedQxs = 0;

    std::array<unsigned char, kSize> Encode() const
    {
        std::array<unsigned char, kSize> out{};
        out[0] = dbReady;
        const int32_t counts[] = {failedQxi, failedQxd, failedQxs};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 4; ++i)
                out[4 + 4 * c + i] = static_cast<unsigned char>(static_cast<uint32_t>(counts[c]) >> (8 * i));
        return out;
    }
    static ImportStatus Decode(const unsigned char* in)
    {
        auto count = [in](int at) {
            return static_cast<int32_t>(in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<uint32_t>(in[at + 3]) << 24);
        };
        ImportStatus status;
        status.dbReady = in[0];
        status.failedQxi = count(4);
        status.failedQxd = count(8);
        status.failedQxs = count(12);
        return status;
    }
};
