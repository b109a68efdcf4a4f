/*
 * Plays named sounds for pages and keeps a heap record of each in a process-wide table keyed by
 * page. AddSound stores the record first, then starts the sound and, unless it loops, asks the
 * mixer to report its end to SoundEnded. Whoever removes a record from the table under g_mutex
 * owns it and frees it with its wave, so StopSound, DestroyPageSounds and SoundEnded do not free
 * the same one twice.
 */
#include "pages/PageSounds.h"

#include "pages/Page.h"

#include "runtime/WaveCollection.h"
#include "runtime/WaveMixer.h"

#include "mfc/CString.h"

#include <list>
#include <map>
#include <mutex>
#include <string>

namespace {

struct SoundRecord {
    MemoryWave* wave = nullptr;
    std::string name;
    DWORD handle = 0;
    bool loop = false;
};

struct PageSoundMap {
    std::map<std::string, SoundRecord*> byName;
    std::list<SoundRecord*> replaced;
};

// SoundEnded takes this with the mixer's lock already held, so calling the mixer while holding it
// could deadlock.
std::mutex g_mutex;
std::map<Page*, PageSoundMap>& Maps()
{
    // Never deleted, so no static destructor removes it at exit while a sound can still end.
    static auto* maps = new std::map<Page*, PageSoundMap>;
    return *maps;
}

void Free(SoundRecord* record)
{
    FreeMemoryWave(record->wave);
    delete record;
}

// Takes the record out of the page's map or list; false when someone else took it already.
bool Take(Page* page, SoundRecord* record)
{
    std::lock_guard lock(g_mutex);
    auto found = Maps().find(page);
    if (found == Maps().end())
        return false;
    PageSoundMap& sounds = found->second;
    auto entry = sounds.byName.find(record->name);
    // The name alone does not decide: after two sounds named bell, the entry holds the second, and
    // the first is found in the replaced list.
    if (entry != sounds.byName.end() && entry->second == record) {
        sounds.byName.erase(entry);
        return true;
    }
    for (auto it = sounds.replaced.begin(); it != sounds.replaced.end(); ++it) {
        if (*it == record) {
            sounds.replaced.erase(it);
            return true;
        }
    }
    return false;
}

// On the mixer's thread, with the mixer's lock held: a non-looping sound has ended.
void SoundEnded(uintptr_t page, uintptr_t record)
{
    auto* ended = reinterpret_cast<SoundRecord*>(record);
    if (Take(reinterpret_cast<Page*>(page), ended))
        Free(ended);
}

} // namespace

void Page::AddSound(CString name, short group, int loop)
{
    MemoryWave* wave = LoadCollectedWave(name);
    if (!wave)
        return;
    auto* record = new SoundRecord { wave, static_cast<const char*>(name), 0, loop != 0 };
    {
        // Stored before its sound can end.
        std::lock_guard lock(g_mutex);
        PageSoundMap& sounds = Maps()[this];
        SoundRecord*& entry = sounds.byName[record->name];
        // The older record moves to the list, out of reach of StopSound, which looks only in
        // byName.
        if (entry)
            sounds.replaced.push_back(entry);
        entry = record;
    }
    DWORD handle = loop ? PlayMemoryWaveLoopedInGroup(wave, group) : PlayMemoryWaveInGroup(wave, group);
    {
        std::lock_guard lock(g_mutex);
        record->handle = handle;
    }
    // A zero handle gets no end notification, so the record must go now.
    if (!handle) {
        if (Take(this, record))
            Free(record);
        return;
    }
    // A looping sound has no end to report; its record stays until StopSound or DestroyPageSounds.
    if (!loop)
        SetNotifyCallBack(handle, &SoundEnded, reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(record));
}

void Page::StopSound(CString name)
{
    SoundRecord* record = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto found = Maps().find(this);
        if (found == Maps().end())
            return;
        auto entry = found->second.byName.find(static_cast<const char*>(name));
        if (entry == found->second.byName.end())
            return;
        record = entry->second;
        found->second.byName.erase(entry);
    }
    // Once the notification is gone the record is this caller's alone.
    SetNotifyCallBack(record->handle, nullptr, 0, 0);
    StopPlayingMemoryWave(record->handle, 1);
    Free(record);
}

void DestroyPageSounds(Page* page)
{
    PageSoundMap sounds;
    {
        std::lock_guard lock(g_mutex);
        auto found = Maps().find(page);
        if (found == Maps().end())
            return;
        // Moved out whole, so the mixer calls below run without the lock.
        sounds = std::move(found->second);
        Maps().erase(found);
    }
    std::list<SoundRecord*> records = std::move(sounds.replaced);
    for (auto& [name, record] : sounds.byName)
        records.push_back(record);
    for (SoundRecord* record : records) {
        SetNotifyCallBack(record->handle, nullptr, 0, 0);
        if (record->loop)
            StopPlayingMemoryWave(record->handle, 1);
        Free(record);
    }
}
