/*
 * Gathers the flag word from the settings, a probe of the network-share library and the process
 * token. The bits build on one another: without the library's functions there is no server or user
 * lookup, and without a server name no right to create a share. HasFlags answers from the word
 * cached on first use, while ComputeFlags repeats the whole probe and leaves that cache alone.
 */
#include "NetShare.h"

#include "Settings.h"
#include "SettingsAccess.h"
#include "TraceLogStd.h"
#include "win32/DynamicLibrary.h"
#include "win32/Input.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/Security.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr const char* kDruvixFunctions[] = { "DruvixForFerrovantaDB", "AddUser", "DeleteUser", "GetUserSID",
    "DeleteShare", "GetUserDomain", "GetServerName" };

int flagWord = 0;
std::once_flag flagsOnce;

// The search starts at 3 so that the server name has at least one character: in
// \\srv\FerrovantaD$\a.mdb the share is found at 5. The comparison is case-sensitive.
bool OnShare(const std::string& db)
{
    return db.size() > 2 && db[0] == '\\' && db[1] == '\\' && db.find("\\FerrovantaD$\\", 3) != std::string::npos;
}

// A path on a local drive: "X:\..." as the settings of Windows hold it, or a Linux path that is
// no network path.
bool IsLocalPath(const std::string& path)
{
    return (path.size() > 2 && path.compare(1, 2, ":\\") == 0) || (!path.empty() && path[0] == '/' && path.compare(0, 2, "//") != 0);
}

void Alert(const char* format, DWORD error)
{
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(error));
    MessageBoxA(GetActiveWindow(), text, "Alert", MB_OK);
}

// The buffer starts zeroed, so a function that writes nothing yields an empty text; the forced
// last zero limits an answer to 4095 characters.
std::string CallText(DruvixTextFunction function, const char* input)
{
    std::vector<char> buffer(4096, 0);
    function(input, buffer.data(), static_cast<int>(buffer.size()));
    buffer.back() = 0;
    return buffer.data();
}

} // namespace

std::string CQXNetShare::NetworkUser()
{
    CString user;
    if (Settings::GetNetUser(user))
        return static_cast<const char*>(user);
    KwString fallback;
    settings::ProductStore().GetString("Preferences", "DefaultNetUser", "", fallback);
    return static_cast<const char*>(fallback);
}

int CQXNetShare::ComputeFlags()
{
    int flags = Computed;
    std::string db = static_cast<const char*>(Settings::GetDBFileName());
    if (OnShare(db))
        flags |= DBOnQXShare;
    // When the library does not load, only Computed and DBOnQXShare can be set.
    HMODULE druvix = LoadLibraryA("DruvixDLL.dll");
    if (druvix) {
        bool all = true;
        // One absent name is enough to leave out every bit that depends on the library, even
        // though just two of the functions are called here.
        for (const char* name : kDruvixFunctions)
            all = all && GetProcAddress(druvix, name);
        if (all) {
            flags |= NetFunctions;
            auto serverName = reinterpret_cast<DruvixTextFunction>(reinterpret_cast<void*>(GetProcAddress(druvix, "GetServerName")));
            auto userDomain = reinterpret_cast<DruvixTextFunction>(reinterpret_cast<void*>(GetProcAddress(druvix, "GetUserDomain")));
            if (!CallText(serverName, "").empty())
                flags |= NetAvailable;
            std::string user = NetworkUser();
            std::string domain = user.empty() ? "" : CallText(userDomain, user.c_str());
            CString stored;
            // The stored domain steps in when there is no user to look up or the lookup answers
            // nothing; it is enough by itself for QXUserFound.
            if (domain.empty() && Settings::GetNetDomain(stored))
                domain = static_cast<const char*>(stored);
            if (!domain.empty())
                flags |= QXUserFound;
            std::string root = static_cast<const char*>(Settings::GetDataRoot(db.c_str()));
            // The group test stands last because it can raise message boxes; it runs only when
            // both paths are local and a server name was found.
            if (IsLocalPath(root) && IsLocalPath(db) && (flags & NetAvailable) && CheckAdminGroupMembership(false))
                flags |= AllowCreateShare;
        }
        // The function pointers fetched above are dead from here on.
        FreeLibrary(druvix);
    }
    // Tracing is kept apart so that an exception in it does not cost the caller the computed
    // flags.
    try {
        TraceLog(5).Format(-1,
            "CQXNetShare::Init LoadLibrary=%d, NetFunctions=%d, NetAvailable=%d, QXUserFound=%d, AllowCreateShare=%d, "
            "DBOnQXShare=%d ",
            druvix != nullptr, (flags & NetFunctions) != 0, (flags & NetAvailable) != 0, (flags & QXUserFound) != 0,
            (flags & AllowCreateShare) != 0, (flags & DBOnQXShare) != 0);
    } catch (...) {
        TraceLog(5).Format(0, "Exception in logging %d,%s", __LINE__, __FILE__);
    }
    return flags;
}

void CQXNetShare::Init()
{
    // Threads that arrive during the first computation wait for it. If it throws, the next call
    // tries again. ComputeFlags must therefore not call Init or HasFlags, which would wait on
    // itself.
    std::call_once(flagsOnce, [] { flagWord = ComputeFlags(); });
}

bool CQXNetShare::HasFlags(int mask)
{
    Init();
    // With a word of 0x03, a mask of 0x06 leaves 0x02 and answers false; a mask of 0 is always
    // true.
    return (flagWord & mask) == mask;
}

bool CheckAdminGroupMembership(bool powerUsers)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        Alert("OpenProcessToken Error %u\n", GetLastError());
        return false;
    }
    DWORD size = 0;
    std::vector<BYTE> block;
    bool member = false;
    PSID wanted = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    // Asking without a buffer is meant to fail with ERROR_INSUFFICIENT_BUFFER and to deliver the
    // needed size; another error ends the test. The steps form one else-if chain so that a failure
    // at any of them still reaches the cleanup below.
    if (!GetTokenInformation(token, TokenGroups, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        Alert("GetTokenInformation Error %u\n", GetLastError());
    } else if (block.assign(size, 0), !GetTokenInformation(token, TokenGroups, block.data(), size, &size)) {
        Alert("GetTokenInformation Error %u\n", GetLastError());
    } else if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                   powerUsers ? DOMAIN_ALIAS_RID_POWER_USERS : DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &wanted)) {
        Alert("AllocateAndInitializeSid Error %u\n", GetLastError());
    } else {
        auto* groups = reinterpret_cast<TOKEN_GROUPS*>(block.data());
        for (DWORD i = 0; i < groups->GroupCount && !member; ++i) {
            if (!EqualSid(groups->Groups[i].Sid, wanted))
                continue;
            char name[256], domain[256];
            DWORD nameSize = sizeof name, domainSize = sizeof domain;
            SID_NAME_USE use;
            if (!LookupAccountSidA(nullptr, groups->Groups[i].Sid, name, &nameSize, domain, &domainSize, &use)) {
                // A SID without an account name still counts; any other lookup error ends the
                // search with false. The name itself plays no part in the answer.
                if (GetLastError() != ERROR_NONE_MAPPED) {
                    Alert("LookupAccountSid Error %u\n", GetLastError());
                    break;
                }
                std::strcpy(name, "NONE_MAPPED");
            }
            // A deny-only group counts as well: an administrator's process running without
            // elevation carries the group in that form.
            member = (groups->Groups[i].Attributes & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY)) != 0;
        }
    }
    // Still null when the chain failed before the SID was allocated.
    if (wanted)
        FreeSid(wanted);
    CloseHandle(token);
    return member;
}

bool CheckPowerUsersGroupMembership()
{
    return CheckAdminGroupMembership(true);
}
