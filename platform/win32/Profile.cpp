#include "win32/Profile.h"

#include "win32/AtomicFile.h"
#include "win32/LogSink.h"
#include "win32/MessageBox.h"
#include "win32/PathMapping.h"
#include "win32/ProfileFile.h"
#include "win32/RuntimeFolder.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr size_t kMaxProfileSize = 16u << 20;
constexpr const char* kWindowsProfile = "win.ini";

// Empty when the name maps to no file-system path.
std::string ProfilePath(const char* fileName)
{
    std::string path;
    return MapPath(ProfileFileName(fileName).c_str(), path) ? path : "";
}

// A file read only in part: what stands before the damage is read, nothing is written to it.
void ReportDamage(const std::string& path, const std::string& what,
    const char* reading = "It is read up to the damage")
{
    ShowFaultOnce("profile read:" + path,
        "The settings file " + path + " " + what + ". " + reading + " and kept as it is: nothing is written to it.",
        "Settings");
}

void ReportWriteFault(const std::string& path, DWORD err)
{
    ShowFaultOnce("profile write:" + path, "The settings file " + path + " could not be written (error " + std::to_string(err)
            + "): the change is lost.",
        "Settings");
}

// Text in two bytes a character (with or without its mark), which the profile rules do not read.
bool Utf16(std::string_view text)
{
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
        return true;
    return text.size() >= 2 && (text[0] == 0) != (text[1] == 0);
}

// The file's contents as far as they are sound; nullopt when it cannot be read (the last error
// tells why). damage: empty when the file was read whole, else what is wrong with it (a NUL
// byte, too large, a read fault other than its absence), as the report words it.
std::optional<ProfileFile> Load(const std::string& path, std::string& damage)
{
    damage.clear();
    if (path.empty())
        return std::nullopt;
    auto damaged = [&](std::string what, const char* reading = "It is read up to the damage") {
        damage = std::move(what);
        ReportDamage(path, damage, reading);
    };
    std::string text;
    bool truncated = false;
    DWORD err = ReadWholeFile(path, text, kMaxProfileSize, truncated);
    if (err != ERROR_SUCCESS) {
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
            damaged("is damaged (it cannot be read, error " + std::to_string(err) + ")");
        SetLastError(err);
        return std::nullopt;
    }
    if (truncated) {
        damaged("is damaged (larger than a profile may be)");
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
    std::string fault;
    if (Utf16(text)) {
        damaged("is not a supported encoding (UTF-16)", "It reads as empty");
        return ProfileFile::Parse("", fault);
    }
    ProfileFile file = ProfileFile::Parse(text, fault);
    if (!fault.empty())
        damaged("is damaged (" + fault + ")");
    return file;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool Settled(const struct stat& info)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t last = std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec);
    return now.tv_sec - last >= 2;
}

// The files this process read last, parsed, each with what the file was when it was read: a
// key read parses a file only when it changed (a writer's replacement is a new file; an edit in
// place changes its times), not at every key.
class ParsedFiles {
public:
    static ParsedFiles& Get()
    {
        static ParsedFiles* files = new ParsedFiles;
        return *files;
    }
    // Null when the file cannot be read.
    std::shared_ptr<const ProfileFile> Read(const std::string& path)
    {
        struct stat before;
        bool known = !path.empty() && stat(path.c_str(), &before) == 0;
        if (known) {
            std::lock_guard<std::mutex> guard(lock_);
            for (const Entry& e : entries_)
                if (e.path == path && SameFile(e.info, before))
                    return e.file;
        }
        std::string damage;
        std::optional<ProfileFile> file = Load(path, damage);
        if (!file)
            return nullptr;
        auto parsed = std::make_shared<const ProfileFile>(std::move(*file));
        struct stat after;
        // Kept only when the file stood still while it was read, and for some time before: the
        // system keeps a file's times to a clock tick, so a file changed within the tick it was
        // read in could look the same after another change in that tick.
        if (known && stat(path.c_str(), &after) == 0 && SameFile(before, after) && Settled(after)) {
            std::lock_guard<std::mutex> guard(lock_);
            std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
            if (entries_.size() >= kMax)
                entries_.erase(entries_.begin());
            entries_.push_back({path, after, parsed});
        }
        return parsed;
    }

private:
    struct Entry {
        std::string path;
        struct stat info;
        std::shared_ptr<const ProfileFile> file;
    };
    static constexpr size_t kMax = 16;
    std::mutex lock_;
    std::vector<Entry> entries_;
};

// One write: a value, a removed entry (value null) or a removed section (key null).
struct Change {
    std::string section;
    std::optional<std::string> key;
    std::optional<std::string> value;
};

bool Apply(ProfileFile& file, const Change& c)
{
    if (!c.key)
        return file.RemoveSection(c.section);
    if (!c.value)
        return file.RemoveKey(c.section, *c.key);
    file.Set(c.section, *c.key, *c.value);
    return true;
}

// Writes the changes into the file, under its lock, as one replacement of the file. A file read
// only in part is kept as it is.
DWORD ReplaceWithChanges(const std::string& path, const std::vector<Change>& changes, bool inHome)
{
    if (inHome) {
        std::error_code ec;
        std::filesystem::create_directories(VivletHome(), ec);
    }
    AtomicFile lock(path);
    if (lock.LockResult() != ERROR_SUCCESS)
        return lock.LockResult() == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : lock.LockResult();
    std::string damage;
    std::optional<ProfileFile> file = Load(path, damage);
    if (!damage.empty())
        return ERROR_INVALID_DATA;
    if (!file) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return GetLastError();
        std::string none;
        file = ProfileFile::Parse("", none);
    }
    bool changed = false;
    for (const Change& c : changes)
        changed = Apply(*file, c) || changed;
    return changed ? lock.Replace(file->Serialize(), 0600) : ERROR_SUCCESS;
}

// As ReplaceWithChanges; a write that fails for another reason than damage (a full disk, the lock
// held too long) is told once too, since the user's change is lost.
DWORD WriteChanges(const std::string& path, const std::vector<Change>& changes, bool inHome)
{
    DWORD err = ReplaceWithChanges(path, changes, inHome);
    if (err != ERROR_SUCCESS && err != ERROR_INVALID_DATA)
        ReportWriteFault(path, err);
    return err;
}

// The files a batch of this thread has collected changes for, in the order first written.
struct Pending {
    std::string path;
    bool inHome;
    std::vector<Change> changes;
};
thread_local std::vector<Pending>* t_batch = nullptr;

DWORD Deliver(std::string_view text, LPSTR out, DWORD size)
{
    DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

DWORD DeliverList(const std::vector<std::string>& names, LPSTR out, DWORD size)
{
    std::string joined;
    for (const auto& n : names) {
        joined += n;
        joined += '\0';
    }
    if (joined.size() + 1 <= size) {
        std::memcpy(out, joined.data(), joined.size());
        out[joined.size()] = 0;
        return static_cast<DWORD>(joined.size());
    }
    if (size < 2) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, joined.data(), size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool BreaksLines(const char* text)
{
    return text && std::strpbrk(text, "\r\n") != nullptr;
}

bool AcceptableWrite(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section || BreaksLines(section) || BreaksLines(key) || BreaksLines(value) || std::strchr(section, ']'))
        return false;
    if (!key)
        return true;
    std::string_view k(key);
    size_t first = k.find_first_not_of(" \t");
    return first != std::string_view::npos && k[first] != '[' && k[first] != ';' && k.find('=') == std::string_view::npos;
}

} // namespace

std::string ProfileFileName(LPCSTR fileName)
{
    if (std::strpbrk(fileName, "/\\:"))
        return fileName;
    return EnginePath(VivletHome()) + "/" + fileName;
}

bool ProfileReadWhole(LPCSTR fileName, std::string* damage)
{
    std::string found;
    if (fileName)
        Load(ProfilePath(fileName), found);
    if (damage)
        *damage = found;
    return found.empty();
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size,
    LPCSTR fileName)
{
    if (!out || size == 0)
        return 0;
    if (!fileName) {
        out[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const ProfileFile> file = ParsedFiles::Get().Read(ProfilePath(fileName));
    if (!section)
        return DeliverList(file ? file->SectionNames() : std::vector<std::string>{}, out, size);
    if (!key) {
        auto names = file ? file->KeyNames(section) : std::nullopt;
        return DeliverList(names ? *names : std::vector<std::string>{}, out, size);
    }
    if (auto value = file ? file->Value(section, key) : std::nullopt) {
        SetLastError(ERROR_SUCCESS);
        return Deliver(Unquote(*value), out, size);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    std::string_view fallback = defaultText ? defaultText : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return Deliver(fallback, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key || !fileName)
        return static_cast<UINT>(defaultValue);
    std::shared_ptr<const ProfileFile> file = ParsedFiles::Get().Read(ProfilePath(fileName));
    auto value = file ? file->Value(section, key) : std::nullopt;
    if (!value)
        return static_cast<UINT>(defaultValue);
    std::string_view v = Unquote(*value);
    bool negative = !v.empty() && v.front() == '-';
    if (!v.empty() && (v.front() == '-' || v.front() == '+'))
        v.remove_prefix(1);
    UINT n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<UINT>(c - '0');
    }
    return negative ? 0u - n : n;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!section && !key && !value)
        return FALSE;
    if (!AcceptableWrite(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = ProfilePath(fileName);
    if (path.empty())
        return FALSE;
    Change change{section, key ? std::optional<std::string>(key) : std::nullopt,
        value ? std::optional<std::string>(value) : std::nullopt};
    bool inHome = !std::strpbrk(fileName, "/\\");
    if (t_batch) {
        auto pending = std::find_if(t_batch->begin(), t_batch->end(), [&](const Pending& p) { return p.path == path; });
        if (pending == t_batch->end())
            pending = t_batch->insert(t_batch->end(), Pending{path, inHome, {}});
        pending->changes.push_back(std::move(change));
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    DWORD err = WriteChanges(path, {change}, inHome);
    SetLastError(err);
    return err == ERROR_SUCCESS;
}

ProfileWriteBatch::ProfileWriteBatch()
{
    if (!t_batch) {
        t_batch = new std::vector<Pending>;
        owner_ = true;
    }
}

ProfileWriteBatch::~ProfileWriteBatch()
{
    Commit();
    if (owner_) {
        delete t_batch;
        t_batch = nullptr;
    }
}

bool ProfileWriteBatch::Commit()
{
    if (!owner_ || !t_batch)
        return true;
    std::vector<Pending> files = std::move(*t_batch);
    t_batch->clear();
    // Nothing to write leaves the last error as it was: the batch's end after a commit that
    // failed keeps that commit's error for the caller.
    if (files.empty())
        return true;
    DWORD failed = ERROR_SUCCESS;
    for (const Pending& file : files) {
        DWORD err = WriteChanges(file.path, file.changes, file.inHome);
        if (err != ERROR_SUCCESS) {
            LayerLog(LayerLogLevel::Warning, "profile: %s: %zu change(s) not written, error %lu", file.path.c_str(),
                file.changes.size(), static_cast<unsigned long>(err));
            failed = err;
            failed_ = file.path;
        }
    }
    SetLastError(failed);
    return failed == ERROR_SUCCESS;
}

void ProfileWriteBatch::Discard()
{
    if (owner_ && t_batch)
        t_batch->clear();
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size)
{
    return GetPrivateProfileStringA(section, key, defaultText, out, size, kWindowsProfile);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue)
{
    return GetPrivateProfileIntA(section, key, defaultValue, kWindowsProfile);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value)
{
    return WritePrivateProfileStringA(section, key, value, kWindowsProfile);
}
