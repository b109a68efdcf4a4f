/*
 * Models a sound device as a clock and two counters, blocks handed and blocks finished. Queue
 * raises the first and Complete the second, while Open, Close and Drop reset both. One mutex
 * guards this state, and it is released before the owner is woken.
 */
#include "ManualAudio.h"

#include <cstring>

ManualAudio::ManualAudio()
{
    vivlet::UseAudioBackend(this);
}

ManualAudio::~ManualAudio()
{
    vivlet::UseAudioBackend(nullptr);
}

DWORD ManualAudio::Now()
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool ManualAudio::Open(const vivlet::AudioFormat&)
{
    std::lock_guard lock(m_mutex);
    m_open = true;
    ++m_opens;
    m_handed = m_finished = 0;
    return true;
}

void ManualAudio::Close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_handed = m_finished = 0;
}

void ManualAudio::Queue(const void*, size_t)
{
    std::lock_guard lock(m_mutex);
    ++m_handed;
}

size_t ManualAudio::Finished()
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void ManualAudio::Played(const void* data, size_t bytes)
{
    // The samples are copied, so later reuse of the caller's buffer does not alter the record; an
    // odd last byte is dropped.
    std::vector<int16_t> block(bytes / 2);
    std::memcpy(block.data(), data, block.size() * 2);
    std::lock_guard lock(m_mutex);
    m_played.push_back(std::move(block));
}

void ManualAudio::Drop()
{
    std::lock_guard lock(m_mutex);
    m_handed = m_finished = 0;
}

DWORD ManualAudio::NextFinish()
{
    std::lock_guard lock(m_mutex);
    return m_tells && m_handed > m_finished ? 1 : 0xFFFFFFFFu;
}

size_t ManualAudio::Complete(size_t n)
{
    size_t done;
    bool tells;
    {
        std::lock_guard lock(m_mutex);
        // With 3 handed and 1 finished, Complete(5) finishes 2. Finished thus never passes handed,
        // and the unsigned subtraction cannot wrap.
        done = std::min(n, m_handed - m_finished);
        m_finished += done;
        tells = m_tells;
    }
    // Called outside the lock, since a woken owner may call back into methods that take the same
    // non-recursive mutex.
    if (!tells)
        Wake();
    return done;
}

void ManualAudio::TellFinishTimes()
{
    std::lock_guard lock(m_mutex);
    m_tells = true;
}

void ManualAudio::Advance(DWORD ms)
{
    bool tells;
    {
        std::lock_guard lock(m_mutex);
        m_now += ms;
        tells = m_tells;
    }
    if (!tells)
        Wake();
}

size_t ManualAudio::Queued()
{
    std::lock_guard lock(m_mutex);
    return m_handed - m_finished;
}

bool ManualAudio::IsOpen()
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

int ManualAudio::Opens()
{
    std::lock_guard lock(m_mutex);
    return m_opens;
}

std::vector<std::vector<int16_t>> ManualAudio::PlayedBlocks()
{
    std::lock_guard lock(m_mutex);
    return m_played;
}
