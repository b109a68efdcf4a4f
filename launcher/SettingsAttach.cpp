// The attach of a process to the shared record, its exit write-back and detach, and the record
// of defaults a process works on when it has no shared one.
#include "Settings.h"
#include "SettingsAccess.h"
#include "SharedRecordPool.h"
#include "TraceLogStd.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct State {
    SharedRecordPool* pool = nullptr;
    SettingsRecord* shared = nullptr;
    bool attachRan = false;
    bool detached = false;
    SettingsRecord* local = nullptr;
    int32_t localCount = -1;
    alignas(8) uint32_t localHolder[2] = {0, 0};
    SettingsLock localLock{&localCount, localHolder};
    KwString processPath;
    KwString loadDamage;
    KwString failure = "the process never attached";
};

// Never destroyed: the exit write-back runs after the destructors of later statics.
State& S()
{
    static State* state = new State;
    return *state;
}

bool TagMatches(const SettingsRecord& r)
{
    return r.Stamp == SettingsRecord::kStamp && std::memcmp(r.Tag, SettingsRecord::kTag, 5) == 0;
}

void LogGuarded(int level, const char* text)
{
    try {
        TraceLog(1).Format(level, "%s", text);
    } catch (...) {
    }
}

void ExitWriteBack()
{
    Settings::SaveAll();
}

} // namespace

namespace settings {

SettingsRecord& Record()
{
    State& s = S();
    if (s.shared)
        return *s.shared;
    if (!s.local) {
        s.local = new SettingsRecord();
        SetTableDefaults(*s.local);
        s.local->Stamp = SettingsRecord::kStamp;
        std::memcpy(s.local->Tag, SettingsRecord::kTag, 5);
        if (!s.detached) {
            KwString line;
            line.Format("Settings: no shared settings record (%s); working on the defaults", (const char*)s.failure);
            LogGuarded(1, line);
        }
    }
    return *s.local;
}

SettingsLock& Lock()
{
    State& s = S();
    return s.shared ? *s.pool->GetLock() : s.localLock;
}

KwString ProcessDatapathPath()
{
    return S().processPath;
}

void SetProcessDatapathPath(const char* path)
{
    S().processPath = path;
}

KwString LoadDamage()
{
    return S().loadDamage;
}

void SetLoadDamage(const KwString& damage)
{
    S().loadDamage = damage;
}

bool WritesThrough()
{
    State& s = S();
    if (!s.attachRan || s.shared || s.detached)
        return true;
    static bool told = false;
    if (!told) {
        told = true;
        LogGuarded(1, "Settings: not attached to the shared settings; changes stay in this process and are not "
                      "written to the settings files");
    }
    return false;
}

} // namespace settings

void Settings::AttachSharedRecord()
{
    State& s = S();
    if (s.attachRan)
        return;
    s.attachRan = true;
    // The library's own log starts before anything of the settings writes to it.
    InitTraceLog(nullptr, false, false, KwString());
    bool locked = false;
    bool failed = false;
    try {
        KwString base;
        base.Format("FerrovantaSettingsData%d-%d", SettingsRecord::kStamp, SettingsRecord::kNeverShowAgainCount);
        s.pool = new SharedRecordPool(base);
        if (!s.pool->Usable())
            throw std::runtime_error("the shared memory of the settings could not be opened");
        if (!(locked = s.pool->Lock()))
            throw std::runtime_error("the settings lock could not be had");
        SettingsRecord* found = nullptr;
        if (s.pool->First(found)) {
            if (!TagMatches(*found)) {
                s.pool->Unlock();
                MessageBoxA(nullptr,
                    "Incompatible Instances of Ferrovanta Versions started\nPlease close all running Ferrovanta "
                    "Windows and restart Setup",
                    "Error", MB_OK);
                std::exit(1);
            }
            ++found->ProcessCount;
            s.shared = found;
            // A record whose load stopped early (a home that had no product settings when the
            // first process started, before Setup made them) is loaded again by each process that
            // attaches, so that one started after Setup works on the settings Setup made.
            if (!found->Loaded)
                settings::Load(*found);
            else
                settings::SetProcessDatapathPath(settings::FieldText(found->ActiveDatapathPath));
        } else {
            SettingsRecord* record = s.pool->AllocateRecord();
            if (!record)
                throw std::runtime_error("no slot for the settings record");
            record->ProcessCount = 0;
            record->ImageBankProxyMegapixels.Set(0.0);
            record->DefaultProxyMegapixels.Set(0.0);
            std::memcpy(record->Tag, SettingsRecord::kTag, 5);
            s.shared = record;
            record->ProcessCount = 1;
            record->Stamp = SettingsRecord::kStamp;
            settings::Load(*record);
        }
        s.pool->Unlock();
        locked = false;
    } catch (const std::exception& e) {
        s.failure = e.what();
        failed = true;
    } catch (...) {
        s.failure = "an error in the load";
        failed = true;
    }
    if (locked)
        s.pool->Unlock();
    if (failed) {
        LogGuarded(0, "Settings: attach failed: " + s.failure);
        MessageBoxA(nullptr, "error during initialisation of settings module 1\nPlease contact Tavrin Systems",
            "Error", MB_OK);
    }
    if (!s.pool)
        return;
    // Registered last, after everything the load used has been set up, so the write-back runs
    // while it all still stands.
    std::atexit(ExitWriteBack);
}

bool Settings::IsAttached()
{
    return S().shared != nullptr;
}

namespace {

// Writes the loaded record back (the caller holds the lock); false, with why, when a file could
// not be written. A record left not loaded because a settings file is damaged is written only
// when asked (damaged): only where it differs from what the files give now, which the damaged
// file refuses, so that what was set in it is stored or said to be lost.
bool WriteBackLoaded(SettingsRecord& r, bool damaged, KwString& problem)
{
    const KwString damage = settings::LoadDamage();
    if (!TagMatches(r) || (!r.Loaded && (!damaged || damage.IsEmpty())))
        return true;
    try {
        std::string file;
        if (settings::WriteBack(r, file))
            return true;
        DWORD error = GetLastError();
        if (!r.Loaded && error == ERROR_INVALID_DATA)
            problem = damage;
        else
            problem.Format("the settings file %s could not be written (error %lu)",
                file.empty() ? "of the product or the datapath" : file.c_str(), static_cast<unsigned long>(error));
        SetLastError(error);
    } catch (...) {
        problem = "the settings could not be written: the write-back failed";
    }
    LogGuarded(0, "Settings: " + problem);
    return false;
}

} // namespace

bool Settings::StoreNow(KwString& problem)
{
    State& s = S();
    problem.Empty();
    if (!s.shared)
        return true;
    bool locked = s.pool->Lock();
    bool stored = WriteBackLoaded(*s.shared, true, problem);
    if (locked)
        s.pool->Unlock();
    return stored;
}

void Settings::SaveAll()
{
    State& s = S();
    if (s.shared) {
        bool locked = s.pool->Lock();
        SettingsRecord& r = *s.shared;
        KwString problem;
        WriteBackLoaded(r, false, problem);
        if (--r.ProcessCount <= 0)
            s.pool->FreeRecord(&r);
        s.shared = nullptr;
        s.detached = true;
        if (locked)
            s.pool->Unlock();
    }
    // The pool's names go with the last process that has them open, shared memory and all.
    delete s.pool;
    s.pool = nullptr;
}

void Settings::InitTheSettings()
{
    SettingsLockHold hold(settings::Lock());
    try {
        settings::Load(settings::Record());
    } catch (...) {
        MessageBoxA(nullptr, "error during initialisation of settings module 2\nPlease contact Tavrin Systems",
            "Error", MB_OK);
    }
}

void Settings::LoadAll()
{
    settings::Load(settings::Record());
}
