#include "win32/PathMapping.h"

#include "win32/CodePage.h"
#include "win32/LastError.h"
#include "win32/Module.h"
#include "win32/NoCase.h"
#include "win32/RuntimeFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// True when a file-system name has a Windows-1252 form that gives it back.
bool EngineCanHold(const std::string& native)
{
    return AnsiToUtf8(Utf8ToAnsi(native)) == native;
}

// The entry of folder whose name equals name regardless of case. A name the engine's code page
// cannot hold matches nothing (its '?' would match any other such name), and two entries that
// both match make no answer: a path is never resolved to another entry than the one meant.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    const std::string wanted = Utf8ToAnsi(name);
    int matches = 0;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (EngineCanHold(candidate) && EqualNoCase(Utf8ToAnsi(candidate), wanted)) {
            found = candidate;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1;
}

// The native paths this process gave the engine that its code page could not hold, by the
// engine's form of them (in UTF-8, with '/'): mapped back, they name what they came from. The
// home and the program's folder, as they are each time they are asked, count among them, in this
// process as in every other of the home or of the program's folder (the launcher hands the main
// program the archive beside them both). Only whole paths are noted (never a bare name of a listing), and a noted path is kept for
// the process's life: they are few.
class HeldPaths {
public:
    static HeldPaths& Get()
    {
        static HeldPaths* paths = new HeldPaths;
        return *paths;
    }
    // A path's folder is noted with it: the engine takes the files beside a file it was given (a
    // project's sounds beside its archive) from the folder of that file's path.
    void Note(const std::string& native)
    {
        if (native.empty() || EngineCanHold(native))
            return;
        std::lock_guard<std::mutex> guard(lock_);
        NoteOne(native, true);
        size_t slash = native.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && slash + 1 < native.size()
            && !EngineCanHold(native.substr(0, slash)))
            NoteOne(native.substr(0, slash), false);
    }
    // The path with its longest noted beginning (whole components) given back. The home, the
    // user's home and the program's folder, as they are now, are beginnings too, each by the
    // engine form of every name it has (as given, tidied, as a shell names it, and its real
    // path), whether that form names another path or the folder itself: the most specific folder
    // wins, and of the same form they go before any other path. A plain home under the '/' form
    // of a program folder with a '\' keeps its own paths. The home and the program's folder
    // always take their form: their files are named there before they exist. The user's home
    // takes it only where the path's nearest level that exists in either exists in the home: a
    // path of a plain folder that bears the form stays in that folder.
    std::string Restore(const std::string& path)
    {
        std::string best, bestNative;
        const std::string shared[] = {VivletHome(), UserHome(), ProgramFolder()};
        for (const std::string& folder : shared)
            for (const std::string& name : FolderNames(folder)) {
                const std::string form = EngineForm(name);
                if (form.size() <= best.size() || !Begins(path, form)
                    || (&folder == &shared[1] && LiesOutside(path.substr(form.size()), name, form)))
                    continue;
                best = form;
                bestNative = name;
            }
        std::lock_guard<std::mutex> guard(lock_);
        for (const Held& held : paths_)
            if (Begins(path, held.engine) && held.engine.size() > best.size()) {
                best = held.engine;
                bestNative = held.native;
            }
        return best.empty() ? path : bestNative + path.substr(best.size());
    }
    // The path with the home, as it is now, given back where it begins with the engine form of a
    // name of the home: what every process of the home makes of it.
    static std::string RestoreHome(const std::string& path)
    {
        std::string best, bestNative;
        for (const std::string& name : FolderNames(VivletHome())) {
            const std::string form = SharedForm(name);
            if (form.size() > best.size() && Begins(path, form)) {
                best = form;
                bestNative = name;
            }
        }
        return best.empty() ? path : bestNative + path.substr(best.size());
    }

private:
    // given: the path itself was given out, not only a file in it. Of two paths of one engine
    // form, the first given out keeps it; a folder noted for its file gives way to one given out.
    void NoteOne(const std::string& native, bool given)
    {
        std::string engine = AnsiToUtf8(Utf8ToAnsi(native));
        for (Held& held : paths_)
            if (held.engine == engine) {
                if (given && !held.given)
                    held = Held{engine, native, true};
                return;
            }
        paths_.push_back(Held{engine, native, given});
    }
    // The engine form in UTF-8, with '/', of a folder every process of the home or of the program
    // folder knows alike: where the code page cannot hold the folder's name, or the name holds a
    // '\', which the engine takes for a separator, it names another path.
    static std::string EngineForm(const std::string& folder)
    {
        std::string form = AnsiToUtf8(Utf8ToAnsi(folder));
        std::replace(form.begin(), form.end(), '\\', '/');
        return form;
    }
    // The engine form where it names another path than the folder; empty where it is the folder.
    static std::string SharedForm(const std::string& folder)
    {
        const std::string form = EngineForm(folder);
        return form == folder ? std::string() : form;
    }
    // Whether the rest of a path below the engine form of a folder names a path of the folder
    // the form names as it stands, not of the folder: the nearest level that exists in either
    // (the path itself, else the folder a new file would go into, and so up) exists there alone.
    static bool LiesOutside(std::string rest, const std::string& folder, const std::string& form)
    {
        if (form == folder)
            return false;
        for (;;) {
            if (Exists(folder + rest))
                return false;
            if (Exists(form + rest))
                return true;
            if (rest.empty())
                return false;
            const size_t cut = rest.find_last_of('/');
            rest.resize(cut == std::string::npos ? 0 : cut);
        }
    }
    // path begins with the whole components of engine.
    static bool Begins(const std::string& path, const std::string& engine)
    {
        return path.compare(0, engine.size(), engine) == 0
            && (path.size() == engine.size() || path[engine.size()] == '/' || engine.back() == '/');
    }

    struct Held {
        std::string engine, native;
        bool given;
    };
    std::mutex lock_;
    std::vector<Held> paths_;
};

// The engine path in UTF-8 with '/', its drive letter put in place; false as MapPath is.
bool Unfold(LPCSTR enginePath, std::string& path)
{
    if (!enginePath || !*enginePath) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    path = AnsiToUtf8(enginePath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
        SetLastError(ERROR_BAD_NETPATH);
        return false;
    }
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        std::string variable = "VIVLET_DRIVE_";
        variable += static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        const char* root = std::getenv(variable.c_str());
        if (!root || !*root) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        std::string rest = path.substr(2);
        path = rest.empty() ? root : Join(root, rest[0] == '/' ? rest.substr(1) : rest);
    }
    return true;
}

std::string ResolveCase(const std::string& path)
{
    if (Exists(path))
        return path;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    std::string current = path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty())
            continue;
        std::string exact = Join(current, part);
        std::string found;
        if (part == "." || part == ".." || Exists(exact) || !FindIgnoringCase(current, part, found)) {
            current = exact;
            continue;
        }
        current = Join(current, found);
    }
    if (path.back() == '/' && current.back() != '/')
        current += '/';
    return current;
}

// True when every '?' of a native path lies in a name that exists, where it is a character of
// the name (a file saved from a web address). Any other '?' stands for a character the code page
// could not hold: taken as it stands, it would name a folder "????", so no new name with a '?' is
// made.
bool QuestionMarksAreReal(const std::string& path)
{
    size_t last = path.rfind('?');
    return last == std::string::npos || Exists(path.substr(0, path.find('/', last)));
}

} // namespace

bool MapPath(LPCSTR enginePath, std::string& nativePath)
{
    std::string path;
    if (!Unfold(enginePath, path))
        return false;
    path = ResolveCase(HeldPaths::Get().Restore(path));
    if (!QuestionMarksAreReal(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    nativePath = path;
    return true;
}

bool MapsAlikeEverywhere(LPCSTR enginePath)
{
    if (!enginePath || !std::strchr(enginePath, '?'))
        return true;
    std::string path;
    return Unfold(enginePath, path) && QuestionMarksAreReal(ResolveCase(HeldPaths::RestoreHome(path)));
}

std::string EnginePath(const std::string& nativePath)
{
    HeldPaths::Get().Note(nativePath);
    return Utf8ToAnsi(nativePath);
}

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD bufferLength)
{
    if (!buffer || text.size() + 1 > bufferLength)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char* current = getcwd(nullptr, 0);
    if (!current) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    std::string text = EnginePath(current);
    std::free(current);
    return CopyOut(text, buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    std::string native;
    if (!MapPath(path, native))
        return FALSE;
    if (chdir(native.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string text = tmp && *tmp ? tmp : "/tmp";
    if (text.back() != '/')
        text += '/';
    return CopyOut(EnginePath(text), buffer, bufferLength);
}
