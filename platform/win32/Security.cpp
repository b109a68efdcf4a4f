// A SID is laid out as on Windows: revision 1, the count of sub-authorities, the six bytes of the
// identifier authority, then the sub-authorities as 32-bit words.
#include "win32/Security.h"

#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/Process.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Answers group-membership questions in Windows terms from the Linux group database. A caller
// opens a token, asks GetTokenInformation for its groups, then compares those SIDs with one built
// by AllocateAndInitializeSid or has LookupAccountSidA name them. Both the token listing and the
// name lookup use the two authorities below, so a change to the SID form has to be made on both
// sides. Failures return FALSE, in most cases with the last error set here.
constexpr BYTE kUnixAuthority[6] = { 0, 0, 0, 0, 0, 22 };
constexpr BYTE kNtAuthority[6] = { 0, 0, 0, 0, 0, 5 };
constexpr const char* kAdministratorGroups[] = { "sudo", "wheel", "admin" };

// Carries no data: its type alone lets ObjectFromHandleAs tell a token handle from other handles.
// The groups are read afresh at each GetTokenInformation call.
class TokenObject : public KernelObject {};

// Writes each sub-authority lowest byte first, so 544 (0x220) becomes 20 02 00 00. SubAuthority
// reads the words back in host order, which agrees on a little-endian machine.
std::vector<BYTE> MakeSid(const BYTE (&authority)[6], std::initializer_list<DWORD> subAuthorities)
{
    std::vector<BYTE> sid { 1, static_cast<BYTE>(subAuthorities.size()) };
    for (BYTE b : authority)
        sid.push_back(b);
    for (DWORD sub : subAuthorities) {
        for (int i = 0; i < 4; ++i)
            sid.push_back(static_cast<BYTE>(sub >> (8 * i)));
    }
    return sid;
}

// Trusts the count byte at offset 1, so the SID must be fully formed. Two sub-authorities give 8 +
// 4 * 2 = 16 bytes.
size_t SidSize(const BYTE* sid)
{
    return 8 + 4 * static_cast<size_t>(sid[1]);
}

DWORD SubAuthority(const BYTE* sid, int index)
{
    DWORD value;
    // Copied rather than read through a DWORD pointer, since a caller's SID may sit at any
    // alignment.
    std::memcpy(&value, sid + 8 + 4 * index, 4);
    return value;
}

std::vector<gid_t> ProcessGroups()
{
    // The effective group goes first because getgroups may or may not report it; the loop below
    // skips it there, so it is not listed twice.
    std::vector<gid_t> groups { getegid() };
    int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<size_t>(count));
        // On failure the count is -1 and the loop does not run, leaving just the effective group.
        count = getgroups(count, more.data());
        for (int i = 0; i < count; ++i) {
            if (more[static_cast<size_t>(i)] != groups[0])
                groups.push_back(more[static_cast<size_t>(i)]);
        }
    }
    return groups;
}

// Tests the effective user first, then the groups by id. A group name the system does not know is
// passed over.
bool IsAdministrator(const std::vector<gid_t>& groups)
{
    if (geteuid() == 0)
        return true;
    for (const char* name : kAdministratorGroups) {
        if (const group* g = getgrnam(name)) {
            for (gid_t gid : groups) {
                if (gid == g->gr_gid)
                    return true;
            }
        }
    }
    return false;
}

// The length means two things on return: with FALSE it is the size needed including the
// terminator, with TRUE the characters copied without it. For "BUILTIN" that is 8 and 7, so a
// buffer of exactly 7 is refused.
BOOL CopyName(const std::string& text, LPSTR buffer, PDWORD length)
{
    if (!buffer || *length <= text.size()) {
        *length = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

} // namespace

BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE token)
{
    if (!token || process != GetCurrentProcess()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *token = AddHandle(std::make_shared<TokenObject>());
    return TRUE;
}

// Meant to be called twice: once with no buffer or a short one to learn the size, then with a
// block of that size. The groups are gathered again on the second call, so the size is checked
// again too.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information, DWORD length,
    PDWORD returnLength)
{
    if (!ObjectFromHandleAs<TokenObject>(token))
        return FALSE;
    if (informationClass != TokenGroups || !returnLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<gid_t> groups = ProcessGroups();
    std::vector<std::vector<BYTE>> sids;
    for (gid_t gid : groups)
        sids.push_back(MakeSid(kUnixAuthority, { 2, gid }));
    if (IsAdministrator(groups))
        sids.push_back(MakeSid(kNtAuthority, { SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS }));
    // The SIDs start right after the last array entry. With 8-byte pointers, two groups take 8 + 2
    // * 16 = 40 bytes of header and 2 * 16 of SIDs, 72 in all.
    size_t header = offsetof(TOKEN_GROUPS, Groups) + sids.size() * sizeof(SID_AND_ATTRIBUTES);
    size_t needed = header;
    for (const auto& sid : sids)
        needed += sid.size();
    *returnLength = static_cast<DWORD>(needed);
    if (!information || length < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* block = static_cast<BYTE*>(information);
    auto* list = reinterpret_cast<TOKEN_GROUPS*>(block);
    list->GroupCount = static_cast<DWORD>(sids.size());
    BYTE* at = block + header;
    for (size_t i = 0; i < sids.size(); ++i) {
        std::memcpy(at, sids[i].data(), sids[i].size());
        // Points into the caller's own block, so the SIDs live as long as that block, need no
        // FreeSid, and go stale if its bytes are moved.
        list->Groups[i].Sid = at;
        list->Groups[i].Attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
        at += sids[i].size();
    }
    return TRUE;
}

// The caller owns the result and releases it with FreeSid, which matches the calloc here. Of the
// eight values, those past the count are ignored.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD sub0, DWORD sub1,
    DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid)
{
    if (!authority || !sid || subAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = { sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7 };
    auto* made = static_cast<BYTE*>(std::calloc(1, 8 + 4 * static_cast<size_t>(subAuthorityCount)));
    if (!made) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    made[0] = 1;
    made[1] = subAuthorityCount;
    std::memcpy(made + 2, authority->Value, 6);
    for (int i = 0; i < subAuthorityCount; ++i)
        std::memcpy(made + 8 + 4 * i, &subs[i], 4);
    *sid = made;
    return TRUE;
}

PVOID FreeSid(PSID sid)
{
    std::free(sid);
    return nullptr;
}

BOOL EqualSid(PSID sid1, PSID sid2)
{
    if (!sid1 || !sid2)
        return FALSE;
    auto* a = static_cast<const BYTE*>(sid1);
    auto* b = static_cast<const BYTE*>(sid2);
    // Sizes are compared first, so memcmp never runs past the shorter SID.
    return SidSize(a) == SidSize(b) && std::memcmp(a, b, SidSize(a)) == 0;
}

BOOL LookupAccountSidA(LPCSTR, PSID sid, LPSTR name, PDWORD nameLength, LPSTR domainName, PDWORD domainLength,
    SID_NAME_USE* use)
{
    if (!sid || !nameLength || !domainLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* s = static_cast<const BYTE*>(sid);
    std::string account, domain;
    if (s[1] == 2 && !std::memcmp(s + 2, kNtAuthority, 6) && SubAuthority(s, 0) == SECURITY_BUILTIN_DOMAIN_RID
        && SubAuthority(s, 1) == DOMAIN_ALIAS_RID_ADMINS) {
        account = "Administrators";
        domain = "BUILTIN";
    } else if (s[1] == 2 && !std::memcmp(s + 2, kUnixAuthority, 6) && SubAuthority(s, 0) == 2) {
        // The name is copied into a string at once, because getgrgid may reuse its storage on a
        // later call. A gid without a group leaves the account empty and ends in
        // ERROR_NONE_MAPPED.
        if (const group* g = getgrgid(static_cast<gid_t>(SubAuthority(s, 1))))
            account = g->gr_name;
        domain = "Unix Group";
    }
    if (account.empty()) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    DWORD wantedName = *nameLength, wantedDomain = *domainLength;
    // Both copies run even when the first fails, so one call reports both sizes needed.
    BOOL named = CopyName(account, name, &wantedName);
    BOOL domained = CopyName(domain, domainName, &wantedDomain);
    *nameLength = wantedName;
    *domainLength = wantedDomain;
    if (use)
        *use = SidTypeAlias;
    return named && domained;
}
