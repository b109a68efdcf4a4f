// A sound device for exact tests: nothing finishes until the test says so, the clock moves only
// when the test moves it, and every finished block is recorded as it was when it finished.
#pragma once

#include "backends/AudioBackend.h"

#include <cstdint>
#include <mutex>
#include <vector>

class ManualAudio : public vivlet::AudioBackend {
public:
    ManualAudio();
    ~ManualAudio() override;

    const char* Name() const override { return "manual"; }
    DWORD Now() override;
    bool Open(const vivlet::AudioFormat& format) override;
    void Close() override;
    void Queue(const void* data, size_t bytes) override;
    size_t Finished() override;
    void Played(const void* data, size_t bytes) override;
    void Drop() override;
    DWORD NextFinish() override;

    // Finishes up to n of the handed blocks and wakes the owner; returns how many it finished.
    size_t Complete(size_t n);
    // From now on the device behaves like those that play at their own pace: finishing and the
    // clock wake nobody, and while a block is handed the next one finishes in 1 ms.
    void TellFinishTimes();
    void Advance(DWORD ms);
    // Handed and not finished.
    size_t Queued();
    bool IsOpen();
    int Opens();
    // The finished blocks so far, as 16-bit samples.
    std::vector<std::vector<int16_t>> PlayedBlocks();

private:
    std::mutex m_mutex;
    DWORD m_now = 1000;
    bool m_open = false;
    bool m_tells = false;
    int m_opens = 0;
    size_t m_handed = 0;
    size_t m_finished = 0;
    std::vector<std::vector<int16_t>> m_played;
};
