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

void AudioNull::Drop()
{
    std::lock_guard lock(m_mutex);
    m_queued.clear();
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
