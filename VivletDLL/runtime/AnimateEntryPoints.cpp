/*
 * Loads a project archive for a host and wraps a few engine services as flat calls. A load reads
 * the settings, opens the archive, takes the load lock, reads the project and gives it its search
 * folders before releasing the lock. The helpers turn settings and the archive name into those
 * folders. An exception while reading frees the partly read objects, releases the lock and goes on
 * to the host.
 */
#include "runtime/AnimateEntryPoints.h"

#include "core/ArchiveOwnership.h"
#include "core/LocString.h"
#include "core/QXRegistry.h"
#include "core/SchemaVersionRegistry.h"
#include "core/BfxMessageBox.h"
#include "runtime/EngineRandom.h"
#include "runtime/Project.h"
#include "runtime/ProjectLoadLock.h"

#include "TraceLogStd.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"
#include "win32/PathMapping.h"
#include "win32/Time.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

constexpr int kArchiveBuffer = 65536;
constexpr int kLoadGrowth = 16384;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// An empty folder stays empty, so a file name joined to it remains relative instead of pointing at
// the root.
std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += '\\';
    return folder;
}

std::string CurrentFolder()
{
    // The call returns 0 on failure and the needed size when the buffer is too small; both cases
    // give an empty string.
    char buffer[257] = {};
    DWORD length = GetCurrentDirectoryA(256, buffer);
    return length > 0 && length <= 256 ? std::string(buffer, length) : std::string();
}

// Reads the project of the archive in file. On failure the objects whose records failed are
// freed, innermost first, each once and only when no owner holds it (an owner frees what it
// holds), and with the project its pool; the exception goes on to the caller.
Project* ReadProjectArchive(CFile* file)
{
    CArchive ar(file, CArchive::load, kArchiveBuffer);
    ar.SetLoadParams(kLoadGrowth);
    ArchiveOwnership::Scope scope;
    try {
        Project* project = ArchiveOwnership::ReadRoot<Project>(ar);
        // An archive without a project object counts as damaged and leaves through the same
        // clean-up as a failed read.
        if (!project)
            AfxThrowArchiveException(CArchiveException::badClass);
        ar.Close();
        return project;
    } catch (CException*) {
        Project* project = nullptr;
        std::unordered_set<CObject*> freed;
        for (CObject* ob : ar.GetUnfinishedObjects()) {
            if (scope.IsClaimed(ob) || !freed.insert(ob).second)
                continue;
            // The project is held back until the other objects are gone, since deleting it frees
            // the pool.
            if (ob->IsKindOf(RUNTIME_CLASS(Project)))
                project = static_cast<Project*>(ob);
            else
                delete ob;
        }
        // The project's release frees its pool and uninstalls it.
        delete project;
        // Abort closes the archive without throwing, so the exception being handled is the one
        // that goes on.
        ar.Abort();
        throw;
    }
}

// The setting as a path (with a final backslash), or the default.
std::string SettingPath(QXRegistry& settings, const char* key, const char* defaultValue, int size)
{
    // Zero-filled, with size counting the terminator. A negative result from GetPath selects the
    // default.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]());
    if (settings.GetPath("Locations", key, defaultValue, buffer.get(), size) < 0)
        return defaultValue;
    return buffer.get();
}

// A folder setting as read, then its absolute form when it is relative.
void AddFolderSetting(Project* project, QXRegistry& settings, const char* key, const char* defaultValue)
{
    std::string folder = SettingPath(settings, key, defaultValue, 256);
    // The setting is added as read in every case. With C:\app as the current folder, SOUND is then
    // also added as C:\app\SOUND.
    project->AddFilePath(folder.c_str());
    if (folder.empty() || folder[0] == '/')
        return;
    if (folder[0] == '\\') {
        // A path from the root without a drive gets the drive of the running program: \SOUND
        // becomes D:\SOUND for a program on D.
        char program[MAX_PATH] = {};
        if (GetModuleFileNameA(nullptr, program, MAX_PATH) > 1 && program[1] == ':')
            project->AddFilePath((std::string(program, 2) + folder).c_str());
        return;
    }
    // A path with a drive letter needs no second form.
    if (folder.size() > 1 && folder[1] == ':')
        return;
    project->AddFilePath((WithSeparator(CurrentFolder()) + folder).c_str());
}

// The archive's own folder: up to its last separator, else up to and with its last colon.
void AddArchiveFolder(Project* project, const char* archiveName)
{
    std::string name = archiveName;
    // C:\show\intro.dat adds C:\show, D:intro.dat adds D: and a bare intro.dat adds nothing.
    size_t separator = name.find_last_of("\\/");
    if (separator != std::string::npos) {
        project->AddFilePath(name.substr(0, separator).c_str());
        return;
    }
    size_t colon = name.rfind(':');
    if (colon != std::string::npos)
        project->AddFilePath(name.substr(0, colon + 1).c_str());
}

bool OpenArchive(CFile& file, const char* archiveName, QXRegistry& settings)
{
    const UINT flags = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
    // The name is tried as given first, and the settings are read only if that fails. The folders
    // are joined without a separator, so they must already end in one.
    if (file.Open(archiveName, flags))
        return true;
    std::string data = SettingPath(settings, "Data", "", 100);
    std::string quick = SettingPath(settings, "QuickRead", "", 100);
    return file.Open((quick + archiveName).c_str(), flags) || file.Open((data + archiveName).c_str(), flags);
}

} // namespace

extern "C" Project* _AnimateLoad(const char* applicationName, const char* archiveName, int colorMode)
{
    if (!archiveName)
        return nullptr;
    QXRegistry settings;
    if (applicationName)
        settings.InitFromInfoFile(applicationName, nullptr);
    auto file = std::make_unique<CFile>();
    if (!OpenArchive(*file, archiveName, settings))
        return nullptr;
    // Taken only once the archive is open, so a file that is not found never touches the lock.
    // From here on, each way out of the function has to release it.
    if (!ProjectLoadLock::Take()) {
        BfxMessageBox("AnimateLoad() - LockProject failed", MB_OK, 0);
        return nullptr;
    }
    SchemaVersionRegistry::ResetAll();
    Project* project = nullptr;
    try {
        project = ReadProjectArchive(file.get());
    } catch (...) {
        // Without this release, a damaged archive would leave the lock taken and block later
        // loads.
        ProjectLoadLock::Release();
        throw;
    }
    file->Close();
    DObject::SetBlockAlloc(1);
    // Another value, such as -1, leaves the colour mode the project was loaded with.
    if (colorMode == 0 || colorMode == 1)
        project->SetDefaultColorMode(colorMode);
    project->AddFilePath(WithSeparator(CurrentFolder()).c_str());
    AddFolderSetting(project, settings, "Sound", "SOUND");
    AddFolderSetting(project, settings, "Data", "DATA");
    AddArchiveFolder(project, archiveName);
    // These settings are static and so shared with the next load; they are reset while the load
    // lock is still held.
    DObject::SetBlockAlloc(0);
    DObject::UseMemoryPool(nullptr);
    ProjectLoadLock::Release();
    return project;
}

extern "C" void _AnimateUnload(Project* project)
{
    // A null project is harmless here, as deleting null does nothing.
    delete project;
}

extern "C" int _AnimateRun(Project* project, AniWindow* window, const char* firstPage, const char* parameter)
{
    return project ? project->Run(window, firstPage, parameter) : -1;
}

extern "C" void _AnimateSetLanguage(const char* code)
{
    int language = 0;
    // Only the first letter counts, in either case: "german" gives 2, while null or an empty code
    // gives 0. The cast is needed because toupper is undefined for negative char values.
    switch (std::toupper(static_cast<unsigned char>(code ? code[0] : 0))) {
    case 'F': language = 1; break;
    case 'G': language = 2; break;
    case 'I': language = 3; break;
    case 'S': language = 4; break;
    case 'P': language = 5; break;
    case 'D': language = 6; break;
    case 'X': language = -1; break;
    default: break;
    }
    LocString::SetLanguage(static_cast<LocString::Language>(language));
}

extern "C" void _AnimateEnableLogging(HMODULE module)
{
    InitTraceLog(module, false, false, KwString(""));
}

extern "C" void _AnimateSrand()
{
    // Reads the system timer directly rather than animTimeGetTime, so a time fixed by the host
    // does not fix the seed. Two calls within one millisecond give the same seed.
    EngineSrand(timeGetTime());
}

extern "C" HPALETTE _AnimateGetHPal(Project* project)
{
    return project ? project->GetHPal() : nullptr;
}
