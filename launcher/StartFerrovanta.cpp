/*
 * Starts a command line as a new process, trying two routes in order. The program is first
 * resolved from the first argument; if that fails, nothing is started. The first route looks up
 * user, password and domain and asks for a logon that applies to network access only. When any
 * step of it fails, it leaves a reason in a shared string, which is logged before the second route
 * starts the same line as the current user. The password passes through several buffers, which are
 * wiped along the way.
 */
#include "StartFerrovanta.h"

#include "CredentialFile.h"
#include "NetShare.h"
#include "SecretWipe.h"
#include "Settings.h"
#include "TraceLogStd.h"
#include "win32/CodePage.h"
#include "win32/CommandLine.h"
#include "win32/DynamicLibrary.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/LogonProcess.h"
#include "win32/Module.h"
#include "win32/PathMapping.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The credential file's entry of the installation's default network password.
constexpr const char kDefaultPasswordKey[] = "(default)";

// Wide text of UTF-8 text.
std::wstring WideOfUtf8(const std::string& utf8)
{
    std::wstring wide;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the number of continuation bytes, and the mask below strips its
        // length bits. For C3 A9, extra is 1, C3 & 1F is 3, and 3 << 6 | 29 gives E9 (hex). A
        // sequence cut off by the end of the text keeps the bits gathered so far.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t code = extra ? c & (0x3F >> extra) : c;
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        wide += static_cast<wchar_t>(code);
        i += 1 + extra;
    }
    return wide;
}

// Wide text of Windows-1252 text.
std::wstring Wide(const std::string& ansi)
{
    return WideOfUtf8(AnsiToUtf8(ansi));
}

using ::Wipe;

// Overwrites the characters in place before the length drops to 0, so the length has to be read
// first. This overload would hide the global ones inside the namespace, hence the using
// declaration above.
void Wipe(CString& text)
{
    int length = text.GetLength();
    WipeBytes(text.GetBuffer(length), static_cast<size_t>(length));
    text.ReleaseBuffer(0);
}

// The program the command line names, as an engine path (a path as it stands, a bare name in the
// program's folder) and as the file system names it.
bool ProgramOf(const char* commandLine, std::string& program, std::string& native)
{
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty() || arguments[0].empty())
        return false;
    program = arguments[0].find_first_of("/\\") == std::string::npos
        ? EnginePath(ProgramFolder()) + "/" + arguments[0]
        : arguments[0];
    return MapPath(program.c_str(), native);
}

// The network user's password: the active datapath's, else the installation's default.
bool NetworkPassword(SecretText& password)
{
    // A password found for the active datapath ends the search, whereas the installation's default
    // counts only when it is not empty. The plain copy is wiped as soon as the SecretText is
    // built.
    CString stored;
    bool found = Settings::GetNetCode(stored);
    password = SecretText(static_cast<const char*>(stored));
    Wipe(stored);
    return found || (credentials::Read(kDefaultPasswordKey, password) && !password.Empty());
}

// Holds both libraries for one scope, so every early return frees them. Function pointers taken
// from them are valid only while this object lives.
class Libraries {
public:
    Libraries() : advapi(LoadLibraryA("ADVAPI32.DLL")), druvix(LoadLibraryA("DruvixDLL.dll")) {}
    ~Libraries()
    {
        if (advapi)
            FreeLibrary(advapi);
        if (druvix)
            FreeLibrary(druvix);
    }
    HMODULE advapi, druvix;
};

// The start with the network user's credentials; false, with the reason, when it did not happen.
bool StartAsNetworkUser(const char* commandLine, const std::string& native, std::string& why)
{
    if (!CQXNetShare::HasFlags(CQXNetShare::DBOnQXShare)) {
        why = "the gallery database does not lie on the product share";
        return false;
    }
    if (!CQXNetShare::HasFlags(CQXNetShare::QXUserFound)) {
        why = "no domain is known for the network user";
        return false;
    }
    Libraries libraries;
    auto logon = libraries.advapi
        ? reinterpret_cast<CreateProcessWithLogonWFunction>(reinterpret_cast<void*>(GetProcAddress(libraries.advapi, "CreateProcessWithLogonW")))
        : nullptr;
    auto userDomain = libraries.druvix
        ? reinterpret_cast<DruvixTextFunction>(reinterpret_cast<void*>(GetProcAddress(libraries.druvix, "GetUserDomain")))
        : nullptr;
    if (!logon) {
        why = "this system offers no network-only logon";
        return false;
    }
    if (!userDomain) {
        why = "the network-share library does not load";
        return false;
    }
    std::string user = CQXNetShare::NetworkUser();
    if (user.empty()) {
        why = "no network user is set";
        return false;
    }
    SecretText password;
    if (!NetworkPassword(password)) {
        why = "no network password is stored for the active datapath nor for the installation";
        return false;
    }
    std::vector<char> domainBuffer(4096, 0);
    userDomain(user.c_str(), domainBuffer.data(), static_cast<int>(domainBuffer.size()));
    // Forces a terminator, so building the string below stops within the buffer even if the call
    // filled it completely.
    domainBuffer.back() = 0;
    std::string domain = domainBuffer.data();
    CString storedDomain;
    if (domain.empty() && Settings::GetNetDomain(storedDomain))
        domain = static_cast<const char*>(storedDomain);

    STARTUPINFOW startup {};
    GetStartupInfoW(&startup);
    PROCESS_INFORMATION process {};
    // The command line is Windows-1252 but the mapped path is UTF-8, so each needs its own
    // conversion. The line is kept in a named string because the logon call takes a writable
    // buffer.
    std::wstring wideLine = Wide(commandLine), wideProgram = WideOfUtf8(native);
    std::wstring wideUser = Wide(user), wideDomain = Wide(domain), widePassword = Wide(password.Text());
    password.Clear();
    BOOL created = logon(wideUser.c_str(), wideDomain.c_str(), widePassword.c_str(), LOGON_NETCREDENTIALS_ONLY,
        wideProgram.c_str(), wideLine.data(), CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE,
        nullptr, nullptr, &startup, &process);
    // Wiped before the result is checked, so that success and failure both pass here.
    Wipe(widePassword);
    if (!created) {
        char text[64];
        std::snprintf(text, sizeof text, "the network logon start failed (error %u)", static_cast<unsigned>(GetLastError()));
        why = text;
        return false;
    }
    if (process.hThread)
        CloseHandle(process.hThread);
    TraceLog(5).Format(1, "StartFerrovanta: started \"%s\" as the network user %s", commandLine, user.c_str());
    return true;
}

} // namespace

int StartFerrovanta(const char* commandLine)
{
    std::string program, native;
    if (!commandLine || !ProgramOf(commandLine, program, native)) {
        TraceLog(5).Format(0, "StartFerrovanta: the command line names no program");
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Every false return of StartAsNetworkUser sets this first, so the log line below has a reason
    // to show.
    std::string why;
    // An exception counts as one more reason to fall back, and must not cross the C interface.
    try {
        if (StartAsNetworkUser(commandLine, native, why))
            return 1;
    } catch (...) {
        why = "the start as the network user failed with an exception";
    }
    TraceLog(5).Format(1, "StartFerrovanta: %s; \"%s\" starts as the current user", why.c_str(), commandLine);
    // CreateProcessA may write to its command line, so it gets a copy; the + 1 takes in the
    // terminating zero.
    std::vector<char> buffer(commandLine, commandLine + std::char_traits<char>::length(commandLine) + 1);
    STARTUPINFOA startup {};
    GetStartupInfoA(&startup);
    PROCESS_INFORMATION process {};
    if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_SEPARATE_WOW_VDM, nullptr,
            nullptr, &startup, &process)) {
        TraceLog(5).Format(0, "StartFerrovanta: \"%s\" could not be started (error %u)", commandLine,
            static_cast<unsigned>(GetLastError()));
        return 0;
    }
    CloseHandle(process.hThread);
    return 1;
}
