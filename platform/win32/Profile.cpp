#include "win32/Profile.h"

#include "win32/AtomicFile.h"
#include "win32/LogSink.h"
#include "win32/PathMapping.h"
#include "win32/ProfileFile.h"
#include "win32/RuntimeFolder.h"

#include <cstring>
#include <filesystem>
#include <optional>

namespace {

constexpr size_t kMaxProfileSize = 16u << 20;
constexpr const char* kWindowsProfile = "win.ini";

void Report(const std::string& path, const std::string& what)
{
    LayerLog(LayerLogLevel::Warning, "profile: %s: %s", path.c_str(), what.c_str());
}

// Empty when the name maps to no file-system path.
std::string ProfilePath(const char* fileName)
{
    std::string path;
    return MapPath(ProfileFileName(fileName).c_str(), path) ? path : "";
}

// The file's contents as far as they are sound; nullopt when it cannot be read.
std::optional<ProfileFile> Load(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::string text;
    bool truncated = false;
    DWORD err = ReadWholeFile(path, text, kMaxProfileSize, truncated);
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return std::nullopt;
    }
    if (truncated) {
        Report(path, "larger than a profile may be; read in part");
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
    std::string fault;
    ProfileFile file = ProfileFile::Parse(text, fault);
    if (!fault.empty())
        Report(path, "read only up to the " + fault);
    return file;
}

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
    std::optional<ProfileFile> file = Load(ProfilePath(fileName));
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
    std::optional<ProfileFile> file = Load(ProfilePath(fileName));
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
    if (!std::strpbrk(fileName, "/\\")) {
        std::error_code ec;
        std::filesystem::create_directories(VivletHome(), ec);
    }
    AtomicFile lock(path);
    if (lock.LockResult() != ERROR_SUCCESS) {
        SetLastError(lock.LockResult() == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : lock.LockResult());
        return FALSE;
    }
    std::optional<ProfileFile> file = Load(path);
    if (!file) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return FALSE;
        std::string none;
        file = ProfileFile::Parse("", none);
    }
    bool changed = true;
    if (!key)
        changed = file->RemoveSection(section);
    else if (!value)
        changed = file->RemoveKey(section, key);
    else
        file->Set(section, key, value);
    DWORD err = changed ? lock.Replace(file->Serialize(), 0600) : ERROR_SUCCESS;
    SetLastError(err);
    return err == ERROR_SUCCESS;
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
