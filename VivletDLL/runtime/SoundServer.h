// The per-project cache of the waves that the node trees of the current screens can play, so
// that playing starts without a file read. Each screen tells what its list of base objects asks
// for; the server keeps the union of what every current screen asks for and frees only the waves
// that no screen asks for.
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
    // names they play, which replace what that list asked for before. The waves that some list
    // asks for are kept loaded, the others freed.
    void Update(CObList* baseObjects);
    // The list asks for nothing any more (its screen was parked or is going).
    void Forget(const CObList* baseObjects);
    // The list is going: no live server keeps what it asked for.
    static void ForgetEverywhere(const CObList* baseObjects);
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
    // Loads what some list asks for and frees the rest.
    void Keep();

    Project* m_project;
    std::list<Entry> m_entries;
    std::map<std::string, Entry*> m_byName;
    std::vector<std::string> m_requested;
    // What each list asked for at its last update.
    std::map<const CObList*, std::vector<std::string>> m_asked;
    // The last name asked for, by identity, and its entry.
    const char* m_lastName = nullptr;
    Entry* m_lastEntry = nullptr;
};
