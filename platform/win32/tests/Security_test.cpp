/*
 * Reads the group list of the process's own token and compares it with SIDs built by hand, then
 * looks those SIDs up as account names. The token is closed just before the last checks, which
 * need a dead handle.
 */
#include "win32/Security.h"
#include "win32/Windows.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds a SID of two sub-authorities. The caller must release it with FreeSid; a failed
// allocation fails the test and yields null.
PSID Sid(PSID_IDENTIFIER_AUTHORITY authority, DWORD first, DWORD second)
{
    PSID sid = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(authority, 2, first, second, 0, 0, 0, 0, 0, 0, &sid));
    return sid;
}

} // namespace

TEST(Security, TheTokenListsTheProcessGroupsAndTheAdministratorsWhenRoot)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    // The call without a buffer has to fail, yet it stores the bytes needed in size, which then
    // sizes block.
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, block.data(), size, &size));
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(block.data());

    // With an effective group id of 1000, own becomes S-1-22-2-1000.
    SID_IDENTIFIER_AUTHORITY unix = { { 0, 0, 0, 0, 0, 22 } };
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID own = Sid(&unix, 2, getegid());
    PSID admins = Sid(&nt, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    PSID powerUsers = Sid(&nt, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_POWER_USERS);
    bool hasOwn = false, hasAdmins = false, hasPowerUsers = false;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        EXPECT_TRUE(groups->Groups[i].Attributes & SE_GROUP_ENABLED);
        hasOwn = hasOwn || EqualSid(groups->Groups[i].Sid, own);
        hasAdmins = hasAdmins || EqualSid(groups->Groups[i].Sid, admins);
        hasPowerUsers = hasPowerUsers || EqualSid(groups->Groups[i].Sid, powerUsers);
    }
    EXPECT_TRUE(hasOwn);
    EXPECT_FALSE(hasPowerUsers);
    // Membership is demanded of root only; for other users either answer passes.
    if (geteuid() == 0) {
        EXPECT_TRUE(hasAdmins);
    }

    char name[256], domain[256];
    DWORD nameSize = sizeof name, domainSize = sizeof domain;
    SID_NAME_USE use;
    ASSERT_TRUE(LookupAccountSid(nullptr, admins, name, &nameSize, domain, &domainSize, &use));
    EXPECT_STREQ(name, "Administrators");
    EXPECT_STREQ(domain, "BUILTIN");
    nameSize = 3;
    EXPECT_FALSE(LookupAccountSid(nullptr, admins, name, &nameSize, domain, &domainSize, &use));
    // "Administrators" has 14 letters, and the size asked for counts the closing null too.
    EXPECT_EQ(nameSize, 15u);
    // Both sizes are rewritten by each lookup, so they are set back to the full buffers first.
    nameSize = sizeof name;
    domainSize = sizeof domain;
    // A group id may have no entry in the group database, and then there is no name to compare.
    if (const group* g = getgrgid(getegid())) {
        ASSERT_TRUE(LookupAccountSid(nullptr, own, name, &nameSize, domain, &domainSize, &use));
        EXPECT_STREQ(name, g->gr_name);
    }
    EXPECT_FALSE(LookupAccountSid(nullptr, powerUsers, name, &nameSize, domain, &domainSize, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
    EXPECT_FALSE(EqualSid(own, admins));

    FreeSid(own);
    FreeSid(admins);
    FreeSid(powerUsers);
    CloseHandle(token);
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, block.data(), size, &size));
    EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(12345), TOKEN_QUERY, &token));
}
