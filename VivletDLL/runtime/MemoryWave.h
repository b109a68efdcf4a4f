// The mixer's record of a loaded wave, a playing voice or a ring block, and what the mixer and
// the wave collections share. Inside the engine only.
#pragma once

#include "runtime/WaveMixer.h"

#include "win32/WaveOut.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A file that waves stream from. Voices hold it shared, so that closing or replacing the
// collection never leaves a voice reading a closed file. Reads give their position.
class WaveFile {
public:
    // Null when the file cannot be opened.
    static std::shared_ptr<WaveFile> Open(const char* enginePath, bool writable);
    // A new file of its own beside `path` (a native path, no link), to be renamed over it once
    // whole, with the mode of the file it replaces (what the umask leaves of 0666 when there is
    // none); null when none can be made, or when `path` is something other than a regular file
    // or a file the user may not write (a read-only one, for any user).
    static std::shared_ptr<WaveFile> CreateBeside(const std::string& path, std::string& temporary);
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Bytes read, fewer at the end of the file.
    size_t ReadAt(uint64_t at, void* buffer, size_t bytes) const;
    bool WriteAt(uint64_t at, const void* buffer, size_t bytes) const;
    uint64_t Size() const;
    // True when the native path names this very file (same device and inode).
    bool IsFile(const std::string& path) const;
    // Writes the file's data out; false when the system could not.
    bool Sync() const;

private:
    explicit WaveFile(int fd) : m_fd(fd) {}
    int m_fd;
};

struct MemoryWave {
    static constexpr size_t kBlockBytes = 8192;
    static constexpr size_t kNameLength = 56;

    WAVEHDR header {}; // blocks: handed to the device (sample pointer, loaded length, user word, flags)
    MemoryWave* nextBlock = nullptr;
    DWORD blockNumber = 0;
    DWORD timeStamp = 0;
    DWORD voice = 0;
    DWORD position = 0;
    DWORD streaming = 0;
    HWND notifyWindow = nullptr;
    DWORD loop = 0;
    DWORD held = 0; // neither mixed nor ever ending
    UINT notifyMessage = 0;
    WPARAM notifyWParam = 0;
    uintptr_t callbackUser = 0;
    uintptr_t callbackData = 0;
    SoundNotifyCallBack callback = nullptr;
    DWORD endDue = 0; // 0: no end pending
    DWORD loadedCopy = 0;
    DWORD played = 0;
    int32_t group = 0;
    DWORD duration = 0;
    std::shared_ptr<WaveFile> stream; // null: every sample is in memory
    DWORD totalLength = 0; // bytes, in 16-bit form
    DWORD readPosition = 0; // file position of the next stream read
    DWORD streamed = 0; // bytes streamed so far, in 16-bit form
    DWORD sampleOffset = 0; // file position of the samples
    std::vector<char> samples; // the samples, the stream buffer or the block's buffer
    DWORD reserved = 0; // blocks: completions
    DWORD wholeBlocks = 0;
    char name[kNameLength] {};
    DWORD bufferOffset = 0;
    WORD followsHeader = 0;
    WORD eightBit = 0;

    // Where the stream buffer's chunk was read from.
    DWORD chunkStart = 0;
    // The format of a wave read from a wave file; a collected wave has none.
    bool hasFormat = false;
    WAVEFORMATEX format {};

    DWORD LoadedLength() const { return header.dwBufferLength; }
    void SetName(const char* text);
};

namespace sound {

// The sound mutex: one for all of the mixer's and the collections' state.
std::recursive_mutex& Mutex();
// The output's bytes per second; 44100 before output starts.
DWORD OutputBytesPerSecond();
// Fills free blocks now, so that playing sound keeps flowing during a long load.
void KeepFlowing();
// Widens signed 8-bit samples to 16-bit ones, b × 255.
void Widen(const signed char* in, size_t count, int16_t* out);
// Ends every voice, with the end callbacks of those that have one (window messages stay
// unsent), and fades out the queued blocks.
void StopAll();

} // namespace sound
