// Process tokens and security identifiers, as far as a group-membership check needs them. The
// token of a process lists its groups: each group of the Linux process (its effective group and
// supplementary groups) as the SID S-1-22-2-<gid>, and BUILTIN\Administrators (S-1-5-32-544)
// when the process runs as root or belongs to one of the administrators' groups "sudo",
// "wheel" or "admin". No process is a Power User.
#pragma once

#include "win32/WinTypes.h"

typedef HANDLE* PHANDLE;
typedef DWORD* PDWORD;
typedef void* PVOID;

#define TOKEN_QUERY 0x0008

#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_NONE_MAPPED 1332L

#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220
#define DOMAIN_ALIAS_RID_POWER_USERS 0x00000223
#define SECURITY_NT_AUTHORITY { { 0, 0, 0, 0, 0, 5 } }

#define SE_GROUP_MANDATORY 0x00000001
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002
#define SE_GROUP_ENABLED 0x00000004
#define SE_GROUP_USE_FOR_DENY_ONLY 0x00000010

typedef void* PSID;

struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};

struct TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
};
typedef TOKEN_GROUPS* PTOKEN_GROUPS;

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2 };
enum SID_NAME_USE { SidTypeUser = 1, SidTypeGroup, SidTypeDomain, SidTypeAlias, SidTypeWellKnownGroup };

// Only the calling process's token opens.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// TokenGroups only: a TOKEN_GROUPS block with the SIDs it points to inside it.
// ERROR_INSUFFICIENT_BUFFER (with the size needed) when the buffer is too small.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
    DWORD length, PDWORD returnLength);
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD sub0, DWORD sub1,
    DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
PVOID FreeSid(PSID sid);
BOOL EqualSid(PSID sid1, PSID sid2);
// Names the administrators' alias and the Linux groups; ERROR_NONE_MAPPED for other SIDs.
BOOL LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, PDWORD nameLength, LPSTR domainName,
    PDWORD domainLength, SID_NAME_USE* use);
#define LookupAccountSid LookupAccountSidA
