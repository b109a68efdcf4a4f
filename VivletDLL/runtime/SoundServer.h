// The per-project cache of the waves that the node trees of the current screens can play, so
// that playing starts without a file read.
#pragma once

#include "win32/WinTypes.h"

#include <list>
#include <map>
#include <string>
#include <vector>

class CObList;
class Project;
struct MemoryWave;

class SoundServer {
public:
    explicit SoundServer(Project* project);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Called with a screen's base objects whenever they change: their node trees register the
    // names they play, and exactly those waves are kept loaded.
    void Update(CObList* baseObjects);
    // Called by the nodes and conditions while they register their sounds.
    void RequestWave(const char* name);
    // Null when the wave is not loaded.
    MemoryWave* GetWave(const char* name);
    // The wave's playing time in ms; 1000 for a name not in the collection.
    DWORD GetDuration(const char* name);

    Project* GetProject() const { return m_project; }

private:
    struct Entry {
        std::string name;
        bool needed = false;
        MemoryWave* wave = nullptr;
        DWORD duration = 1000;
    };
    Entry* Find(const char* name);

    Project* m_project;
    std::list<Entry> m_entries;
    std::map<std::string, Entry*> m_byName;
    std::vector<std::string> m_requested;
    // The last name asked for, by identity, and its entry.
    const char* m_lastName = nullptr;
    Entry* m_lastEntry = nullptr;
};
