#include "win32/RegistryStore.h"

#include "win32/AtomicFile.h"
#include "win32/LogSink.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"
#include "win32/RuntimeFolder.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxHiveSize = 64u << 20;

void Report(const std::string& path, const std::string& what)
{
    LayerLog(LayerLogLevel::Warning, "registry: %s: %s", path.c_str(), what.c_str());
}

uid_t HomeOwner()
{
    struct stat st;
    return stat(VivletHome().c_str(), &st) == 0 ? st.st_uid : geteuid();
}

uid_t ExpectedOwner(HiveRoot root)
{
    return root == HiveRoot::Machine ? HomeOwner() : geteuid();
}

// A hive read only in part: told once a process, in the log and through the message hook.
void ReportDamage(const std::string& path, const std::string& what)
{
    ShowFaultOnce("registry read:" + path,
        "The registry file " + path + " is damaged (" + what
            + "). It is read up to the damage and kept as it is: nothing is written to it.",
        "Registry");
}

// A change that could not be written is lost: told once a process for the hive, in the log and
// through the message hook, as a settings file's is.
void ReportWriteFault(const std::string& path, const std::string& why)
{
    ShowFaultOnce("registry write:" + path, "The registry file " + path + " could not be written (" + why
            + "): the change is lost.",
        "Registry");
}

// whole: false when the file was read only in part (a fault, too large, a read fault other than
// its absence); such a hive is never written back, which would drop what follows the damage.
RegistryHive LoadFile(HiveRoot root, const std::string& path, bool& whole)
{
    whole = true;
    std::string text;
    bool truncated = false;
    uid_t owner = 0;
    DWORD err = ReadWholeFile(path, text, kMaxHiveSize, truncated, &owner);
    if (err != ERROR_SUCCESS) {
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) {
            whole = false;
            ReportDamage(path, "it cannot be read, error " + std::to_string(err));
        }
        return {};
    }
    if (owner != ExpectedOwner(root)) {
        Report(path, "ignored: owned by user " + std::to_string(owner));
        return {};
    }
    if (truncated) {
        whole = false;
        ReportDamage(path, "larger than a hive may be");
    }
    std::string fault;
    RegistryHive hive = RegistryHive::Parse(text, fault);
    if (!fault.empty()) {
        whole = false;
        ReportDamage(path, fault);
    }
    return hive;
}

} // namespace

namespace RegistryStore {

std::string HivePath(HiveRoot root)
{
    std::string folder = VivletHome() + "/registry/";
    return root == HiveRoot::Machine ? folder + "machine.hive" : folder + "user-" + std::to_string(geteuid()) + ".hive";
}

std::string UserKeyName()
{
    return "S-1-22-1-" + std::to_string(geteuid());
}

bool MayWrite(HiveRoot root)
{
    return root == HiveRoot::User || HomeOwner() == geteuid();
}

RegistryHive Load(HiveRoot root)
{
    bool whole = true;
    return LoadFile(root, HivePath(root), whole);
}

LONG Update(HiveRoot root, const std::function<LONG(RegistryHive&, bool& changed)>& change)
{
    if (!MayWrite(root))
        return ERROR_ACCESS_DENIED;
    std::string path = HivePath(root);
    std::error_code ec;
    std::filesystem::create_directories(path.substr(0, path.rfind('/')), ec);
    AtomicFile file(path);
    if (file.LockResult() != ERROR_SUCCESS) {
        ReportWriteFault(path, "error " + std::to_string(file.LockResult()));
        return static_cast<LONG>(file.LockResult());
    }
    bool whole = true;
    RegistryHive hive = LoadFile(root, path, whole);
    if (!whole)
        return ERROR_REGISTRY_CORRUPT;
    bool changed = false;
    LONG result = change(hive, changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    std::string text = hive.Serialize();
    if (text.size() > kMaxHiveSize) {
        ReportWriteFault(path, "it would grow beyond the size a hive may have");
        return ERROR_CANTWRITE;
    }
    DWORD written = file.Replace(text, root == HiveRoot::Machine ? 0644 : 0600);
    if (written != ERROR_SUCCESS)
        ReportWriteFault(path, "error " + std::to_string(written));
    return written == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

} // namespace RegistryStore
