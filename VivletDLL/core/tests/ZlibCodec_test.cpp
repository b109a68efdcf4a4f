/*
 * Packs a text with ZlibCodec and unpacks it again, whole, cut short and damaged, using streams
 * that live in memory. Source hands out a string piece by piece, Sink collects what the codec
 * writes, and Packed joins them to produce the input for the inflating checks.
 */
#include "core/KwStreamException.h"
#include "core/ZlibCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// A read near the end returns fewer bytes than asked for, and 0 once everything has been handed
// out.
struct Source : IByteSource {
    explicit Source(std::string d) : data(std::move(d)) {}
    int Read(void* buffer, unsigned count) override
    {
        size_t n = std::min<size_t>(count, data.size() - at);
        std::memcpy(buffer, data.data() + at, n);
        at += n;
        return int(n);
    }
    std::string data;
    size_t at = 0;
};

// Remembers the largest single write, so that the test can check the size of the codec's output
// pieces.
struct Sink : IByteSink {
    int Write(const void* d, unsigned count) override
    {
        largest = std::max(largest, count);
        data.append(static_cast<const char*>(d), count);
        return 0;
    }
    std::string data;
    unsigned largest = 0;
};

// Deflate returns the number of bytes it consumed, not the packed size.
std::string Packed(const std::string& text)
{
    ZlibCodec codec;
    Source in(text);
    Sink out;
    EXPECT_EQ(codec.Deflate(&out, &in, 0), int(text.size()));
    return out.data;
}
}

TEST(ZlibCodec, RoundTripsAndRaisesOnBrokenData)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    const std::string packed = Packed(text);
    ZlibCodec codec;
    {
        Source in(packed);
        Sink out;
        EXPECT_EQ(codec.Inflate(&out, &in, 0), int(text.size()));
        EXPECT_EQ(out.data, text);
        EXPECT_LE(out.largest, 100u);
    }
    {
        Source in(packed);
        Sink out;
        // A nonzero last argument limits the output: ten bytes are the first line of seven and
        // "lin" of the second, while 0 above means the whole text.
        EXPECT_EQ(codec.Inflate(&out, &in, 10), 10);
        EXPECT_EQ(out.data, text.substr(0, 10));
    }
    std::string damaged = packed;
    damaged[damaged.size() / 2] ^= 0x20;
    // Cutting five bytes removes the four-byte checksum and the last byte of compressed data, so
    // the input runs out early; the plain text already fails as a zlib header.
    struct Case { std::string data; int code; } cases[] = {
        {packed.substr(0, packed.size() - 5), Z_BUF_ERROR},
        {damaged, Z_DATA_ERROR},
        {"not zlib at all", Z_DATA_ERROR},
    };
    for (const auto& c : cases) {
        Source in(c.data);
        Sink out;
        try {
            codec.Inflate(&out, &in, 0);
            ADD_FAILURE() << "broken data inflated without complaint";
        } catch (const KwStreamException& e) {
            EXPECT_EQ(e.GetCode(), c.code);
            EXPECT_STREQ(e.GetText(), "Zlib-Fehler");
        }
    }
}
