// The registry: keys and typed values in file-backed hives under VIVLET_HOME, one file per root.
// HKEY_LOCAL_MACHINE belongs to the owner of VIVLET_HOME (others may read it, never write it);
// HKEY_CURRENT_USER is the calling user's own hive, which HKEY_USERS shows as its only subkey.
#pragma once

#include "win32/LastError.h"
#include "win32/WinTypes.h"

// These roots are fixed numbers dressed as handles, not addresses, so they must never be
// dereferenced. The cast goes through an unsigned 32-bit value, so with 64-bit pointers
// HKEY_CLASSES_ROOT is 0x0000000080000000, with the upper half zero rather than filled from the
// top bit.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

typedef HKEY* PHKEY;
typedef DWORD REGSAM;

// RegistryHive writes a value's type into the hive file as this number in decimal: "=1:" starts a
// REG_SZ default value, and "Name=4:%01%00%00%00" is a REG_DWORD holding 1, low byte first.
// Renumbering one would change the meaning of values already saved.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
// The combined masks share bit 0x20000: KEY_READ is that bit with 0x01, 0x08 and 0x10, KEY_WRITE
// is that bit with 0x02 and 0x04. So KEY_READ & KEY_WRITE is not zero, and a test for write access
// has to look at KEY_SET_VALUE or KEY_CREATE_SUB_KEY.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define MAXIMUM_ALLOWED 0x02000000

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define ERROR_BAD_PATHNAME 161L

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// Takes no text, so it needs no A form and no forwarder below.
LONG RegCloseKey(HKEY key);
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
    LPDWORD classLength, FILETIME* lastWrite);
// The size comes by value here, so the length of the name cannot be handed back; RegEnumKeyExA
// takes a pointer for that.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
    LPBYTE data, LPDWORD dataSize);
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
    LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWrite);

// The names without the A are inline functions rather than macros, so they follow scope rules and
// leave a method of the same name elsewhere alone.
inline LONG RegOpenKeyEx(HKEY k, LPCSTR s, DWORD o, REGSAM d, PHKEY r) { return RegOpenKeyExA(k, s, o, d, r); }
inline LONG RegOpenKey(HKEY k, LPCSTR s, PHKEY r) { return RegOpenKeyA(k, s, r); }
inline LONG RegCreateKeyEx(HKEY k, LPCSTR s, DWORD r, LPSTR c, DWORD o, REGSAM d, LPSECURITY_ATTRIBUTES sa,
    PHKEY res, LPDWORD disp)
{
    return RegCreateKeyExA(k, s, r, c, o, d, sa, res, disp);
}
inline LONG RegDeleteKey(HKEY k, LPCSTR s) { return RegDeleteKeyA(k, s); }
inline LONG RegQueryValueEx(HKEY k, LPCSTR n, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD s)
{
    return RegQueryValueExA(k, n, r, t, d, s);
}
inline LONG RegSetValueEx(HKEY k, LPCSTR n, DWORD r, DWORD t, const BYTE* d, DWORD s)
{
    return RegSetValueExA(k, n, r, t, d, s);
}
inline LONG RegEnumKeyEx(HKEY k, DWORD i, LPSTR n, LPDWORD nl, LPDWORD r, LPSTR c, LPDWORD cl, FILETIME* t)
{
    return RegEnumKeyExA(k, i, n, nl, r, c, cl, t);
}
inline LONG RegEnumKey(HKEY k, DWORD i, LPSTR n, DWORD s) { return RegEnumKeyA(k, i, n, s); }
inline LONG RegEnumValue(HKEY k, DWORD i, LPSTR n, LPDWORD nl, LPDWORD r, LPDWORD t, LPBYTE d, LPDWORD s)
{
    return RegEnumValueA(k, i, n, nl, r, t, d, s);
}
// Nine of these parameters are LPDWORD, so two of them swapped would still compile. Keep the order
// the same here, in the call below and in the declaration of RegQueryInfoKeyA.
inline LONG RegQueryInfoKey(HKEY k, LPSTR c, LPDWORD cl, LPDWORD r, LPDWORD sk, LPDWORD msk, LPDWORD mc,
    LPDWORD v, LPDWORD mvn, LPDWORD mv, LPDWORD sd, FILETIME* t)
{
    return RegQueryInfoKeyA(k, c, cl, r, sk, msk, mc, v, mvn, mv, sd, t);
}
