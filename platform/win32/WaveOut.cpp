/*
 * Plays PCM blocks through an audio backend and returns them to their owner in the order written.
 * waveOutWrite queues a prepared block and Feed passes on as many as the backend takes ahead;
 * waveOutPoll and waveOutReset take finished blocks out, mark them done and then report them
 * through the open callback. The open device is one global under g_openMutex, while its queue and
 * counters are under the device's own mutex. Where both are held, g_openMutex is taken first.
 */
#include "win32/WaveOut.h"

#include "backends/AudioBackend.h"
#include "win32/LogSink.h"
#include "win32/Messages.h"
#include "win32/Wait.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct HWAVEOUT__ {
    vivlet::AudioBackend* backend = nullptr;
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    std::mutex mutex;
    std::deque<LPWAVEHDR> queue; // written, not yet returned; the first `handed` are with the backend
    // Index of the first block the backend has not had yet, so it must not exceed queue.size():
    // Feed raises it, TakeFinished lowers it with each block popped, and a reset zeroes it with
    // the queue.
    size_t handed = 0;
    size_t returned = 0; // finished blocks returned since the backend opened or dropped its blocks
    // Shared with the backend's wake function, which may still run while the device closes.
    struct WakeTarget {
        std::atomic<HWND> window { nullptr };
        std::atomic<UINT> message { 0 };
    };
    std::shared_ptr<WakeTarget> wake = std::make_shared<WakeTarget>();
};

namespace {

std::mutex g_openMutex;
HWAVEOUT g_open = nullptr;
std::atomic<DWORD> g_volume { 0xFFFFFFFFu };

// The handle is compared, not dereferenced, so the handle of a closed and deleted device can still
// be tested here.
bool Valid(HWAVEOUT device)
{
    std::lock_guard lock(g_openMutex);
    return device && device == g_open;
}

// Both ends of the rate range pass: 1000 and 192000 are accepted, 999 is not. A null format is
// refused, which lets waveOutOpen read the fields afterwards without another test.
bool Playable(const WAVEFORMATEX* format)
{
    return format && format->wFormatTag == WAVE_FORMAT_PCM && (format->wBitsPerSample == 8 || format->wBitsPerSample == 16)
        && (format->nChannels == 1 || format->nChannels == 2) && format->nSamplesPerSec >= 1000
        && format->nSamplesPerSec <= 192000;
}

void Notify(HWAVEOUT device, UINT message, DWORD_PTR param)
{
    if (device->callback)
        device->callback(device, message, device->instance, param, 0);
}

// Hands the backend as many waiting blocks as it takes ahead.
void Feed(HWAVEOUT device)
{
    // The caller holds device->mutex. With Ahead() at 3, five blocks queued and one handed, blocks
    // 1 and 2 go out and handed ends at 3.
    size_t ahead = device->backend->Ahead();
    while (device->handed < device->queue.size() && device->handed < ahead) {
        LPWAVEHDR header = device->queue[device->handed++];
        device->backend->Queue(header->lpData, header->dwBufferLength);
    }
}

} // namespace

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
    DWORD_PTR instance, DWORD flags)
{
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_NODRIVER;
    if (!Playable(format))
        return WAVERR_BADFORMAT;
    // Comes after the format test and before the test of `out`: a query learns whether the format
    // would be accepted, and may pass no place for a handle.
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!out)
        return MMSYSERR_INVALPARAM;
    // Held until the return, so that two threads opening at once cannot both find g_open empty.
    std::lock_guard lock(g_openMutex);
    if (g_open)
        return MMSYSERR_ALLOCATED;
    vivlet::AudioFormat wanted { format->nChannels, static_cast<int>(format->nSamplesPerSec), format->wBitsPerSample };
    vivlet::AudioBackend* backend = &vivlet::Audio();
    if (backend != &vivlet::FallbackAudio() && (backend->Unavailable() || !backend->Open(wanted))) {
        // Asked once: a device that is not there is not looked for again at every voice.
        if (!backend->Unavailable()) {
            backend->MarkUnavailable();
            LayerLog(LayerLogLevel::Warning, "audio: no %s sound device, playing to null", backend->Name());
        }
        backend = &vivlet::FallbackAudio();
        if (!backend->Open(wanted))
            return MMSYSERR_NODRIVER;
    }
    auto* device = new HWAVEOUT__;
    device->backend = backend;
    // CALLBACK_FUNCTION consists of two bits. Comparing with the whole value keeps a flag that has
    // just one of them from turning `callback` into a function pointer.
    if ((flags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION)
        device->callback = reinterpret_cast<LPWAVECALLBACK>(callback);
    device->instance = instance;
    // Captures a share of the WakeTarget and not the device, whose memory waveOutClose frees.
    // Until a window is set, the wake posts nothing.
    backend->SetWake([wake = device->wake] {
        if (HWND window = wake->window.load())
            PostMessage(window, wake->message.load(), 0, 0);
    });
    g_open = device;
    *out = device;
    Notify(device, WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    {
        std::lock_guard lock(g_openMutex);
        if (!device || device != g_open)
            return MMSYSERR_INVALHANDLE;
        std::lock_guard deviceLock(device->mutex);
        if (!device->queue.empty())
            return WAVERR_STILLPLAYING;
        device->backend->SetWake(nullptr);
        device->backend->Close();
        g_open = nullptr;
    }
    // Both locks ended with the block above. The callback therefore runs unlocked, and delete does
    // not destroy a mutex that is still held. g_open is already null, so the handle is refused
    // from here on.
    Notify(device, WOM_CLOSE, 0);
    delete device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (!Valid(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (!Valid(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    // The queue holds a pointer to this header, so its owner must not release it before it has
    // come back.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (!Valid(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    // The same header queued twice would be returned twice, and the first return would mark it
    // done while it still waits.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    std::lock_guard lock(device->mutex);
    // Swaps the done bit for the queued bit and keeps the rest: a block used before goes from 0x03
    // to 0x12. The queue stores the pointer only, so header and data must stay alive until the
    // block is returned.
    header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
    device->queue.push_back(header);
    Feed(device);
    return MMSYSERR_NOERROR;
}

namespace {

// Takes the finished blocks out of the queue, marked done, in order.
void TakeFinished(HWAVEOUT device, std::vector<LPWAVEHDR>& done)
{
    // A running count, compared with our own: with 5 finished and 3 returned, two blocks leave the
    // queue. The test of `handed` stops the loop before blocks the backend was not given.
    size_t finished = device->backend->Finished();
    while (device->returned < finished && device->handed > 0) {
        LPWAVEHDR header = device->queue.front();
        device->backend->Played(header->lpData, header->dwBufferLength);
        header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
        device->queue.pop_front();
        --device->handed;
        ++device->returned;
        done.push_back(header);
    }
}

} // namespace

DWORD waveOutPoll(HWAVEOUT device)
{
    if (!Valid(device))
        return INFINITE;
    std::vector<LPWAVEHDR> done;
    DWORD next;
    {
        std::lock_guard lock(device->mutex);
        // Finished blocks leave first, which lowers `handed` and makes room for Feed. The wait is
        // asked for last, so that it takes the newly handed blocks into account.
        TakeFinished(device, done);
        Feed(device);
        next = device->queue.empty() ? INFINITE : device->backend->NextFinish();
    }
    // Reported after the lock is released, because a callback may call waveOutWrite, which takes
    // the same non-recursive mutex.
    for (LPWAVEHDR header : done)
        Notify(device, WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    return next;
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    if (!Valid(device))
        return MMSYSERR_INVALHANDLE;
    std::vector<LPWAVEHDR> done;
    {
        std::lock_guard lock(device->mutex);
        // Removes the blocks that finished on their own, so that the front of the queue is the one
        // Cut() speaks of.
        TakeFinished(device, done);
        // The block that sounds now has played up to here: a recording keeps that much of it.
        if (device->handed > 0)
            if (size_t played = device->backend->Cut()) {
                LPWAVEHDR header = device->queue.front();
                device->backend->Played(header->lpData, std::min<size_t>(played, header->dwBufferLength));
            }
        device->backend->Drop();
        // Counts afresh after Drop. A value left at 7 would make TakeFinished pass over the next
        // seven finished blocks.
        device->returned = 0;
        device->handed = 0;
        for (LPWAVEHDR header : device->queue) {
            header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
            done.push_back(header);
        }
        device->queue.clear();
    }
    for (LPWAVEHDR header : done)
        Notify(device, WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device)
{
    // Output is never paused here, so there is nothing to resume.
    return Valid(device) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume)
{
    if (device && !Valid(device))
        return MMSYSERR_INVALHANDLE;
    if (!volume)
        return MMSYSERR_INVALPARAM;
    *volume = g_volume.load();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume)
{
    if (device && !Valid(device))
        return MMSYSERR_INVALHANDLE;
    g_volume.store(volume);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetWakeWindow(HWAVEOUT device, HWND window, UINT message)
{
    if (!Valid(device))
        return MMSYSERR_INVALHANDLE;
    // The message is stored before the window because the wake reads them the other way round:
    // whoever sees the new window also sees its message. A null window stops the posting.
    device->wake->message.store(message);
    device->wake->window.store(window);
    return MMSYSERR_NOERROR;
}

DWORD waveOutTime()
{
    return vivlet::Audio().Now();
}
