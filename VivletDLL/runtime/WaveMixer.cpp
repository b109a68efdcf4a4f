// The wave mixer. Everything below is guarded by the sound mutex, except the values read without
// it (volumes, bytes per second, load strategy), which are atomic.
//
// The ring: 22 blocks of 8192 sample bytes, each free (user word 1) or queued at the device
// (user word 0). Voices sit in slots 22-99. A fill mixes every voice into the next free blocks and
// writes them; a voice that starts while blocks are queued is added into the queued blocks two
// after the one playing, so that it sounds at once; a volume change or a stop mixes the queued
// blocks again from the positions saved before each voice went into each block.
#include "runtime/MemoryWave.h"

#include "TraceLogStd.h"

#include "win32/Gdi.h"
#include "win32/Messages.h"
#include "win32/Mmio.h"
#include "win32/Time.h"
#include "win32/Wait.h"
#include "win32/Window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kBlocks = 22;
constexpr int kSlots = 100;
constexpr DWORD kBlockBytes = MemoryWave::kBlockBytes;
constexpr int kBlockSamples = kBlockBytes / 2;
constexpr size_t kConversionBytes = 24580;

constexpr UINT kFillNow = 0x466;
constexpr UINT kStreamRead = 0x46A;
constexpr UINT kStopVoice = 0x46B;
constexpr UINT kWake = 0x46C;

struct Saved {
    bool valid = false;
    DWORD position = 0;
    DWORD bufferOffset = 0;
    DWORD streamed = 0;
    DWORD readPosition = 0;
    DWORD chunkStart = 0;
};

struct Mixer {
    bool initialised = false;
    bool outputStarted = false;
    std::atomic<bool> exiting { false };
    std::atomic<bool> blockFinished { false };
    bool startInProgress = false;
    bool fillInProgress = false;
    bool voiceStopped = false;
    bool ascending = true;

    WAVEFORMATEX format {};
    std::atomic<DWORD> bytesPerSecond { 44100 };
    DWORD msPerBlock = 47;

    std::array<MemoryWave*, kSlots> slots {};
    // Voices dropped together, out of their slots, whose end callbacks have not come yet.
    std::vector<MemoryWave*> ending;
    int highWater = kBlocks;
    MemoryWave* nextFill = nullptr;
    MemoryWave* playing = nullptr;
    DWORD handleCounter = 1;
    std::array<std::array<Saved, kBlocks>, kSlots> saved {};

    int active = 0;
    int streamingVoices = 0;
    int pendingEnds = 0;

    bool deviceVolumeSaved = false;
    DWORD savedDeviceVolume = 0;
    std::vector<char> conversion;

    HWAVEOUT device = nullptr;
    DWORD startTime = 0;
    // The watcher serves while its window is the mixer's window. One that ExitSound took the
    // window from ends on its own: it is joined by the next ExitSound that may wait for it, or,
    // when it ends before, it lets itself go.
    std::thread watcher;
    std::vector<std::thread> retired;
    std::atomic<HWND> window { nullptr };

    HWND mainNotifyWindow = nullptr;
    UINT mainNotifyMessage = 0;
    WPARAM mainNotifyWParam = 0;
};

Mixer& M()
{
    static auto* mixer = new Mixer;
    return *mixer;
}

std::array<std::atomic<unsigned char>, 256>& Volumes()
{
    static auto* volumes = [] {
        auto* v = new std::array<std::atomic<unsigned char>, 256>;
        for (auto& one : *v)
            one.store(128);
        return v;
    }();
    return *volumes;
}

std::atomic<int> g_loadStrategy { 0 };
std::atomic<bool> g_differentWaveRunning { false };

// A thread that is a watcher, or that runs an end callback while it holds the sound mutex, must
// not wait for a watcher: the watcher may be itself, or may wait for the mutex.
thread_local bool t_onWatcher = false;
thread_local int t_notifying = 0;

bool MayWaitForWatchers()
{
    return !t_onWatcher && t_notifying == 0;
}

DWORD Now()
{
    return waveOutTime();
}

int VolumeOf(int32_t group)
{
    unsigned g = static_cast<uint32_t>(group) & 0xFFFF;
    return g > 255 ? 128 : Volumes()[g].load();
}

bool HasBlocks()
{
    return M().slots[0] != nullptr;
}

int CountFree()
{
    int free = 0;
    for (int i = 0; i < kBlocks; ++i)
        free += M().slots[i] && M().slots[i]->header.dwUser == 1;
    return free;
}

int CountQueued()
{
    return HasBlocks() ? kBlocks - CountFree() : 0;
}

void Release(MemoryWave* wave)
{
    delete wave;
}

// --- the device -------------------------------------------------------------------------------

void CALLBACK DeviceDone(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR param, DWORD_PTR)
{
    Mixer& m = M();
    if (message != WOM_DONE || m.exiting.load())
        return;
    std::lock_guard lock(sound::Mutex());
    for (int i = 0; i < kBlocks; ++i) {
        MemoryWave* block = m.slots[i];
        if (!block || reinterpret_cast<DWORD_PTR>(&block->header) != param)
            continue;
        block->header.dwUser = 1;
        block->played = 1;
        m.playing = block->nextBlock;
        m.playing->timeStamp = Now();
        ++block->reserved;
        m.blockFinished.store(true);
        return;
    }
}

bool OpenDevice()
{
    Mixer& m = M();
    if (m.device)
        return true;
    if (waveOutOpen(&m.device, WAVE_MAPPER, &m.format, reinterpret_cast<DWORD_PTR>(&DeviceDone), 0, CALLBACK_FUNCTION)
        != MMSYSERR_NOERROR) {
        m.device = nullptr;
        return false;
    }
    if (HWND window = m.window.load())
        waveOutSetWakeWindow(m.device, window, kWake);
    return true;
}

void CloseDevice()
{
    Mixer& m = M();
    if (!m.device)
        return;
    waveOutReset(m.device);
    for (int i = 0; i < kBlocks; ++i)
        if (MemoryWave* block = m.slots[i])
            waveOutUnprepareHeader(m.device, &block->header, sizeof(WAVEHDR));
    waveOutClose(m.device);
    m.device = nullptr;
}

void RestartDevice()
{
    Mixer& m = M();
    if (m.device) {
        waveOutReset(m.device);
        waveOutRestart(m.device);
    }
}

bool WriteBlock(MemoryWave* block)
{
    Mixer& m = M();
    if (!OpenDevice())
        return false;
    block->header.dwUser = 0;
    block->played = 0;
    waveOutUnprepareHeader(m.device, &block->header, sizeof(WAVEHDR));
    waveOutPrepareHeader(m.device, &block->header, sizeof(WAVEHDR));
    block->duration = Now();
    return waveOutWrite(m.device, &block->header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int16_t* SamplesOf(MemoryWave* block)
{
    return reinterpret_cast<int16_t*>(block->samples.data());
}

void Silence(MemoryWave* block)
{
    std::memset(block->samples.data(), 0, kBlockBytes);
}

// --- voices -----------------------------------------------------------------------------------

// The next chunk of a streaming voice into its stream buffer. A short read gives silence.
void StreamRead(MemoryWave* voice)
{
    if (!voice->stream || voice->streamed >= voice->totalLength)
        return;
    DWORD produce = std::min<DWORD>(kBlockBytes, voice->totalLength - voice->streamed);
    voice->chunkStart = voice->readPosition;
    char* buffer = voice->samples.data();
    size_t read;
    if (!voice->eightBit) {
        read = voice->stream->ReadAt(voice->readPosition, buffer, produce);
        std::memset(buffer + read, 0, produce - read);
    } else {
        std::vector<char>& conversion = M().conversion;
        if (conversion.size() < kConversionBytes)
            conversion.assign(kConversionBytes, 0);
        read = voice->stream->ReadAt(voice->readPosition, conversion.data(), produce / 2);
        std::memset(conversion.data() + read, 0, produce / 2 - read);
        sound::Widen(reinterpret_cast<const signed char*>(conversion.data()), produce / 2,
            reinterpret_cast<int16_t*>(buffer));
    }
    voice->readPosition += static_cast<DWORD>(read);
    voice->streamed += produce;
    voice->bufferOffset = 0;
}

void Restart(MemoryWave* voice)
{
    voice->position = 0;
    if (voice->stream) {
        voice->readPosition = voice->sampleOffset;
        voice->streamed = 0;
        StreamRead(voice);
    }
}

void Save(int slot, const MemoryWave* block, const MemoryWave* voice)
{
    Saved& s = M().saved[slot][block->blockNumber];
    s = { true, voice->position, voice->bufferOffset, voice->streamed, voice->readPosition, voice->chunkStart };
}

// A voice shorter than one 16-bit sample has nothing to mix, looped or not.
bool Mixable(const MemoryWave* voice)
{
    return voice && !voice->held && voice->totalLength >= 2 && voice->position < voice->totalLength
        && !voice->samples.empty();
}

// Mixes the rest of the voice, at most one block, into the block's samples: copied when `copy`,
// else added and clamped.
void MixVoice(MemoryWave* voice, int16_t* out, bool copy, int queued)
{
    Mixer& m = M();
    int volume = VolumeOf(voice->group);
    size_t done = 0;
    // Whether the voice's current pass through its samples took any: a loop whose pass took
    // nothing would go round for ever without filling the block.
    bool passTook = voice->position > 0;
    while (done < kBlockBytes && voice->position < voice->totalLength) {
        const char* source;
        size_t available;
        if (voice->stream) {
            if (voice->streamed <= voice->position)
                StreamRead(voice);
            available = voice->streamed > voice->position ? voice->streamed - voice->position : 0;
            source = voice->samples.data() + voice->bufferOffset;
        } else {
            available = std::min<size_t>(voice->totalLength, voice->samples.size()) - voice->position;
            source = voice->samples.data() + voice->position;
        }
        size_t take = std::min<size_t>(available, kBlockBytes - done) & ~size_t(1);
        if (take == 0) {
            voice->position = voice->totalLength; // nothing more to read: the voice ends here
        } else {
            const int16_t* in = reinterpret_cast<const int16_t*>(source);
            int16_t* to = out + done / 2;
            size_t count = take / 2;
            if (copy) {
                if (volume == 128)
                    std::memcpy(to, in, take);
                else if (volume != 0)
                    for (size_t i = 0; i < count; ++i)
                        to[i] = static_cast<int16_t>((volume * in[i]) >> 7);
            } else {
                for (size_t i = 0; i < count; ++i) {
                    if (in[i] == 0)
                        continue;
                    int add = volume == 128 ? in[i] : (volume * in[i]) >> 7;
                    to[i] = static_cast<int16_t>(std::clamp(to[i] + add, -32768, 32767));
                }
            }
            voice->position += static_cast<DWORD>(take);
            if (voice->stream)
                voice->bufferOffset += static_cast<DWORD>(take);
            done += take;
            passTook = true;
        }
        if (voice->position >= voice->totalLength) {
            if (voice->loop) {
                if (!passTook)
                    break; // sounds no more and never ends: it stays until it is stopped
                Restart(voice);
                passTook = false;
                continue;
            }
            if (!voice->endDue) {
                DWORD due = Now() + static_cast<DWORD>(queued + 1) * m.msPerBlock;
                voice->endDue = due ? due : 1;
                ++m.pendingEnds;
            }
        }
    }
}

// Clears nothing: mixes every voice into the block, alternating the order of the slots. During
// a re-mix only voices that were in the block before go into it again.
void Mix(MemoryWave* block, bool remix)
{
    Mixer& m = M();
    int queued = CountQueued();
    bool ascending = m.ascending;
    m.ascending = !m.ascending;
    bool first = true;
    for (int k = 0; k < m.highWater - kBlocks; ++k) {
        int slot = ascending ? kBlocks + k : m.highWater - 1 - k;
        MemoryWave* voice = m.slots[slot];
        if (!Mixable(voice))
            continue;
        if (remix && !m.saved[slot][block->blockNumber].valid)
            continue;
        Save(slot, block, voice);
        MixVoice(voice, SamplesOf(block), first, queued);
        first = false;
    }
}

// Fills free blocks from the next one to fill, voice by voice, so that each file streams in order.
void FillVoiceByVoice()
{
    Mixer& m = M();
    std::vector<MemoryWave*> taken;
    for (MemoryWave* block = m.nextFill; block->header.dwUser == 1 && taken.size() < kBlocks; block = block->nextBlock) {
        Silence(block);
        taken.push_back(block);
    }
    int queued = CountQueued();
    bool first = true;
    for (int slot = m.highWater - 1; slot >= kBlocks; --slot) {
        MemoryWave* voice = m.slots[slot];
        if (!Mixable(voice))
            continue;
        for (MemoryWave* block : taken) {
            if (voice->position >= voice->totalLength)
                break;
            Save(slot, block, voice);
            MixVoice(voice, SamplesOf(block), first, queued);
        }
        first = false;
    }
    for (MemoryWave* block : taken)
        WriteBlock(block);
    if (!taken.empty())
        m.nextFill = taken.back()->nextBlock;
}

void FillBlocks()
{
    Mixer& m = M();
    int free = CountFree();
    if (free == 0)
        return;
    int queued = kBlocks - free;
    int limit = kBlocks;
    if (g_loadStrategy.load() != 1) {
        if (queued > 7)
            return;
        limit = 8 - queued;
    }
    m.fillInProgress = true;
    if (m.streamingVoices > 1) {
        if (free > 11)
            FillVoiceByVoice();
    } else {
        for (int i = 0; i < limit && m.nextFill->header.dwUser == 1; ++i) {
            Silence(m.nextFill);
            Mix(m.nextFill, false);
            if (!WriteBlock(m.nextFill))
                break;
            m.nextFill = m.nextFill->nextBlock;
        }
    }
    m.fillInProgress = false;
}

// Fills the free blocks. Blocks queued by another thread wake the watcher, which may be waiting
// for nothing but a message because it saw no block queued.
void Fill()
{
    Mixer& m = M();
    if (m.fillInProgress || m.startInProgress || m.active == 0 || !HasBlocks())
        return;
    int queued = CountQueued();
    FillBlocks();
    HWND window = m.window.load();
    if (window && CountQueued() > queued && !t_onWatcher)
        PostMessage(window, kWake, 0, 0);
}

// Mixes the queued blocks again, from the one playing, with every voice set back to where it was
// when it went into the first of them.
void Remix()
{
    Mixer& m = M();
    if (!HasBlocks() || !m.playing || m.playing->header.dwUser == 1 || m.active == 0 || CountQueued() <= 2)
        return;
    for (int slot = kBlocks; slot < m.highWater; ++slot) {
        MemoryWave* voice = m.slots[slot];
        if (!voice)
            continue;
        MemoryWave* block = m.playing;
        do {
            const Saved& s = m.saved[slot][block->blockNumber];
            if (s.valid) {
                if (voice->stream) {
                    // The stream buffer held another chunk then: read that one again.
                    voice->readPosition = s.chunkStart;
                    voice->streamed = s.position - s.bufferOffset;
                    StreamRead(voice);
                    voice->bufferOffset = s.bufferOffset;
                }
                voice->position = s.position;
                break;
            }
            block = block->nextBlock;
        } while (block != m.playing && block->header.dwUser == 0);
    }
    MemoryWave* block = m.playing;
    do {
        Silence(block);
        Mix(block, true);
        block = block->nextBlock;
    } while (block != m.playing && block->header.dwUser == 0);
}

void StartVoice(MemoryWave* voice, int slot)
{
    Mixer& m = M();
    m.startInProgress = true;
    voice->position = 0;
    bool opened = !m.device;
    if (!OpenDevice()) {
        m.startInProgress = false;
        return;
    }
    if (!opened && CountQueued() > 0 && m.playing) {
        for (MemoryWave* block = m.playing->nextBlock->nextBlock; block != m.playing && block->header.dwUser == 0;
             block = block->nextBlock) {
            Save(slot, block, voice);
            MixVoice(voice, SamplesOf(block), false, CountQueued());
        }
    } else {
        RestartDevice();
    }
    m.startInProgress = false;
    if (HWND window = m.window.load())
        PostMessage(window, kWake, 0, 0);
}

bool SameFormat(const MemoryWave* wave)
{
    const WAVEFORMATEX& out = M().format;
    return !wave->hasFormat
        || (wave->format.nChannels == out.nChannels && wave->format.nSamplesPerSec == out.nSamplesPerSec
            && wave->format.wBitsPerSample == out.wBitsPerSample);
}

DWORD Play(MemoryWave* wave, int group, bool loop)
{
    std::lock_guard lock(sound::Mutex());
    Mixer& m = M();
    if (!wave || !m.outputStarted || VolumeOf(group) == 0)
        return 0;
    if (!SameFormat(wave)) {
        static std::once_flag logged;
        std::call_once(logged, [&] { TraceLog(2).Format(-1, "Sound: %s is not in the output's format", wave->name); });
        return 0;
    }
    int slot = kBlocks;
    while (slot < kSlots && m.slots[slot])
        ++slot;
    if (slot == kSlots)
        return 0;
    if (m.active == 0)
        RestartDevice();
    auto* voice = new MemoryWave(*wave);
    if (!voice->samples.empty())
        voice->samples.resize(voice->LoadedLength() + 20);
    voice->voice = m.handleCounter;
    voice->group = group;
    voice->streamed = 0;
    voice->reserved = 0;
    voice->loop = loop;
    voice->endDue = 0;
    voice->wholeBlocks = voice->totalLength / kBlockBytes;
    if (voice->stream) {
        ++m.streamingVoices;
        Fill();
        voice->readPosition = voice->sampleOffset;
        voice->samples.assign(kBlockBytes + 20, 0);
        voice->streaming = 1;
        StreamRead(voice);
    }
    voice->played = 0;
    voice->bufferOffset = 0;
    m.slots[slot] = voice;
    m.highWater = std::max(m.highWater, slot + 1);
    m.saved[slot].fill(Saved {});
    StartVoice(voice, slot);
    ++m.active;
    if (voice->totalLength < 2 && !loop) {
        // Nothing to mix: the voice ends at the watcher's next end check.
        DWORD now = Now();
        voice->position = voice->totalLength;
        voice->endDue = now ? now : 1;
        ++m.pendingEnds;
        if (HWND window = m.window.load())
            PostMessage(window, kWake, 0, 0);
    }
    DWORD handle = m.handleCounter;
    do
        ++m.handleCounter;
    while (m.handleCounter == 0 || m.handleCounter == 0xFFFFFFFFu);
    return handle;
}

void LowerHighWater()
{
    Mixer& m = M();
    int high = kBlocks;
    for (int slot = kBlocks; slot < kSlots; ++slot)
        if (m.slots[slot])
            high = slot + 1;
    m.highWater = high;
}

// Takes the voice out of its slot and out of the counts.
void Remove(int slot)
{
    Mixer& m = M();
    MemoryWave* voice = m.slots[slot];
    m.slots[slot] = nullptr;
    if (voice->endDue)
        --m.pendingEnds;
    if (voice->stream)
        --m.streamingVoices;
    --m.active;
}

void SaveDeviceVolume()
{
    Mixer& m = M();
    if (!m.deviceVolumeSaved && waveOutGetVolume(nullptr, &m.savedDeviceVolume) == MMSYSERR_NOERROR)
        m.deviceVolumeSaved = true;
}

void RestoreDeviceVolume()
{
    Mixer& m = M();
    if (m.deviceVolumeSaved)
        waveOutSetVolume(nullptr, m.savedDeviceVolume);
    m.deviceVolumeSaved = false;
}

// Every voice out of its slot and out of the counts; the voices are the caller's to end.
std::vector<MemoryWave*> TakeAllVoices()
{
    Mixer& m = M();
    std::vector<MemoryWave*> taken;
    for (int slot = kBlocks; slot < kSlots; ++slot) {
        if (m.slots[slot])
            taken.push_back(m.slots[slot]);
        m.slots[slot] = nullptr;
    }
    m.active = 0;
    m.pendingEnds = 0;
    m.highWater = kBlocks;
    m.streamingVoices = 0;
    return taken;
}

// Tells of a voice's end: posts its notify message, if it has a window, and calls its end
// callback, if it has one. Every end, whether the voice played out or was dropped, goes through
// here, as does every end callback that the library calls while it holds the sound mutex.
void Notify(const MemoryWave* voice)
{
    if (voice->notifyWindow)
        PostMessage(voice->notifyWindow, voice->notifyMessage, voice->notifyWParam, 0);
    if (!voice->callback)
        return;
    struct Notifying {
        Notifying() { ++t_notifying; }
        ~Notifying() { --t_notifying; }
    } notifying;
    voice->callback(voice->callbackUser, voice->callbackData);
}

// Ends voices taken out of their slots, in order, each with its notify message and end callback. Until its own
// callback comes, a voice's callback may still be changed or removed (SetNotifyCallBack): an
// earlier callback may remove a later one's, as a page that it ends removes its sound's.
void EndVoices(const std::vector<MemoryWave*>& ended)
{
    std::vector<MemoryWave*>& ending = M().ending;
    ending.insert(ending.end(), ended.begin(), ended.end());
    for (MemoryWave* voice : ended) {
        ending.erase(std::find(ending.begin(), ending.end(), voice));
        Notify(voice);
        Release(voice);
    }
}

// Every voice out, each end callback delivered once the slots are consistent.
void EndAllVoices()
{
    EndVoices(TakeAllVoices());
}

void ReleaseBlocks()
{
    Mixer& m = M();
    for (int i = 0; i < kBlocks; ++i) {
        Release(m.slots[i]);
        m.slots[i] = nullptr;
    }
    m.nextFill = m.playing = nullptr;
}

// Runs the end check on every voice; the milliseconds until the next end is due. Stops when an
// end callback retired the watcher of `window`.
DWORD CheckEnds(HWND window)
{
    Mixer& m = M();
    DWORD wait = INFINITE;
    for (int slot = kBlocks; slot < kSlots; ++slot) {
        std::lock_guard lock(sound::Mutex());
        if (m.window.load() != window)
            return wait;
        if (slot >= m.highWater)
            break;
        MemoryWave* voice = m.slots[slot];
        if (!voice)
            continue;
        if (voice->held || !voice->endDue || voice->position < voice->totalLength || voice->loop)
            continue;
        DWORD now = Now();
        int32_t left = static_cast<int32_t>(voice->endDue - now);
        if (left > 0) {
            wait = std::min<DWORD>(wait, static_cast<DWORD>(left));
            continue;
        }
        // The device stays open: the blocks that hold the voice's last samples may still be
        // queued, and the watcher closes it once every queued block has played.
        Remove(slot);
        Notify(voice);
        Release(voice);
    }
    std::lock_guard lock(sound::Mutex());
    if (m.window.load() != window)
        return wait;
    int highest = kBlocks;
    for (int slot = kBlocks; slot < m.highWater; ++slot)
        if (m.slots[slot])
            highest = slot + 1;
    m.highWater = highest;
    return wait;
}

MemoryWave* FindVoice(DWORD handle)
{
    Mixer& m = M();
    if (!handle)
        return nullptr;
    for (int slot = kBlocks; slot < m.highWater; ++slot)
        if (m.slots[slot] && m.slots[slot]->voice == handle)
            return m.slots[slot];
    return nullptr;
}

// A playing voice, or a dropped one whose end callback is still to come.
MemoryWave* FindVoiceBeforeItsEnd(DWORD handle)
{
    if (MemoryWave* voice = FindVoice(handle))
        return voice;
    for (MemoryWave* voice : M().ending)
        if (handle && voice->voice == handle)
            return voice;
    return nullptr;
}

LRESULT CALLBACK WatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kFillNow: {
        std::lock_guard lock(sound::Mutex());
        Fill();
        return 0;
    }
    case kStreamRead: {
        std::lock_guard lock(sound::Mutex());
        for (int slot = kBlocks; slot < M().highWater; ++slot)
            if (M().slots[slot] == reinterpret_cast<MemoryWave*>(lParam))
                StreamRead(M().slots[slot]);
        return 0;
    }
    case kStopVoice:
        StopPlayingMemoryWave(static_cast<DWORD>(wParam), static_cast<int>(lParam));
        return 0;
    case kWake:
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

void WatcherThread(std::promise<HWND>* ready)
{
    Mixer& m = M();
    // Below normal: the watcher only keeps blocks queued ahead of the device.
    pthread_setname_np(pthread_self(), "SoundWatcher");
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && nice < 19)
        setpriority(PRIO_PROCESS, tid, nice + 1);
    HWND window = CreateWindowEx(WS_EX_TOPMOST, "SoundWatcher", "SoundWatcher", WS_SYSMENU | WS_MINIMIZEBOX, 60, 30,
        200, 600, nullptr, nullptr, nullptr, nullptr);
    t_onWatcher = true;
    ready->set_value(window);
    if (!window)
        return;
    // Asked under the sound mutex: the thread that starts the output holds it until the window
    // is the mixer's.
    auto serving = [&] { return m.window.load() == window; };
    while (IsWindow(window)) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (!IsWindow(window))
            break;
        DWORD wait = INFINITE;
        bool ends;
        {
            std::lock_guard lock(sound::Mutex());
            if (!serving())
                break;
            if (m.device)
                waveOutPoll(m.device);
            m.blockFinished.store(false);
            if (g_loadStrategy.load() != 1)
                Fill();
            // Asked after the fill: the blocks it just queued finish too, and a device that tells
            // its finishing times rather than waking the watcher is asked again only then.
            if (m.device)
                wait = waveOutPoll(m.device);
            ends = m.pendingEnds > 0;
        }
        if (ends)
            wait = std::min(wait, CheckEnds(window));
        {
            std::lock_guard lock(sound::Mutex());
            if (!serving())
                break;
            // Blocks still queued (a fade, a voice's last samples) play out before the device closes.
            if (m.active == 0 && CountQueued() == 0) {
                CloseDevice();
                m.pendingEnds = 0;
                wait = INFINITE;
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
    if (IsWindow(window))
        DestroyWindow(window);
    // A retired watcher that no ExitSound took to wait for lets itself go: nothing may be left
    // to join it, as when the host's last call ended the sound system from an end callback.
    std::lock_guard lock(sound::Mutex());
    auto self = std::find_if(m.retired.begin(), m.retired.end(),
        [](const std::thread& watcher) { return watcher.get_id() == std::this_thread::get_id(); });
    if (self != m.retired.end()) {
        self->detach();
        m.retired.erase(self);
    }
}

// Reads the format, and the samples when asked, of a RIFF WAVE file of 8- or 16-bit PCM.
bool ReadWaveFile(const char* file, WAVEFORMATEX& format, std::vector<char>* samples)
{
    HMMIO mmio = mmioOpen(file, nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!mmio)
        return false;
    bool ok = false;
    MMCKINFO riff {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    MMCKINFO chunk {};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    unsigned char raw[16] {};
    if (mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF) == 0 && mmioDescend(mmio, &chunk, &riff, MMIO_FINDCHUNK) == 0
        && chunk.cksize >= 16 && mmioRead(mmio, reinterpret_cast<HPSTR>(raw), 16) == 16) {
        auto u16 = [&](int at) { return static_cast<WORD>(raw[at] | raw[at + 1] << 8); };
        auto u32 = [&](int at) { return static_cast<DWORD>(u16(at) | static_cast<DWORD>(u16(at + 2)) << 16); };
        format = { u16(0), u16(2), u32(4), u32(8), u16(12), u16(14), 0 };
        mmioAscend(mmio, &chunk, 0);
        MMCKINFO data {};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        ok = format.wFormatTag == WAVE_FORMAT_PCM && mmioDescend(mmio, &data, &riff, MMIO_FINDCHUNK) == 0
            && data.cksize > 0;
        if (ok && samples) {
            samples->assign(data.cksize, 0);
            for (DWORD at = 0; ok && at < data.cksize; at += kBlockBytes) {
                LONG piece = static_cast<LONG>(std::min<DWORD>(kBlockBytes, data.cksize - at));
                ok = mmioRead(mmio, samples->data() + at, piece) == piece;
                sound::KeepFlowing();
            }
        }
    }
    mmioClose(mmio, 0);
    return ok;
}

} // namespace

namespace sound {

std::recursive_mutex& Mutex()
{
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

DWORD OutputBytesPerSecond()
{
    return M().bytesPerSecond.load();
}

void KeepFlowing()
{
    std::lock_guard lock(Mutex());
    Fill();
}

void Widen(const signed char* in, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(in[i] * 255);
}

void StopAll()
{
    std::lock_guard lock(Mutex());
    Mixer& m = M();
    EndAllVoices();
    int queued = CountQueued();
    if (queued == 0 || !m.playing)
        return;
    // Fade the queued blocks out from the one playing.
    int step = kBlockSamples * queued / 128 + 1;
    int gain = 128;
    int counted = 0;
    MemoryWave* block = m.playing;
    for (int b = 0; b < queued; ++b, block = block->nextBlock) {
        int16_t* samples = SamplesOf(block);
        for (int i = 0; i < kBlockSamples; ++i) {
            samples[i] = static_cast<int16_t>(samples[i] * gain / 128);
            if (++counted == step) {
                counted = 0;
                gain = std::max(gain - 1, 0);
            }
        }
    }
}

} // namespace sound

extern "C" {

int InitSound(DWORD)
{
    std::lock_guard lock(sound::Mutex());
    for (auto& volume : Volumes())
        volume.store(128);
    WNDCLASS wc {};
    if (!GetClassInfo(nullptr, "SoundWatcher", &wc)) {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &WatcherProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "SoundWatcher";
        RegisterClass(&wc);
    }
    M().initialised = true;
    return 1;
}

// Called on the watcher (from an end callback) or while an end callback runs under the sound
// mutex, it does not wait for the watcher: the watcher ends its loop once it runs again.
int ExitSound()
{
    Mixer& m = M();
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(sound::Mutex());
        m.exiting.store(true);
        RestoreDeviceVolume();
        std::vector<MemoryWave*> voices = TakeAllVoices();
        CloseDevice();
        m.outputStarted = false;
        if (HWND window = m.window.exchange(nullptr))
            PostMessage(window, WM_CLOSE, 0, 0);
        if (m.watcher.joinable())
            m.retired.push_back(std::move(m.watcher));
        ReleaseBlocks();
        m.exiting.store(false);
        // Last, with the library down: a callback that starts it again starts it afresh.
        EndVoices(voices);
        if (MayWaitForWatchers())
            ended.swap(m.retired);
    }
    for (std::thread& watcher : ended)
        watcher.join();
    return 1;
}

int PlayWave(const char* file)
{
    std::lock_guard lock(sound::Mutex());
    Mixer& m = M();
    WAVEFORMATEX format {};
    if (!m.initialised || !file || !ReadWaveFile(file, format, nullptr) || format.wBitsPerSample != 16
        || waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
        return 0;
    // The pace of the output is what the device plays: samples per second times the bytes of a
    // frame. The header's own average is only told; a wrong one once moved every end.
    DWORD bytesPerSecond = format.nSamplesPerSec * format.nChannels * (format.wBitsPerSample / 8);
    if (format.nAvgBytesPerSec != bytesPerSecond) {
        static std::once_flag logged;
        std::call_once(logged, [&] {
            TraceLog(2).Format(-1, "Sound: %s gives %lu bytes per second, its samples play %lu", file,
                static_cast<unsigned long>(format.nAvgBytesPerSec), static_cast<unsigned long>(bytesPerSecond));
        });
        format.nAvgBytesPerSec = bytesPerSecond;
    }
    format.nBlockAlign = static_cast<WORD>(format.nChannels * (format.wBitsPerSample / 8));
    CloseDevice();
    m.format = format;
    m.bytesPerSecond.store(bytesPerSecond);
    // Rounded up, so that an end is never foreseen before its block has played.
    m.msPerBlock = (kBlockBytes * 1000 + bytesPerSecond - 1) / bytesPerSecond;
    m.conversion.assign(kConversionBytes, 0);
    // The voices of the old output end once the new output is set up (or has failed): their
    // waiters move on, and a sound that an end callback starts goes to the new output instead
    // of a slot that the new output's counts know nothing of.
    struct Ended {
        std::vector<MemoryWave*> voices;
        ~Ended() { EndVoices(voices); }
    } ended { TakeAllVoices() };
    ReleaseBlocks();
    for (int i = 0; i < kBlocks; ++i) {
        auto* block = new MemoryWave;
        block->samples.assign(kBlockBytes + 32, 0);
        std::memcpy(block->samples.data() + kBlockBytes, "RQBLCK", 6);
        block->header.lpData = block->samples.data();
        block->header.dwBufferLength = kBlockBytes;
        block->header.dwFlags = WHDR_DONE;
        block->header.dwUser = 1;
        block->blockNumber = static_cast<DWORD>(i);
        block->played = 1;
        block->timeStamp = static_cast<DWORD>(i) * kBlockBytes;
        char name[16];
        std::snprintf(name, sizeof name, "Main %d", i);
        block->SetName(name);
        m.slots[i] = block;
    }
    for (int i = 0; i < kBlocks; ++i)
        m.slots[i]->nextBlock = m.slots[(i + 1) % kBlocks];
    m.nextFill = m.slots[0];
    m.playing = nullptr;
    if (!m.watcher.joinable()) {
        std::promise<HWND> ready;
        std::future<HWND> window = ready.get_future();
        m.watcher = std::thread(WatcherThread, &ready);
        m.window.store(window.get());
        if (!m.window.load()) {
            m.watcher.join();
            return 0;
        }
    }
    if (!OpenDevice())
        return 0;
    m.playing = m.slots[kBlocks - 1];
    m.startTime = Now();
    Volumes()[10].store(60);
    MemoryWave* first = m.slots[0];
    Silence(first);
    if (!WriteBlock(first))
        return 0;
    // The moment the output's first block starts: where a recording of the output begins.
    TraceLog(9).Format(-1, "Sound: output started, %lu bytes per second", static_cast<unsigned long>(format.nAvgBytesPerSec));
    m.nextFill = first->nextBlock;
    m.highWater = kBlocks;
    m.active = m.streamingVoices = m.pendingEnds = 0;
    m.ascending = true;
    m.outputStarted = true;
    return 1;
}

int PlayDifferentWave(const char* file)
{
    if (g_differentWaveRunning.exchange(true))
        return 0;
    ExitSound();
    int result = PlayWave(file);
    g_differentWaveRunning.store(false);
    return result;
}

MemoryWave* LoadWave(const char* file)
{
    WAVEFORMATEX format {};
    std::vector<char> samples;
    if (!file || !ReadWaveFile(file, format, &samples) || format.wBitsPerSample != 16)
        return nullptr;
    size_t length = samples.size() & ~size_t(1);
    auto* in = reinterpret_cast<int16_t*>(samples.data());
    for (size_t i = 0; i < length / 2; ++i)
        in[i] = static_cast<int16_t>(in[i] >> 2);
    auto* wave = new MemoryWave;
    wave->samples = std::move(samples);
    wave->header.dwBufferLength = static_cast<DWORD>(length);
    wave->header.dwFlags = WHDR_DONE;
    wave->loadedCopy = wave->totalLength = static_cast<DWORD>(length);
    wave->wholeBlocks = wave->totalLength / kBlockBytes;
    wave->duration = wave->wholeBlocks * 1000;
    wave->hasFormat = true;
    wave->format = format;
    const char* base = std::strrchr(file, '\\');
    const char* slash = std::strrchr(file, '/');
    base = std::max(base ? base + 1 : file, slash ? slash + 1 : file);
    wave->SetName(base);
    sound::KeepFlowing();
    return wave;
}

DWORD PlayMemoryWave(MemoryWave* wave)
{
    return Play(wave, 0, false);
}

DWORD PlayMemoryWaveLooped(MemoryWave* wave)
{
    return Play(wave, 0, true);
}

DWORD PlayMemoryWaveInGroup(MemoryWave* wave, int group)
{
    return Play(wave, group, false);
}

DWORD PlayMemoryWaveLoopedInGroup(MemoryWave* wave, int group)
{
    return Play(wave, group, true);
}

int StopPlayingMemoryWave(DWORD handle, int remix)
{
    std::lock_guard lock(sound::Mutex());
    Mixer& m = M();
    if (!handle)
        return 0;
    for (int slot = kBlocks; slot < m.highWater; ++slot) {
        MemoryWave* voice = m.slots[slot];
        if (!voice || voice->voice != handle)
            continue;
        bool finished = voice->position >= voice->totalLength;
        Remove(slot);
        if (remix && !finished)
            Remix();
        // Where a recording of the output loses the voice: stopped at once, it sounds in no block
        // after the two that may stay queued.
        TraceLog(9).Format(-1, remix ? "Sound: %s stopped at once" : "Sound: %s stopped", voice->name);
        Release(voice);
        m.voiceStopped = true;
    }
    LowerHighWater();
    if (m.active == 0)
        CloseDevice();
    return 0;
}

int FreeMemoryWave(MemoryWave* wave)
{
    if (!wave)
        return 0;
    std::lock_guard lock(sound::Mutex());
    Release(wave);
    return 1;
}

void StopAllSounds()
{
    sound::StopAll();
}

void StopPlayingMainWave()
{
    std::lock_guard lock(sound::Mutex());
    Mixer& m = M();
    SaveDeviceVolume();
    Volumes()[0].store(1);
    Remix();
    EndAllVoices();
    if (m.nextFill)
        Silence(m.nextFill);
}

void SetMainPeak(int volume)
{
    std::lock_guard lock(sound::Mutex());
    SaveDeviceVolume();
    SetGroupVolume(volume, 0);
}

void SetGroupVolume(int volume, int group)
{
    if (group < 0 || group > 255)
        return;
    std::lock_guard lock(sound::Mutex());
    Volumes()[group].store(static_cast<unsigned char>(volume > 120 ? 128 : std::max(volume, 0)));
    Remix();
}

void SetNotifyWindow(DWORD handle, HWND window, UINT message, WPARAM wParam)
{
    std::lock_guard lock(sound::Mutex());
    if (MemoryWave* voice = FindVoiceBeforeItsEnd(handle)) {
        voice->notifyWindow = window;
        voice->notifyMessage = message;
        voice->notifyWParam = wParam;
        return;
    }
    PostMessage(window, message, wParam, 0);
}

void SetNotifyCallBack(DWORD handle, SoundNotifyCallBack callback, uintptr_t user, uintptr_t data)
{
    std::unique_lock lock(sound::Mutex());
    if (MemoryWave* voice = FindVoiceBeforeItsEnd(handle)) {
        voice->callback = callback;
        voice->callbackUser = user;
        voice->callbackData = data;
        return;
    }
    lock.unlock();
    if (callback)
        callback(user, data);
}

void SetMainWaveNotifyWindow(HWND window, UINT message, WPARAM wParam)
{
    std::lock_guard lock(sound::Mutex());
    M().mainNotifyWindow = window;
    M().mainNotifyMessage = message;
    M().mainNotifyWParam = wParam;
}

int DispatchSoundMessages()
{
    Mixer& m = M();
    if (g_loadStrategy.load() != 1)
        return 0;
    std::lock_guard lock(sound::Mutex());
    if (!m.initialised || m.active == 0 || !HasBlocks())
        return 0;
    if (m.device)
        waveOutPoll(m.device);
    if (CountFree() < 19)
        return 0;
    Fill();
    return 1;
}

DWORD BytesPerSecond()
{
    return M().bytesPerSecond.load();
}

int AddWave(void*)
{
    return 1;
}

void SetReadingCallback(void*, void*, void*) {}

void DebugStr(const char* text)
{
    // Formatted as it always was, and shown nowhere.
    char line[256];
    std::snprintf(line, sizeof line, "Sound: %s          \n", text ? text : "");
}

void SetLoadStrategy(int strategy)
{
    g_loadStrategy.store(strategy);
    if (strategy == 1) {
        std::lock_guard lock(sound::Mutex());
        Fill();
    } else if (HWND window = M().window.load()) {
        // The watcher left filling to the loading thread: it takes over again at once.
        PostMessage(window, kWake, 0, 0);
    }
}

int ResetSound()
{
    std::lock_guard lock(sound::Mutex());
    if (!M().voiceStopped)
        return 0;
    Remix();
    return 1;
}

int GetVolume(unsigned int group)
{
    return group > 255 ? 128 : Volumes()[group].load();
}

} // extern "C"

int GetLoadStrategy()
{
    return g_loadStrategy.load();
}
