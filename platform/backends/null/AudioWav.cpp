/*
 * Turns the null device's timing into a WAV recording. Open creates the file once and writes a
 * header with no samples; each Played then takes the block's start time from the base class, turns
 * it into a byte offset from the first block, fills any gap with zero bytes, appends the data and
 * rewrites the header. The running byte count links these steps: it marks the end of the samples
 * and supplies the header's sizes.
 */
#include "backends/null/AudioNull.h"

#include "win32/LogSink.h"

#include <cstring>
#include <vector>

namespace vivlet {

namespace {

void Put32(unsigned char* at, uint32_t value)
{
    // Lowest byte first, as RIFF wants: 44 is stored as 2C 00 00 00.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Put16(unsigned char* at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

constexpr uint64_t kHeaderBytes = 44;
// The sizes of a WAV file are 32-bit.
constexpr uint64_t kMostSamples = 0xFFFFFFFFull - kHeaderBytes;

} // namespace

AudioWav::AudioWav(std::string path) : m_path(std::move(path)) {}

AudioWav::~AudioWav()
{
    if (m_file)
        std::fclose(m_file);
}

bool AudioWav::Open(const AudioFormat& format)
{
    if (!m_file) {
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file) {
            LayerLog(LayerLogLevel::Warning, "audio: cannot write \"%s\"", m_path.c_str());
            return false;
        }
        // Sets m_format, which WriteHeader reads.
        AudioNull::Open(format);
        WriteHeader();
        return true;
    }
    // The file keeps the format it started with.
    if (format.channels != m_format.channels || format.rate != m_format.rate || format.bits != m_format.bits)
        return false;
    // Resets only the block queue; the origin and byte count stay, so later blocks continue the
    // same timeline.
    return AudioNull::Open(format);
}

void AudioWav::WriteHeader()
{
    unsigned char header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, so 1000 sample bytes give
    // 1036.
    Put32(header + 4, static_cast<uint32_t>(36 + m_written));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, static_cast<uint16_t>(m_format.channels));
    Put32(header + 24, static_cast<uint32_t>(m_format.rate));
    Put32(header + 28, static_cast<uint32_t>(m_format.BytesPerSecond()));
    Put16(header + 32, static_cast<uint16_t>(m_format.BlockAlign()));
    Put16(header + 34, static_cast<uint16_t>(m_format.bits));
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, static_cast<uint32_t>(m_written));
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, m_file);
    // Back to the end, or the next block would overwrite the first samples.
    std::fseek(m_file, 0, SEEK_END);
}

void AudioWav::Played(const void* data, size_t bytes)
{
    // Taken even without a file, so that starts stay paired with the blocks reported.
    Clock::time_point start = TakePlayedStart();
    if (!m_file)
        return;
    if (!m_started) {
        m_origin = start;
        m_started = true;
    }
    // A block lands at its time since the output began; an underrun before it is silence.
    auto since = std::chrono::duration_cast<std::chrono::microseconds>(start - m_origin).count();
    uint64_t align = static_cast<uint64_t>(m_format.BlockAlign());
    uint64_t at = since > 0 ? static_cast<uint64_t>(since) * static_cast<uint64_t>(m_format.BytesPerSecond()) / 1000000 : 0;
    // Whole frames only, or the channels would shift: at 176400 bytes a second and 4-byte frames,
    // 10010 microseconds give 1765, cut to 1764.
    at -= at % align;
    if (at + bytes > kMostSamples)
        return;
    if (at > m_written) {
        std::vector<char> silence(static_cast<size_t>(at - m_written));
        std::fwrite(silence.data(), 1, silence.size(), m_file);
        m_written = at;
    }
    std::fwrite(data, 1, bytes, m_file);
    m_written += bytes;
    WriteHeader();
    std::fflush(m_file);
}

} // namespace vivlet
