// Collection file: i32 count N; N directory entries of 64 bytes (name, NUL-terminated within 52
// bytes; u32 header offset; u32 length value; language byte; 3 unused); then at each header offset
// a 204-byte wave header, of which only five fields count: u32 total length in 16-bit form at 4
// (and again at 112), u32 sample offset at 124, u16 samples-follow-header at 200, u16 8-bit at
// 202. Every other field is runtime state and starts at 0 here. 8-bit samples are stored as
// signed bytes, one per 16-bit sample. Every offset and length is checked against the file.
#include "runtime/WaveCollection.h"

#include "runtime/MemoryWave.h"

#include "core/QXRegistry.h"

#include "win32/AtomicFile.h"
#include "win32/GlobalMemory.h"
#include "win32/PathMapping.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t kEntryBytes = 64;
constexpr size_t kNameBytes = 52;
constexpr size_t kHeaderBytes = 204;
constexpr DWORD kBlockBytes = MemoryWave::kBlockBytes;

struct Entry {
    char name[kNameBytes] {};
    DWORD headerOffset = 0;
    DWORD length = 0;
    char language = 0;
};

struct Header {
    DWORD totalLength = 0;
    DWORD sampleOffset = 0;
    WORD followsHeader = 0;
    WORD eightBit = 0;
};

struct Collection {
    std::shared_ptr<WaveFile> file;
    std::shared_ptr<WaveFile> quick;
    std::vector<Entry> entries;
};

// The directory is replaced as a whole, so the look-ups that read it without the sound mutex
// take a reference of their own.
std::mutex g_directoryMutex;
std::shared_ptr<const std::vector<Entry>> g_directory = std::make_shared<std::vector<Entry>>();

Collection& C()
{
    static auto* collection = new Collection;
    return *collection;
}

std::shared_ptr<const std::vector<Entry>> Directory()
{
    std::lock_guard lock(g_directoryMutex);
    return g_directory;
}

void SetDirectory(std::vector<Entry> entries)
{
    auto shared = std::make_shared<const std::vector<Entry>>(std::move(entries));
    std::lock_guard lock(g_directoryMutex);
    g_directory = std::move(shared);
}

DWORD Le32(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16
        | static_cast<DWORD>(p[3]) << 24;
}

void Put32(unsigned char* p, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The directory of a collection or quick-loader file; false when it does not fit the file or a
// name does not end within its field.
bool ReadDirectory(const WaveFile& file, std::vector<Entry>& entries)
{
    unsigned char count[4];
    if (file.ReadAt(0, count, 4) != 4)
        return false;
    int32_t n = static_cast<int32_t>(Le32(count));
    uint64_t size = file.Size();
    if (n < 0 || 4 + kEntryBytes * static_cast<uint64_t>(n) > size)
        return false;
    std::vector<unsigned char> raw(kEntryBytes * static_cast<size_t>(n));
    if (file.ReadAt(4, raw.data(), raw.size()) != raw.size())
        return false;
    entries.assign(static_cast<size_t>(n), Entry {});
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char* at = raw.data() + kEntryBytes * static_cast<size_t>(i);
        Entry& entry = entries[static_cast<size_t>(i)];
        if (!std::memchr(at, 0, kNameBytes))
            return false;
        for (size_t c = 0; c < kNameBytes && at[c]; ++c)
            entry.name[c] = static_cast<char>(std::toupper(at[c]));
        entry.headerOffset = Le32(at + 52);
        entry.length = Le32(at + 56);
        entry.language = static_cast<char>(at[60]);
    }
    return true;
}

bool ReadHeader(const WaveFile& file, DWORD offset, unsigned char (&raw)[kHeaderBytes], Header& header)
{
    if (file.ReadAt(offset, raw, kHeaderBytes) != kHeaderBytes)
        return false;
    header.totalLength = Le32(raw + 4);
    header.sampleOffset = Le32(raw + 124);
    header.followsHeader = static_cast<WORD>(raw[200] | raw[201] << 8);
    header.eightBit = static_cast<WORD>(raw[202] | raw[203] << 8);
    return true;
}

// Bytes the samples take in the file.
DWORD StoredBytes(const Header& header)
{
    return header.eightBit ? header.totalLength / 2 : header.totalLength;
}

int Lookup(const std::vector<Entry>& entries, const char* name)
{
    if (!name)
        return -1;
    char wanted[256] {};
    for (size_t i = 0; i < sizeof wanted - 1 && name[i]; ++i)
        wanted[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    char language = SoundGetLanguage();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        bool ofLanguage = language ? (entry.language == language || entry.language == 0) : entry.language == 0;
        if (ofLanguage && std::strcmp(entry.name, wanted) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Reads the stored samples at `at`, widened to 16-bit form when they are 8-bit.
bool ReadSamples(const WaveFile& file, DWORD at, const Header& header, char* out)
{
    DWORD stored = StoredBytes(header);
    if (static_cast<uint64_t>(at) + stored > file.Size())
        return false;
    if (!header.eightBit)
        return file.ReadAt(at, out, stored) == stored;
    std::vector<signed char> bytes(stored);
    if (file.ReadAt(at, bytes.data(), stored) != stored)
        return false;
    sound::Widen(bytes.data(), stored, reinterpret_cast<int16_t*>(out));
    return true;
}

// A quick loader belongs to its collection when its directory is the collection's, entry for
// entry but for the header offsets, and each of its headers is the collection's header of that
// entry with the place of the samples right after it in the collection. A damaged quick loader,
// or a stale one written before the collection changed, is left aside.
bool FitsCollection(const WaveFile& quick, const std::vector<Entry>& quickEntries, const WaveFile& collection)
{
    std::vector<Entry> entries;
    if (!ReadDirectory(collection, entries) || entries.size() != quickEntries.size())
        return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& mine = quickEntries[i];
        const Entry& theirs = entries[i];
        if (std::memcmp(mine.name, theirs.name, kNameBytes) != 0 || mine.length != theirs.length
            || mine.language != theirs.language)
            return false;
        unsigned char ours[kHeaderBytes], original[kHeaderBytes];
        Header header;
        if (!ReadHeader(quick, mine.headerOffset, ours, header) || !ReadHeader(collection, theirs.headerOffset, original, header)
            || Le32(ours + 124) != static_cast<uint64_t>(theirs.headerOffset) + kHeaderBytes
            || std::memcmp(ours, original, 124) != 0 || std::memcmp(ours + 128, original + 128, kHeaderBytes - 128) != 0)
            return false;
    }
    return true;
}

// The quick loader of the collection: count, directory, each header with the samples of the
// short waves and of those whose samples follow their header. False when a read or a write fails.
bool WriteQuickLoader(const WaveFile& collection, const std::vector<Entry>& entries, const WaveFile& out)
{
    unsigned char count[4];
    Put32(count, static_cast<DWORD>(entries.size()));
    if (!out.WriteAt(0, count, 4))
        return false;
    uint64_t at = 4 + kEntryBytes * entries.size();
    std::vector<unsigned char> directoryBytes(kEntryBytes * entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        unsigned char raw[kHeaderBytes];
        Header header;
        unsigned char* entryBytes = directoryBytes.data() + kEntryBytes * i;
        if (collection.ReadAt(4 + kEntryBytes * i, entryBytes, kEntryBytes) != kEntryBytes
            || !ReadHeader(collection, entries[i].headerOffset, raw, header) || at > 0xFFFFFFFFu - kHeaderBytes)
            return false;
        DWORD samplesAt = entries[i].headerOffset + static_cast<DWORD>(kHeaderBytes);
        Put32(raw + 124, samplesAt);
        Put32(entryBytes + 52, static_cast<DWORD>(at));
        if (!out.WriteAt(at, raw, kHeaderBytes))
            return false;
        at += kHeaderBytes;
        DWORD total = Le32(raw + 112);
        if (total < kBlockBytes || header.followsHeader) {
            DWORD stored = header.eightBit ? total / 2 : total;
            if (static_cast<uint64_t>(samplesAt) + stored > collection.Size() || at > 0xFFFFFFFFu - stored)
                return false;
            std::vector<char> samples(stored);
            if (collection.ReadAt(samplesAt, samples.data(), stored) != stored || !out.WriteAt(at, samples.data(), stored))
                return false;
            at += stored;
        }
    }
    return out.WriteAt(4, directoryBytes.data(), directoryBytes.size());
}

} // namespace

extern "C" {

int SetWaveCollection(const char* collection, const char* quickLoader)
{
    std::lock_guard lock(sound::Mutex());
    Collection& c = C();
    auto file = WaveFile::Open(collection, false);
    if (!file)
        return 0;
    std::shared_ptr<WaveFile> quick = quickLoader && *quickLoader ? WaveFile::Open(quickLoader, false) : nullptr;
    std::vector<Entry> entries;
    if (!quick || !ReadDirectory(*quick, entries) || !FitsCollection(*quick, entries, *file)) {
        quick.reset();
        if (!ReadDirectory(*file, entries))
            entries.clear();
    }
    c.file = std::move(file);
    c.quick = std::move(quick);
    SetDirectory(std::move(entries));
    return 1;
}

void CloseWaveCollection()
{
    std::lock_guard lock(sound::Mutex());
    sound::StopAll();
    SetDirectory({});
    C().file.reset();
    C().quick.reset();
}

MemoryWave* LoadCollectedWave(const char* name)
{
    std::lock_guard lock(sound::Mutex());
    Collection& c = C();
    auto directory = Directory();
    int index = Lookup(*directory, name);
    if (index < 0 || !c.file)
        return nullptr;
    const std::shared_ptr<WaveFile>& headerFile = c.quick ? c.quick : c.file;
    unsigned char raw[kHeaderBytes];
    Header header;
    if (!ReadHeader(*headerFile, (*directory)[static_cast<size_t>(index)].headerOffset, raw, header))
        return nullptr;
    std::shared_ptr<WaveFile> sampleFile = c.file;
    DWORD sampleOffset = header.sampleOffset;
    if (header.followsHeader) {
        sampleFile = headerFile;
        sampleOffset = (*directory)[static_cast<size_t>(index)].headerOffset + static_cast<DWORD>(kHeaderBytes);
    }
    if (static_cast<uint64_t>(sampleOffset) + StoredBytes(header) > sampleFile->Size())
        return nullptr;
    auto* wave = new MemoryWave;
    DWORD loaded = std::min(kBlockBytes, header.totalLength);
    if (loaded == header.totalLength) {
        wave->samples.assign(loaded + 20, 0);
        if (!ReadSamples(*sampleFile, sampleOffset, header, wave->samples.data())) {
            delete wave;
            return nullptr;
        }
    } else {
        wave->stream = sampleFile;
    }
    wave->totalLength = header.totalLength;
    wave->sampleOffset = sampleOffset;
    wave->followsHeader = header.followsHeader;
    wave->eightBit = header.eightBit;
    wave->header.dwBufferLength = wave->loadedCopy = loaded;
    wave->header.dwFlags = WHDR_DONE;
    wave->duration = loaded / sound::OutputBytesPerSecond() * 1000;
    wave->streamed = loaded;
    wave->SetName(name);
    return wave;
}

DWORD QueryCollectedWaveSize(const char* name)
{
    auto directory = Directory();
    int index = Lookup(*directory, name);
    return index < 0 ? 0 : (*directory)[static_cast<size_t>(index)].length;
}

int GetSoundFile(int n, char* buffer, int length)
{
    auto directory = Directory();
    char language = SoundGetLanguage();
    int seen = 0;
    for (const Entry& entry : *directory) {
        if (language && entry.language != language && entry.language != 0)
            continue;
        if (seen++ != n)
            continue;
        if (buffer && length > 0) {
            size_t copied = std::min(std::strlen(entry.name), static_cast<size_t>(length));
            std::memcpy(buffer, entry.name, copied);
            if (copied < static_cast<size_t>(length))
                buffer[copied] = 0;
        }
        return 1;
    }
    return 0;
}

WORD QueryFilesInCollection()
{
    return static_cast<WORD>(Directory()->size());
}

int QuerySoundName(int index, char* buffer, int length)
{
    auto directory = Directory();
    if (index < 0 || static_cast<size_t>(index) >= directory->size() || !buffer || length <= 0)
        return 0;
    const char* name = (*directory)[static_cast<size_t>(index)].name;
    size_t copied = std::min(std::strlen(name), static_cast<size_t>(length));
    std::memcpy(buffer, name, copied);
    if (copied < static_cast<size_t>(length))
        buffer[copied] = 0;
    return static_cast<int>(copied);
}

HGLOBAL GetCollectedWaveData(const char* name, void* headerOut, int headerLength)
{
    std::lock_guard lock(sound::Mutex());
    Collection& c = C();
    std::vector<Entry> entries;
    if (!c.file || !ReadDirectory(*c.file, entries))
        return nullptr;
    int index = Lookup(entries, name);
    if (index < 0)
        return nullptr;
    unsigned char raw[kHeaderBytes];
    Header header;
    DWORD at = entries[static_cast<size_t>(index)].headerOffset;
    if (!ReadHeader(*c.file, at, raw, header))
        return nullptr;
    DWORD sampleOffset = header.followsHeader ? at + static_cast<DWORD>(kHeaderBytes) : header.sampleOffset;
    DWORD stored = StoredBytes(header);
    if (static_cast<uint64_t>(sampleOffset) + stored > c.file->Size())
        return nullptr;
    HGLOBAL memory = GlobalAlloc(GHND | GMEM_SHARE, static_cast<SIZE_T>(header.totalLength) + 20);
    if (!memory)
        return nullptr;
    if (c.file->ReadAt(sampleOffset, GlobalLock(memory), stored) != stored) {
        GlobalUnlock(memory);
        GlobalFree(memory);
        return nullptr;
    }
    GlobalUnlock(memory);
    if (headerOut && headerLength > 0)
        std::memcpy(headerOut, raw, std::min<size_t>(static_cast<size_t>(headerLength), kHeaderBytes));
    return memory;
}

int SaveQuickLoader(const char* fileName)
{
    std::lock_guard lock(sound::Mutex());
    Collection& c = C();
    std::string target;
    if (!c.file || !fileName || !*fileName || !MapPath(fileName, target))
        return 0;
    // Through a link to its file, as the settings are written.
    target = FinalTarget(target);
    // Writing over the open collection or quick loader would destroy what it reads from.
    if (c.file->IsFile(target) || (c.quick && c.quick->IsFile(target)))
        return 0;
    std::vector<Entry> entries;
    if (!ReadDirectory(*c.file, entries))
        return 0;
    std::string temporary;
    auto out = WaveFile::CreateBeside(target, temporary);
    if (!out)
        return 0;
    // The old quick loader stays until the new one is whole.
    bool ok = WriteQuickLoader(*c.file, entries, *out) && out->Sync();
    out.reset();
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    return 1;
}

void InitSoundGroups(const char* section, QXRegistry* store)
{
    if (!store)
        return;
    int count = 4;
    store->GetInt(section, "SoundGroups", 4, count);
    count = std::clamp(count, 0, 256);
    std::lock_guard lock(sound::Mutex());
    for (int group = 0; group < count; ++group) {
        char key[16];
        std::snprintf(key, sizeof key, "Sound%d", group);
        int volume = 128;
        store->GetInt(section, key, 128, volume);
        SetGroupVolume(volume, group);
    }
}

void UpdateSoundGroups(const char* section, QXRegistry* store)
{
    if (!store)
        return;
    int count = 4;
    store->GetInt(section, "SoundGroups", 4, count);
    count = std::clamp(count, 0, 256);
    for (int group = 0; group < count; ++group) {
        char key[16];
        std::snprintf(key, sizeof key, "Sound%d", group);
        store->SetInt(section, key, GetVolume(static_cast<unsigned>(group)));
    }
}

} // extern "C"
