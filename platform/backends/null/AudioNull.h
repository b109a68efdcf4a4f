// The null sound device: plays nothing, but finishes its blocks at the pace a real device would,
// each one after the one before it or, after an underrun, from the moment it is handed over.
#pragma once

#include "backends/AudioBackend.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>

namespace vivlet {

class AudioNull : public AudioBackend {
public:
    const char* Name() const override { return "null"; }
    bool Open(const AudioFormat& format) override;
    void Close() override;
    void Queue(const void* data, size_t bytes) override;
    size_t Finished() override;
    size_t Cut() override;
    void Drop() override;
    DWORD NextFinish() override;

protected:
    using Clock = std::chrono::steady_clock;
    struct Block {
        Clock::time_point start;
        Clock::time_point end;
    };
    // The start time of the oldest finished block not yet reported through Played.
    Clock::time_point TakePlayedStart();

    std::mutex m_mutex;
    AudioFormat m_format;

private:
    void Advance(Clock::time_point now);

    std::deque<Block> m_queued;
    std::deque<Clock::time_point> m_finishedStarts;
    size_t m_finished = 0;
};

// The null device that also writes what it plays into a WAV file: the file's samples are the
// output since the first block, with silence wherever nothing played. The file's sizes are
// rewritten after every block, so the file is whole while it grows.
class AudioWav : public AudioNull {
public:
    explicit AudioWav(std::string path);
    ~AudioWav() override;
    const char* Name() const override { return "wav"; }
    bool Open(const AudioFormat& format) override;
    void Played(const void* data, size_t bytes) override;
    // When the file's first sample played, on the steady clock; the epoch while nothing played.
    // Read once the output has ended.
    Clock::time_point Origin() const { return m_origin; }

private:
    void WriteHeader();

    std::string m_path;
    FILE* m_file = nullptr;
    bool m_started = false;
    Clock::time_point m_origin {};
    uint64_t m_written = 0;
};

} // namespace vivlet
