// The application's profile: values kept per user in the registry or in an INI file.
#include "mfc/CWinApp.h"

#include "win32/Profile.h"
#include "win32/Registry.h"

#include <string>
#include <vector>

// Moves later profile calls from the INI file to the registry, since each of them tests
// m_pszRegistryKey. The profile name also loses its ".INI": key "Tools" and application name
// "Demo" lead to Software\Tools\Demo.
void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
    m_strProfileName = m_pszAppName ? CString(m_pszAppName) : m_strExeName;
    m_pszProfileName = m_strProfileName;
}

// The caller must close the key it gets; null means that it could not be opened or created. Reads
// pass create as false, so asking for a missing section does not make one. A null or empty section
// gives the profile's own key.
HKEY CWinApp::GetSectionKey(LPCSTR lpszSection, bool create)
{
    CString path = CString("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
    if (lpszSection && *lpszSection)
        path += CString("\\") + lpszSection;
    HKEY key = nullptr;
    LONG result = create
        ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &key, nullptr)
        : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    return result == ERROR_SUCCESS ? key : nullptr;
}

// A default passes through unsigned: -1 comes back as 4294967295, and a cast to int restores it.
UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (!m_pszRegistryKey)
        return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
    HKEY key = GetSectionKey(lpszSection, false);
    if (!key)
        return static_cast<UINT>(nDefault);
    DWORD value = 0, type = 0, size = sizeof value;
    LONG result = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // A value of another type or width counts as absent, so the default is returned instead of
    // part of it.
    return (result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) ? value : static_cast<UINT>(nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    if (!m_pszRegistryKey) {
        CString text;
        text.Format("%d", nValue);
        return WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
    }
    HKEY key = GetSectionKey(lpszSection, true);
    if (!key)
        return FALSE;
    // The cast keeps the bit pattern, so a negative number survives the round trip through
    // GetProfileInt.
    DWORD value = static_cast<DWORD>(nValue);
    LONG result = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    if (!m_pszRegistryKey) {
        // Room for 4095 characters and the terminator; longer INI text is cut to fit.
        std::vector<char> buffer(4096);
        GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault ? lpszDefault : "", buffer.data(),
            static_cast<DWORD>(buffer.size()), m_pszProfileName);
        return CString(buffer.data());
    }
    HKEY key = GetSectionKey(lpszSection, false);
    if (!key)
        return CString(lpszDefault);
    DWORD type = 0, size = 0;
    CString value(lpszDefault);
    // The first query passes no buffer and only learns the type and the size in bytes.
    if (RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // Registry strings may be stored without a terminator, so one extra zero byte ends the
        // text in any case.
        std::vector<char> buffer(size + 1, '\0');
        if (RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) == ERROR_SUCCESS)
            value = buffer.data();
    }
    RegCloseKey(key);
    return value;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (!m_pszRegistryKey)
        return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
    if (!lpszEntry) {
        // The empty section opens the parent key, from which the section is deleted as a subkey.
        HKEY app = GetSectionKey("", false);
        if (!app)
            return FALSE;
        LONG result = RegDeleteKeyA(app, lpszSection);
        RegCloseKey(app);
        return result == ERROR_SUCCESS;
    }
    // Removing a single value waits for the registry layer to offer it.
    HKEY key = lpszValue ? GetSectionKey(lpszSection, true) : nullptr;
    if (!key)
        return FALSE;
    // The size of a REG_SZ value includes the terminator, so "ab" is written as 3 bytes.
    LONG result = RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
        static_cast<DWORD>(std::string(lpszValue).size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
