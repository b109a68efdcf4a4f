/*
 * Loads and frees waves by counting a name as needed while at least one list of base objects asks
 * for it. Update has the objects call back into RequestWave, files the collected names under their
 * list and lets Keep bring the loaded waves in line. Forget drops a list and does the same.
 * Lookups go through Find, and playing code gets a bare pointer that the server still owns, valid
 * until a later Keep frees it.
 */
#include "runtime/SoundServer.h"

#include "runtime/BaseObject.h"
#include "runtime/WaveCollection.h"

#include "mfc/CList.h"

#include <mutex>

namespace {

// The servers alive: a screen that goes is forgotten by whichever server it asked.
std::mutex g_liveMutex;
std::vector<SoundServer*>& Live()
{
    // Allocated once and not deleted, so servers destroyed during program exit still find the
    // list.
    static auto* live = new std::vector<SoundServer*>;
    return *live;
}

} // namespace

SoundServer::SoundServer(Project* project) : m_project(project)
{
    std::lock_guard lock(g_liveMutex);
    Live().push_back(this);
}

SoundServer::~SoundServer()
{
    {
        std::lock_guard lock(g_liveMutex);
        std::erase(Live(), this);
    }
    for (Entry& entry : m_entries)
        FreeMemoryWave(entry.wave);
}

void SoundServer::Update(CObList* baseObjects)
{
    // A list's names are what its own objects register now; names registered outside an update
    // belong to no list.
    m_requested.clear();
    if (baseObjects)
        for (POSITION pos = baseObjects->GetHeadPosition(); pos;)
            static_cast<BaseObject*>(baseObjects->GetNext(pos))->RegisterSounds(this);
    if (baseObjects) {
        // A list without names gets no entry, so a later Forget of it has no work.
        if (m_requested.empty())
            m_asked.erase(baseObjects);
        else
            m_asked[baseObjects] = std::move(m_requested);
    }
    // A moved-from vector has no specified content, hence the second clear.
    m_requested.clear();
    Keep();
}

void SoundServer::Forget(const CObList* baseObjects)
{
    if (m_asked.erase(baseObjects))
        Keep();
}

void SoundServer::ForgetEverywhere(const CObList* baseObjects)
{
    std::vector<SoundServer*> live;
    {
        std::lock_guard lock(g_liveMutex);
        // Works on a copy so the lock is not held while waves are freed and loaded.
        live = Live();
    }
    for (SoundServer* server : live)
        server->Forget(baseObjects);
}

void SoundServer::Keep()
{
    // All marks are settled before anything is freed. If one list asks for a and b and another for
    // b, forgetting the first frees only a.
    for (Entry& entry : m_entries)
        entry.needed = false;
    for (const auto& [list, names] : m_asked) {
        for (const std::string& name : names) {
            auto found = m_byName.find(name);
            Entry* entry;
            if (found != m_byName.end()) {
                entry = found->second;
            } else {
                DWORD length = QueryCollectedWaveSize(name.c_str());
                // Entries live in a std::list and are not erased, so the pointers in m_byName and
                // m_lastEntry stay valid as it grows.
                entry = &m_entries.emplace_back(Entry { name, false, nullptr, length ? length : 1000 });
                m_byName[name] = entry;
            }
            entry->needed = true;
        }
    }
    for (Entry& entry : m_entries) {
        if (!entry.needed && entry.wave) {
            FreeMemoryWave(entry.wave);
            // The entry remains with its duration; only the wave goes, and null makes a later Keep
            // load it again.
            entry.wave = nullptr;
        } else if (entry.needed && !entry.wave) {
            entry.wave = LoadCollectedWave(entry.name.c_str());
        }
    }
}

void SoundServer::RequestWave(const char* name)
{
    if (name)
        m_requested.emplace_back(name);
}

SoundServer::Entry* SoundServer::Find(const char* name)
{
    if (!name)
        return nullptr;
    // The same name object as last time; its text is compared too, as the object may be gone.
    if (name == m_lastName && m_lastEntry->name == name)
        return m_lastEntry;
    auto found = m_byName.find(name);
    Entry* entry = found == m_byName.end() ? nullptr : found->second;
    if (entry) {
        // Only hits are remembered, so m_lastEntry is set whenever m_lastName is.
        m_lastName = name;
        m_lastEntry = entry;
    }
    return entry;
}

MemoryWave* SoundServer::GetWave(const char* name)
{
    Entry* entry = Find(name);
    return entry ? entry->wave : nullptr;
}

DWORD SoundServer::GetDuration(const char* name)
{
    if (Entry* entry = Find(name))
        return entry->duration;
    // A name without an entry is looked up in the collection on each call and not cached.
    DWORD size = name ? QueryCollectedWaveSize(name) : 0;
    return size ? size : 1000;
}
