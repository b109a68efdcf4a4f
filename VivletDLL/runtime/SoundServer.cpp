#include "runtime/SoundServer.h"

#include "runtime/BaseObject.h"
#include "runtime/WaveCollection.h"

#include "mfc/CList.h"

SoundServer::SoundServer(Project* project) : m_project(project) {}

SoundServer::~SoundServer()
{
    for (Entry& entry : m_entries)
        FreeMemoryWave(entry.wave);
}

void SoundServer::Update(CObList* baseObjects)
{
    if (baseObjects)
        for (POSITION pos = baseObjects->GetHeadPosition(); pos;)
            static_cast<BaseObject*>(baseObjects->GetNext(pos))->RegisterSounds(this);
    for (Entry& entry : m_entries)
        entry.needed = false;
    for (const std::string& name : m_requested) {
        auto found = m_byName.find(name);
        Entry* entry;
        if (found != m_byName.end()) {
            entry = found->second;
        } else {
            DWORD length = QueryCollectedWaveSize(name.c_str());
            entry = &m_entries.emplace_back(Entry { name, false, nullptr, length ? length : 1000 });
            m_byName[name] = entry;
        }
        entry->needed = true;
    }
    m_requested.clear();
    for (Entry& entry : m_entries) {
        if (!entry.needed && entry.wave) {
            FreeMemoryWave(entry.wave);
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
    DWORD size = name ? QueryCollectedWaveSize(name) : 0;
    return size ? size : 1000;
}
