#include "backends/null/AudioNull.h"

#include "win32/Wait.h"

namespace vivlet {

bool AudioNull::Open(const AudioFormat& format)
{
    std::lock_guard lock(m_mutex);
    m_format = format;
    m_queued.clear();
    m_finishedStarts.clear();
    m_finished = 0;
    return true;
}

void AudioNull::Close()
{
    Drop();
}

void AudioNull::Queue(const void*, size_t bytes)
{
    std::lock_guard lock(m_mutex);
    auto now = Clock::now();
    Advance(now);
    Clock::time_point start = m_queued.empty() ? now : std::max(now, m_queued.back().end);
    auto length = std::chrono::microseconds(static_cast<int64_t>(bytes) * 1000000 / m_format.BytesPerSecond());
    m_queued.push_back({ start, start + length });
}

void AudioNull::Advance(Clock::time_point now)
{
    while (!m_queued.empty() && m_queued.front().end <= now) {
        m_finishedStarts.push_back(m_queued.front().start);
        m_queued.pop_front();
        ++m_finished;
    }
}

size_t AudioNull::Finished()
{
    std::lock_guard lock(m_mutex);
    Advance(Clock::now());
    return m_finished;
}

size_t AudioNull::Cut()
{
    std::lock_guard lock(m_mutex);
    // The first block not yet counted as finished, even one that ended since: the caller has
    // taken every block counted.
    auto now = Clock::now();
    if (m_queued.empty() || m_queued.front().start >= now)
        return 0;
    Block playing = m_queued.front();
    m_queued.pop_front();
    auto played = std::chrono::duration_cast<std::chrono::microseconds>(std::min(now, playing.end) - playing.start).count();
    auto align = static_cast<uint64_t>(m_format.BlockAlign());
    uint64_t bytes = static_cast<uint64_t>(played) * static_cast<uint64_t>(m_format.BytesPerSecond()) / 1000000;
    bytes -= bytes % align;
    // Only a cut that played a frame is handed to Played, which takes its start.
    if (bytes > 0)
        m_finishedStarts.push_back(playing.start);
    return static_cast<size_t>(bytes);
}

void AudioNull::Drop()
{
    std::lock_guard lock(m_mutex);
    m_queued.clear();
    // Nothing that was queued is reported any more: no start of it may wait for a Played.
    m_finishedStarts.clear();
    m_finished = 0;
}

DWORD AudioNull::NextFinish()
{
    std::lock_guard lock(m_mutex);
    if (m_queued.empty())
        return INFINITE;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(m_queued.front().end - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

AudioNull::Clock::time_point AudioNull::TakePlayedStart()
{
    std::lock_guard lock(m_mutex);
    if (m_finishedStarts.empty())
        return Clock::now();
    auto start = m_finishedStarts.front();
    m_finishedStarts.pop_front();
    return start;
}

} // namespace vivlet
