/*
 * Builds WAV files and wave collections in memory as little-endian bytes from samples in 16-bit
 * form; WriteFile then puts a finished buffer on disk. Collection takes its offsets from the
 * buffer's current length, so the order of appending matters.
 */
#include "WaveFiles.h"

#include "LittleEndian.h"

#include <cstdio>
#include <cstring>

namespace WaveFiles {

using LittleEndian::Put16;
using LittleEndian::Put32;

std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, int channels, int rate, int bits)
{
    std::vector<uint8_t> data;
    for (int16_t s : samples) {
        if (bits == 8)
            data.push_back(static_cast<uint8_t>((s >> 8) + 128));
        else
            Put16(data, static_cast<uint16_t>(s));
    }
    std::vector<uint8_t> out = { 'R', 'I', 'F', 'F' };
    // 36 is the 4 bytes of WAVE, the 24 of the format chunk and the 8 that head the data chunk.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(out, static_cast<uint32_t>(channels * bits / 8));
    Put16(out, static_cast<uint32_t>(bits));
    for (char c : std::string("data"))
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // RIFF chunks are padded to an even length, and the pad byte is not counted in the chunk's own
    // size.
    if (data.size() & 1)
        out.push_back(0);
    return out;
}

std::vector<uint8_t> Collection(const std::vector<CollectedWave>& waves)
{
    constexpr size_t kHeader = 204;
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(waves.size()));
    size_t directory = out.size();
    out.resize(out.size() + 64 * waves.size(), 0);
    for (size_t i = 0; i < waves.size(); ++i) {
        const CollectedWave& wave = waves[i];
        uint32_t headerAt = static_cast<uint32_t>(out.size());
        // Fetched anew for each wave and finished with before the next append, which may move the
        // buffer.
        uint8_t* entry = out.data() + directory + 64 * i;
        // At most 51 bytes are copied, so byte 51 stays zero from the resize and ends a long name.
        std::strncpy(reinterpret_cast<char*>(entry), wave.name.c_str(), 51);
        for (int b = 0; b < 4; ++b) {
            entry[52 + b] = static_cast<uint8_t>(headerAt >> (8 * b));
            entry[56 + b] = static_cast<uint8_t>(wave.lengthValue >> (8 * b));
        }
        entry[60] = static_cast<uint8_t>(wave.language);
        // Counts two bytes per sample even for an eightBit wave, which stores one.
        uint32_t total = static_cast<uint32_t>(wave.samples.size() * 2);
        std::vector<uint8_t> header(kHeader, 0);
        auto set32 = [&](size_t at, uint32_t v) {
            for (int b = 0; b < 4; ++b)
                header[at + b] = static_cast<uint8_t>(v >> (8 * b));
        };
        set32(4, total);
        set32(112, total);
        // Offsets count from the start of the collection. With two waves the directory ends at 4 +
        // 128 = 132, so the first header is at 132 and its samples at 336.
        set32(124, headerAt + static_cast<uint32_t>(kHeader));
        header[200] = wave.followsHeader ? 1 : 0;
        header[202] = wave.eightBit ? 1 : 0;
        out.insert(out.end(), header.begin(), header.end());
        for (int16_t s : wave.samples) {
            if (wave.eightBit)
                out.push_back(static_cast<uint8_t>(static_cast<int8_t>(s / 255)));
            else
                Put16(out, static_cast<uint16_t>(s));
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is called first so that the file is closed even after a short write, and its own
    // failure is reported too.
    return std::fclose(f) == 0 && ok;
}

} // namespace WaveFiles
