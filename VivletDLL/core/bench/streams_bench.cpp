// Decompression through the inflating stream (100-byte pulls from an in-memory stream, 64 KiB
// caller reads) against zlib's one-call uncompress, over the same image-like data.
#include "core/KwInflateStream.h"
#include "core/KwMemoryStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {
constexpr size_t kRawSize = 16u << 20;
constexpr unsigned kCallerRead = 64u << 10;

// 24-bit rows of smooth gradients with a little sensor noise: compresses like photographs.
struct Data {
    std::vector<unsigned char> raw;
    std::vector<unsigned char> packed;

    Data() : raw(kRawSize)
    {
        // The fixed seed gives the same bytes on each run, so timings and the ratio can be
        // compared between runs.
        std::mt19937 random(20240601);
        const size_t width = 1024 * 3;
        for (size_t i = 0; i < kRawSize; ++i) {
            size_t x = (i % width) / 3, y = i / width, channel = i % 3;
            // Byte 3073 is x 0, y 1, channel 1, so its base is 0 + 0 + 40 + 0 = 40. Larger sums
            // wrap when cast to a byte.
            unsigned base = unsigned(x / 4 + y / 8 + channel * 40 + ((x / 64 + y / 64) % 3) * 17);
            raw[i] = static_cast<unsigned char>(base + (random() % 6 == 0 ? random() & 3 : 0));
        }
        // compressBound gives the worst-case size; compress2 then writes the real one into size,
        // and the second resize drops the unused tail.
        uLongf size = compressBound(kRawSize);
        packed.resize(size);
        if (compress2(packed.data(), &size, raw.data(), kRawSize, Z_DEFAULT_COMPRESSION) != Z_OK)
            std::abort();
        packed.resize(size);
    }
};

const Data& TheData()
{
    // Built on the first call and shared by both benchmarks, which fetch it before their timed
    // loops.
    static const Data data;
    return data;
}

size_t InflateStream(const Data& data, std::vector<unsigned char>& out)
{
    KwMemoryStream source(data.packed.data(), data.packed.size());
    KwInflateStream inflater(&source);
    size_t total = 0;
    for (;;) {
        // The caller's buffer is one read longer than the data, so after the last byte there is
        // still room to ask for more and a result of 0 means the end, not a full buffer.
        size_t room = out.size() - total;
        int got = inflater.stRead(out.data() + total, room < kCallerRead ? unsigned(room) : kCallerRead);
        if (got <= 0)
            break;
        total += size_t(got);
    }
    return total;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void BM_Inflate_Stream(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<unsigned char> out(kRawSize + kCallerRead);
    // One untimed pass proves the output right before its speed is measured.
    Check(InflateStream(data, out) == kRawSize && std::memcmp(out.data(), data.raw.data(), kRawSize) == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(InflateStream(data, out));
    // Throughput counts the uncompressed bytes, in both benchmarks.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRawSize));
    state.counters["ratio"] = double(kRawSize) / double(data.packed.size());
}

void BM_Inflate_Zlib(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<unsigned char> out(kRawSize);
    auto run = [&] {
        // uncompress takes the buffer size and returns the length through the same variable, so it
        // is set again for each run.
        uLongf size = kRawSize;
        Check(uncompress(out.data(), &size, data.packed.data(), data.packed.size()) == Z_OK);
        return size;
    };
    Check(run() == kRawSize && std::memcmp(out.data(), data.raw.data(), kRawSize) == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRawSize));
}
}

BENCHMARK(BM_Inflate_Stream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
