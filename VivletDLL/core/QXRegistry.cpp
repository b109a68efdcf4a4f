/*
 * Keeps a program's settings in an ini file and a few texts, such as that file's folder, the
 * user's number and numbered lists, in the registry. Init builds the registry path from the
 * identity and settles the ini file; methods that check initialised_ answer -10 until it has
 * succeeded. Ini access runs through SetString and the GetString overloads, with the program's
 * prefix in the section name. The user variants add the user's prefix to the key and then take the
 * same route. Results are 0 or a negative code, and overloads with a default put it in place of a
 * failed read.
 */
#include "core/QXRegistry.h"

#include "QXImage.h"
#include "win32/File.h"
#include "win32/FileSystem.h"
#include "win32/KernelObject.h"
#include "win32/Module.h"
#include "win32/Mutex.h"
#include "win32/PathMapping.h"
#include "win32/Profile.h"
#include "win32/RuntimeFolder.h"
#include "win32/Wait.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// One limit for every path the store builds or hands out.
constexpr int kPathBuffer = PATH_MAX;
// Holds the identity that InitFromInfoFile reads.
constexpr const char* kInfoFile = "Zelko.inf";
// Name of the settings file that GetIniFilePath appends to the folder it chose.
constexpr const char* kIniFile = "Plaxen.ini";

// Allocates with new[], so the result must be released with delete[]. Null stays null, which lets
// Init keep a missing argument apart from an empty one.
char* Copy(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// The old text is freed before the new one is copied, so text must not point into the field
// itself.
void Replace(char*& field, const char* text)
{
    delete[] field;
    field = Copy(text);
}

bool Empty(const char* text)
{
    return !text || !*text;
}

// The folder of the running program, without its last separator.
KwString ProgramFolderPath()
{
    return EnginePath(ProgramFolder()).c_str();
}

// A folder of that name does not count as a file.
bool FileExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns -6 for a null buffer, else copies as much of text as fits; -12 when it did not fit.
int CopyDefault(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -6;
    size_t length = text ? std::strlen(text) : 0;
    // One byte is kept for the terminator: with size 4, "abcdef" is stored as "abc" and the result
    // is -12.
    size_t n = std::min(length, static_cast<size_t>(size - 1));
    std::memcpy(buffer, text ? text : "", n);
    buffer[n] = 0;
    return n < length ? -12 : 0;
}

const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    return text;
}

// Returns -11 when no number starts the text and leaves result alone. Text behind the number is
// ignored, so "12 px" gives 12, and values outside the range of int are clamped to its ends.
int ParseInt(const char* text, int& result)
{
    text = SkipBlanks(text);
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text)
        return -11;
    result = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return 0;
}

// Independent of the process's locale, so a decimal point is always a point.
int ParseDouble(const char* text, double& result)
{
    text = SkipBlanks(text);
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first. The
    // plus is dropped just before a digit or a point, which leaves "+-1" malformed.
    if (*text == '+' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.'))
        ++text;
    double value = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
    if (end == text || ec == std::errc::invalid_argument)
        return -11;
    result = value;
    return 0;
}

// The comparison is exact: "True" or "1" gives -11 and leaves result alone.
int ParseBool(const char* text, bool& result)
{
    if (!std::strcmp(text, "true"))
        result = true;
    else if (!std::strcmp(text, "false"))
        result = false;
    else
        return -11;
    return 0;
}

// Room for any double as FormatDouble writes it, so that every one reads back whole.
constexpr size_t kDoubleText = 400;

// "%f": six decimals, any magnitude, always with a decimal point; more decimals where six would
// not read back as the same value.
KwString FormatDouble(double value)
{
    char text[kDoubleText];
    // The last byte is held back for the terminator written below.
    std::to_chars_result made = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    double back = 0;
    // Reads the text back to see whether six decimals were enough. 0.5 stays "0.500000"; 0.0000001
    // would come out as "0.000000", so it is written again with as many decimals as it needs. The
    // test value == value leaves out NaN, which differs from itself and would look like a loss.
    if (made.ec == std::errc() && std::from_chars(text, made.ptr, back).ec == std::errc() && back != value
        && value == value)
        made = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed);
    *made.ptr = 0;
    return made.ec == std::errc() ? KwString(text) : KwString("0.000000");
}

KwString FormatInt(int value)
{
    KwString text;
    text.Format("%d", value);
    return text;
}

// Appends a backslash to a non-empty text that does not end in one.
void EndWithBackslash(KwString& path)
{
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
}

int EndWithBackslash(char* buffer, int size)
{
    size_t length = std::strlen(buffer);
    if (length == 0 || buffer[length - 1] == '\\')
        return 0;
    // The backslash and the terminator both need room: "abc" takes 5 bytes. On -9 the buffer keeps
    // its text.
    if (length + 2 > static_cast<size_t>(size))
        return -9;
    buffer[length] = '\\';
    buffer[length + 1] = 0;
    return 0;
}

// List "Files", name "File" and index 3 give "Files\File_0003".
KwString NumberedSubKey(const char* list, const char* name, int index)
{
    KwString subKey;
    subKey.Format("%s\\%s_%04d", list, name, index);
    return subKey;
}

// A key "has content" when it has subkeys or a value with a name or data.
bool KeyHasContent(HKEY key)
{
    DWORD subKeys = 0;
    // A key that cannot be queried counts as having content, so RemoveEmptyKeysUpward leaves it
    // alone.
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr)
        != ERROR_SUCCESS)
        return true;
    if (subKeys > 0)
        return true;
    char name[256];
    // Two bytes are enough, because the question is whether there is data and not what it is.
    // Longer data makes the call fail with ERROR_MORE_DATA, and the test below takes that failure
    // as content.
    BYTE data[2];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name, dataSize = sizeof data, type = 0;
        LONG err = RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataSize);
        if (err == ERROR_NO_MORE_ITEMS)
            return false;
        bool text = type == REG_SZ || type == REG_EXPAND_SZ;
        if (err != ERROR_SUCCESS || nameLength > 0 || (text ? data[0] != 0 : dataSize > 0))
            return true;
    }
}

} // namespace

// GetString is overloaded; the cast picks the form that fills a char buffer, which is what
// ReadTyped calls. Both readers share one signature, so the typed getters differ just in the
// constant they pass.
const QXRegistry::TextReader QXRegistry::kMachineText = static_cast<TextReader>(&QXRegistry::GetString);
const QXRegistry::TextReader QXRegistry::kUserText = static_cast<TextReader>(&QXRegistry::GetUserString);

QXRegistry::QXRegistry()
{
    completeObject = this;
    className = "QXRegistry";
    // The strings start as heap copies, so FreeStrings can release them whether or not an Init
    // ever follows.
    for (char** field : {&identity_.company, &identity_.product, &identity_.version, &shortId_, &iniNameOrPrefix_,
             &iniFilePath_, &keyPath_})
        *field = Copy("");
}

QXRegistry::QXRegistry(const char* applicationName, const char* iniNameOrPrefix) : QXRegistry()
{
    // A constructor cannot return the error code. A caller that needs it creates an empty object
    // and calls InitFromInfoFile itself.
    InitFromInfoFile(applicationName, iniNameOrPrefix);
}

QXRegistry::QXRegistry(const char* company, const char* product, const char* version, const char* shortId,
    const char* iniNameOrPrefix)
    : QXRegistry()
{
    Init(company, product, version, shortId, iniNameOrPrefix);
}

QXRegistry::~QXRegistry()
{
    FreeStrings();
}

// The pointers are cleared as well, so a second call, as from the destructor after Init, does not
// free them twice.
void QXRegistry::FreeStrings()
{
    for (char** field : {&identity_.company, &identity_.product, &identity_.version, &shortId_, &iniNameOrPrefix_,
             &iniFilePath_, &keyPath_}) {
        delete[] *field;
        *field = nullptr;
    }
}

// Replaces the whole identity and can be called again on the same object. It needs a short id and
// at least one of company, product and version; otherwise it returns -6 with the object left
// uninitialised.
int QXRegistry::Init(const char* company, const char* product, const char* version, const char* shortId,
    const char* iniNameOrPrefix)
{
    if (!iniNameOrPrefix)
        iniNameOrPrefix = shortId;
    // The arguments may point into the fields about to be freed.
    KwString keep[5] = {company, product, version, shortId, iniNameOrPrefix};
    const char* args[5] = {company, product, version, shortId, iniNameOrPrefix};
    // Null is carried over as null, because the check below tells a missing argument from an empty
    // one.
    for (int i = 0; i < 5; ++i)
        args[i] = args[i] ? static_cast<const char*>(keep[i]) : nullptr;
    FreeStrings();
    // Cleared before the arguments are checked, so a failed call does not leave the object in use
    // with a mixture of old and new values.
    initialised_ = 0;
    iniFilePath_ = Copy("");
    keyPath_ = Copy("");
    identity_.company = Copy(args[0]);
    identity_.product = Copy(args[1]);
    identity_.version = Copy(args[2]);
    shortId_ = Copy(args[3]);
    iniNameOrPrefix_ = Copy(args[4]);
    if ((!args[0] && !args[1] && !args[2]) || !args[3])
        return -6;
    KwString keyPath;
    // Empty parts are left out: "A", "" and "1" give the path "A\1\". The closing backslash lets
    // RegistryPath append a subkey directly.
    for (const char* part : {args[0], args[1], args[2]})
        if (!Empty(part)) {
            keyPath += part;
            keyPath += '\\';
        }
    Replace(keyPath_, keyPath);
    char path[kPathBuffer];
    // Called for its effect on the fields: it stores the ini path and may replace the prefix. It
    // has to follow the assignment of keyPath_, because it looks up a folder in the registry under
    // that path.
    GetIniFilePath(path, sizeof path);
    initialised_ = 1;
    return 0;
}

// The application name is the section in which the four identity values are looked up. The steps
// that can fail come before Init, so an error here leaves the present identity untouched.
int QXRegistry::InitFromInfoFile(const char* applicationName, const char* iniNameOrPrefix)
{
    KwString folder = ProgramFolderPath();
    // The 2 covers the backslash and the terminator.
    if (folder.GetLength() + std::strlen(kInfoFile) + 2 > static_cast<size_t>(kPathBuffer))
        return -9;
    KwString info = folder + "\\" + kInfoFile;
    // Beside the program, else in the data folder; the current folder is not trusted.
    if (!FileExists(info))
        info = (EnginePath(VivletHome()) + "\\" + kInfoFile).c_str();
    char values[4][511];
    const char* keys[4] = {"Company", "Product", "Version", "ShortId"};
    // A missing value and an empty one both read as length 0, so all four must be filled in.
    for (int i = 0; i < 4; ++i)
        if (GetPrivateProfileStringA(applicationName ? applicationName : "", keys[i], "", values[i], 511, info) == 0)
            return -8;
    return Init(values[0], values[1], values[2], values[3], iniNameOrPrefix);
}

int QXRegistry::GetErrorText(int code, KwString& text)
{
    // The text for a code is at -code - 1: -1 takes entry 0 and -13 takes entry 12. The umlauts
    // are single bytes given as hex escapes. Where a 'b' follows, the literal is split, since 'b'
    // is a hex digit and would be drawn into the escape.
    static const char* const texts[] = {
        "QXRegistry - Fehler: \xFC" "bergebener Puffer zu klein f\xFCr Registry Eintrag",
        "QXRegistry - Fehler: Registry-Key nicht lesbar",
        "QXRegistry - Fehler: Registry-Key existiert nicht",
        "QXRegistry - Fehler: Registry-Key nicht schreibbar",
        "QXRegistry - Fehler: Registry-Key konnte nicht erzeugt werden",
        "QXRegistry - Fehler: falsche/fehlende Aufrufparameter",
        "QXRegistry - Fehler: Ini-Datei nicht schreibbar",
        "QXRegistry - Fehler: Ini-Datei nicht lesbar",
        "QXRegistry - Fehler: \xFC" "bergebener Puffer zu klein f\xFCr Pfad und Name",
        "QXRegistry - Fehler: noch nicht initialisiert",
        "QXRegistry - Fehler: Datenkonvertierung",
        "QXRegistry - Fehler: Default l\xE4nger als Platz in Ziel",
        "QXRegistry - Warnung: Existierender Registry-Key wurde nicht \xFC" "berschrieben",
    };
    // Codes outside -1 to -13 get the general text, which keeps the index within the table.
    text = code <= -1 && code >= -13 ? texts[-code - 1] : "QXRegistry - Fehler: kein g\xFCltiger Fehlercode";
    return 0;
}

int QXRegistry::GetErrorText(int code, char* buffer, int size)
{
    KwString text;
    GetErrorText(code, text);
    // A text that does not fit is cut, and the call still returns 0.
    if (buffer && size > 0)
        CopyDefault(text, buffer, size);
    return 0;
}

int QXRegistry::FlushIniFile()
{
    char path[kPathBuffer];
    if (int err = GetIniFilePath(path, sizeof path))
        return err;
    // With null for section, key and value nothing is written; the call makes Windows flush what
    // it has cached for this file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
    return 0;
}

// With keyPath_ "A\B\1\" the subkey "User" gives "Software\A\B\1\User". A null subkey gives the
// program's own key with a backslash at the end.
KwString QXRegistry::RegistryPath(const char* subKey) const
{
    return KwString("Software\\") + keyPath_ + (subKey ? subKey : "");
}

// The text is the unnamed default value of the subkey, so an entry is a key of its own. Returns -3
// when the key cannot be opened, -2 when its value is unreadable or not text, and -1 when it
// outgrew the buffer.
int QXRegistry::GetRegValue(HKEY root, const char* subKey, KwString& value)
{
    HKEY key;
    if (RegOpenKeyExA(root, RegistryPath(subKey), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -3;
    DWORD type = 0, size = 0;
    int result = -2;
    // The first query asks for type and size alone, so the buffer can be made to fit.
    if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        DWORD room = size + 1;
        char* buffer = value.GetBuffer(static_cast<int>(room));
        LONG err = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &room);
        value.ReleaseBuffer(err == ERROR_SUCCESS ? -1 : 0);
        // The value may have changed since it was measured; if it has become too long, that is
        // reported apart from other failures.
        result = err == ERROR_SUCCESS ? 0 : err == ERROR_MORE_DATA ? -1 : -2;
    }
    RegCloseKey(key);
    return result;
}

int QXRegistry::GetRegValue(HKEY root, const char* subKey, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -6;
    HKEY key;
    if (RegOpenKeyExA(root, RegistryPath(subKey), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -3;
    DWORD type = 0, dataSize = static_cast<DWORD>(size);
    LONG err = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &dataSize);
    RegCloseKey(key);
    // Tested before the type, so a caller can tell a buffer that is too small from a value that is
    // no text. In the latter case the buffer is made empty.
    if (err == ERROR_MORE_DATA)
        return -1;
    if (err != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        buffer[0] = 0;
        return -2;
    }
    return 0;
}

// Creates the key when it is missing. With keepExisting a value that can be read is left as it is
// and -13 is returned, which GetErrorText words as a warning.
int QXRegistry::SetRegValue(HKEY root, const char* subKey, const char* value, bool keepExisting)
{
    if (!value)
        return -6;
    KwString existing;
    if (keepExisting && GetRegValue(root, subKey, existing) == 0)
        return -13;
    HKEY key;
    DWORD disposition;
    char noClass[] = "";
    if (RegCreateKeyExA(root, RegistryPath(subKey), 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
            &key, &disposition)
        != ERROR_SUCCESS)
        return -5;
    LONG err = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
        static_cast<DWORD>(std::strlen(value)));
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? 0 : -4;
}

int QXRegistry::GetNumberedRegValue(HKEY root, const char* list, const char* name, int index, KwString& value)
{
    return GetRegValue(root, NumberedSubKey(list, name, index), value);
}

int QXRegistry::GetNumberedRegValue(HKEY root, const char* list, const char* name, int index, char* buffer,
    int size)
{
    return GetRegValue(root, NumberedSubKey(list, name, index), buffer, size);
}

// Adds the value at the first free number unless the list already holds it, which also returns 0.
// A scan ends at the first number it cannot read, so the entries must be numbered from 0 without a
// gap.
int QXRegistry::AddNumberedRegValue(HKEY root, const char* list, const char* name, const char* value)
{
    if (!list || !name || !value)
        return -6;
    // Entries are read whole: a long one must neither end the scan nor be written over.
    KwString entry;
    int index = 0;
    for (; GetNumberedRegValue(root, list, name, index, entry) == 0; ++index)
        if (!std::strcmp(entry, value))
            return 0;
    return SetRegValue(root, NumberedSubKey(list, name, index), value, false);
}

int QXRegistry::RemoveNumberedRegValue(HKEY root, const char* list, const char* name, const char* value)
{
    if (!list || !name || !value)
        return -6;
    KwString entry;
    int index = 0;
    for (;; ++index) {
        // The end of the list was reached without a match. There is nothing to remove, and that
        // counts as success.
        if (GetNumberedRegValue(root, list, name, index, entry) != 0)
            return 0;
        if (!std::strcmp(entry, value))
            break;
    }
    // A write the hive refuses ends the removal with its error: the entries not yet moved up
    // stay where they are and the last one is not deleted, so no other entry is lost.
    while (GetNumberedRegValue(root, list, name, index + 1, entry) == 0) {
        if (int err = SetRegValue(root, NumberedSubKey(list, name, index), entry, false))
            return err;
        ++index;
    }
    // The last number now holds a value that was already copied to the one before it, or the
    // removed value itself if that was last. Deleting it keeps the numbering free of gaps.
    DeleteKeyAndAllSubkeys(root, RegistryPath(NumberedSubKey(list, name, index)));
    RemoveEmptyKeysUpward(root, RegistryPath(list));
    return 0;
}

// Deletes the key at path and then its parents for as long as they are empty. A path without a
// backslash ends the loop, so the topmost key, "Software" for paths from RegistryPath, is not
// touched.
void QXRegistry::RemoveEmptyKeysUpward(HKEY root, KwString path)
{
    for (int cut; (cut = path.ReverseFind('\\')) >= 0; path = path.Left(cut)) {
        HKEY key;
        // A key that cannot be opened may already be gone, so the walk goes on with its parent.
        if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        bool keep = KeyHasContent(key);
        RegCloseKey(key);
        if (keep)
            return;
        RegDeleteKeyA(root, path);
    }
}

int QXRegistry::SetIniFilePath(const char* folder)
{
    if (!initialised_)
        return -10;
    if (Empty(folder))
        return -6;
    // Drops the remembered path, so the next GetIniFilePath works it out from the folder stored
    // here.
    Replace(iniFilePath_, "");
    return SetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", folder, false);
}

// The return code tells whether the question could be asked; the answer, 1 or 0, goes to result.
int QXRegistry::HasIniFilePath(int* result)
{
    if (!initialised_)
        return -10;
    if (!result)
        return -6;
    char folder[512];
    *result = GetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", folder, sizeof folder) == 0 ? 1 : 0;
    return 0;
}

int QXRegistry::RemoveAllKeys()
{
    if (!initialised_)
        return -10;
    // With no company, product or version the path would name "Software" itself.
    if (Empty(keyPath_))
        return -6;
    KwString path = RegistryPath(nullptr);
    // Takes off the closing backslash, so that the path names the key itself and the upward walk
    // begins there.
    path = path.Left(path.GetLength() - 1);
    DeleteKeyAndAllSubkeys(HKEY_LOCAL_MACHINE, path);
    RemoveEmptyKeysUpward(HKEY_LOCAL_MACHINE, path);
    char user[251];
    // Goes through the user hives loaded under HKEY_USERS. Deletions take place below a user's key
    // and not among those keys, so the index stays right while the loop runs.
    for (DWORD i = 0; RegEnumKeyA(HKEY_USERS, i, user, sizeof user) == ERROR_SUCCESS; ++i)
        DeleteKeyAndAllSubkeys(HKEY_USERS, KwString(user) + "\\" + RegistryPath(nullptr));
    return 0;
}

// The first successful choice is stored in iniFilePath_ and used from then on. The choice falls on
// a name given to Init, else on the folder in the registry, else on the data folder.
int QXRegistry::GetIniFilePath(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -6;
    // A buffer that is too small gives -9 but leaves the stored path intact, so a later call with
    // more room succeeds.
    auto deliver = [&]() {
        if (std::strlen(iniFilePath_) >= static_cast<size_t>(size))
            return -9;
        std::strcpy(buffer, iniFilePath_);
        return 0;
    };
    if (!Empty(iniFilePath_))
        return deliver();
    // A text containing ".ini" is the file's path and not a prefix. It moves to iniFilePath_, and
    // the short id takes over as the prefix that IniSection uses.
    if (iniNameOrPrefix_ && std::strstr(iniNameOrPrefix_, ".ini")) {
        Replace(iniFilePath_, iniNameOrPrefix_);
        Replace(iniNameOrPrefix_, shortId_);
        return deliver();
    }
    KwString folder;
    // The program folder is read-only, as an installed program's is: without a folder in the
    // registry the file lies in the data folder, with everything else kept between runs.
    if (GetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", folder) != 0)
        folder = EnginePath(VivletHome()).c_str();
    // Checked before anything is stored; the 2 covers a backslash and the terminator.
    if (folder.GetLength() + std::strlen(kIniFile) + 2 > static_cast<size_t>(size))
        return -9;
    EndWithBackslash(folder);
    Replace(iniFilePath_, folder + kIniFile);
    return deliver();
}

// On an error path keeps its old content.
int QXRegistry::GetIniFilePath(KwString& path)
{
    char buffer[kPathBuffer];
    int err = GetIniFilePath(buffer, sizeof buffer);
    if (err == 0)
        path = buffer;
    return err;
}

int QXRegistry::GetIniFolder(char* buffer, int size)
{
    KwString folder;
    if (int err = GetIniFolder(folder))
        return err;
    // The buffer overloads of path methods report a lack of room as -9, so the -12 of CopyDefault
    // is translated.
    return CopyDefault(folder, buffer, size) == 0 ? 0 : -9;
}

int QXRegistry::GetIniFolder(KwString& folder)
{
    KwString path;
    if (int err = GetIniFilePath(path))
        return err;
    // Takes the later of the two kinds of separator. For a bare file name both searches give -1,
    // so the folder comes out empty and gets no backslash.
    int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    folder = path.Left(cut + 1);
    EndWithBackslash(folder);
    return 0;
}

int QXRegistry::BackupIniFile()
{
    KwString iniPath;
    if (int err = GetIniFilePath(iniPath))
        return err;
    // ProfileFileName is applied here as in GetString, so both work on the same file and its
    // ".bak" neighbour.
    KwString path = ProfileFileName(iniPath).c_str();
    // FALSE lets the copy replace an older backup.
    return CopyFileA(path, path + ".bak", FALSE) ? 0 : -7;
}

bool QXRegistry::GetIdentity(KwString& company, KwString& product, KwString& version, KwString& shortId)
{
    // Cleared first, so a caller that ignores a false result does not go on with old values.
    company = product = version = shortId = "";
    if (!initialised_)
        return false;
    company = identity_.company;
    product = identity_.product;
    version = identity_.version;
    shortId = shortId_;
    return true;
}

// Null parts count as empty. The result comes from new[] and belongs to the caller.
char* QXRegistry::JoinStrings(const char* a, const char* b, const char* c)
{
    KwString joined = KwString(a ? a : "") + (b ? b : "") + (c ? c : "");
    return Copy(joined);
}

// Reads the text through the given reader and converts it to the type of result. If reading or
// converting fails, result keeps its value, and the overloads with a default then assign it.
template <class T>
int QXRegistry::ReadTyped(TextReader read, const char* section, const char* key, T& result)
{
    // The size follows the type: 6 bytes hold "false" with its terminator, 20 are ample for an
    // int, and kDoubleText takes the longest text FormatDouble writes.
    char text[std::is_same_v<T, bool> ? 6 : std::is_same_v<T, int> ? 20 : kDoubleText];
    if (int err = (this->*read)(section, key, text, sizeof text))
        return err;
    if constexpr (std::is_same_v<T, bool>)
        return ParseBool(text, result);
    else if constexpr (std::is_same_v<T, int>)
        return ParseInt(text, result);
    else
        return ParseDouble(text, result);
}

// Shared check of the ini methods. A missing Init is reported ahead of bad arguments.
int QXRegistry::CheckIniArguments(const char* section, const char* key)
{
    if (!initialised_)
        return -10;
    return Empty(section) || Empty(key) ? -6 : 0;
}

// Prefix "ABC" and section "Main" give "ABC_#_Main", so programs with different prefixes can share
// one ini file.
KwString QXRegistry::IniSection(const char* section) const
{
    return KwString(iniNameOrPrefix_ ? iniNameOrPrefix_ : "") + "_#_" + section;
}

// Handing out numbers is serialised between the processes of a user, so two that start at once
// do not receive the same number.
int QXRegistry::GetUserPrefix(char* buffer, int size)
{
    // Four digits and the terminator.
    char number[5];
    // Once the user has a number, this read is enough and the mutex is not needed.
    if (GetRegValue(HKEY_CURRENT_USER, "User", number, sizeof number) != 0) {
        int stored = 0;
        HANDLE lock = CreateMutexA(nullptr, FALSE, "QXRegistry_UserNumber");
        DWORD waited = lock ? WaitForSingleObject(lock, 10000) : WAIT_FAILED;
        // An abandoned mutex, left by a process that ended while holding it, also passes to the
        // waiter and has to be released like any other.
        bool held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        // Asked again under the mutex, because another process may have stored the number since
        // the first look.
        if (GetRegValue(HKEY_CURRENT_USER, "User", number, sizeof number) != 0) {
            char last[5];
            int next = GetRegValue(HKEY_LOCAL_MACHINE, "LastUser", last, sizeof last) == 0 ? std::atoi(last) + 1 : 1;
            // Numbers stay within the four digits that "User" can be read back with.
            next = next < 1 ? 1 : (next - 1) % 9999 + 1;
            std::snprintf(number, sizeof number, "%.4d", next);
            // A number is this user's only once the user's hive keeps it: one it refuses is
            // handed out to no one, and the machine's count stays where it was.
            stored = SetRegValue(HKEY_CURRENT_USER, "User", number, false);
            if (stored == 0)
                SetRegValue(HKEY_LOCAL_MACHINE, "LastUser", number, false);
        }
        // Released only if the wait succeeded; the handle is closed in either case.
        if (held)
            ReleaseMutex(lock);
        if (lock)
            CloseHandle(lock);
        if (stored != 0)
            return stored;
    }
    return CopyDefault((KwString("User") + number), buffer, size) == 0 ? 0 : -9;
}

// For user number 7 the key "Width" becomes "User0007_#_Width". The first call for a user may
// write to the registry, because GetUserPrefix then assigns the number.
int QXRegistry::UserKey(const char* section, const char* key, KwString& userKey)
{
    if (int err = CheckIniArguments(section, key))
        return err;
    char prefix[16];
    if (int err = GetUserPrefix(prefix, sizeof prefix))
        return err;
    userKey = KwString(prefix) + "_#_" + key;
    return 0;
}

int QXRegistry::SetString(const char* section, const char* key, const char* value)
{
    if (int err = CheckIniArguments(section, key))
        return err;
    char path[kPathBuffer];
    if (int err = GetIniFilePath(path, sizeof path))
        return err;
    // The write reports success as 1; anything else becomes -7.
    return WritePrivateProfileStringA(IniSection(section), key, value, path) == 1 ? 0 : -7;
}

int QXRegistry::SetInt(const char* section, const char* key, int value)
{
    return SetString(section, key, FormatInt(value));
}

int QXRegistry::SetDouble(const char* section, const char* key, double value)
{
    return SetString(section, key, FormatDouble(value));
}

int QXRegistry::SetBool(const char* section, const char* key, bool value)
{
    return SetString(section, key, value ? "true" : "false");
}

// Looks after the file as well as reading from it: a missing file is restored from its backup, and
// a missing backup is made from the file. Returns -14 without a file, -15 when it cannot be opened
// and -8 for a missing or empty value.
int QXRegistry::GetString(const char* section, const char* key, char* buffer, int size)
{
    if (int err = CheckIniArguments(section, key))
        return err;
    if (!buffer || size <= 0)
        return -6;
    char iniPath[kPathBuffer];
    if (int err = GetIniFilePath(iniPath, sizeof iniPath))
        return err;
    KwString path = ProfileFileName(iniPath).c_str();
    KwString backup;
    backup.Format("%s.bak", static_cast<const char*>(path));
    // Must come before the test for -14, so that a lost file is brought back instead of being
    // reported.
    if (!FileExists(path) && FileExists(backup))
        CopyFileA(backup, path, FALSE);
    if (!FileExists(path))
        return -14;
    // Opened just to find out whether it can be read, since the profile call below would give the
    // same empty result for an unreadable file as for a missing key.
    HANDLE probe = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return -15;
    CloseHandle(probe);
    // Makes a first backup where there is none. An existing one is left alone here; BackupIniFile
    // renews it.
    if (!FileExists(backup))
        CopyFileA(path, backup, TRUE);
    return GetPrivateProfileStringA(IniSection(section), key, "", buffer, static_cast<DWORD>(size), path) > 0 ? 0 : -8;
}

int QXRegistry::GetString(const char* section, const char* key, KwString& result)
{
    if (int err = CheckIniArguments(section, key))
        return err;
    char path[kPathBuffer];
    if (int err = GetIniFilePath(path, sizeof path))
        return err;
    KwString text;
    KwString sectionName = IniSection(section);
    // The profile call reports size - 1 when it had to cut the text, so only a shorter result is
    // known to be whole. A value of 127 characters fills the first buffer and is read again with
    // 256.
    for (DWORD size = 128;; size *= 2) {
        DWORD length = GetPrivateProfileStringA(sectionName, key, "", text.GetBuffer(static_cast<int>(size)), size, path);
        text.ReleaseBuffer(static_cast<int>(length));
        if (length < size - 1)
            break;
    }
    // An empty value cannot be told from a missing one and gives -8; result is then left
    // unchanged.
    if (text.IsEmpty())
        return -8;
    result = text;
    return 0;
}

// Whatever made the read fail, the default takes its place. An error can then still come from the
// default itself, -12 when it had to be cut.
int QXRegistry::GetString(const char* section, const char* key, const char* defaultValue, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -6;
    return GetString(section, key, buffer, size) == 0 ? 0 : CopyDefault(defaultValue, buffer, size);
}

// Returns 0 in every case, so a caller cannot tell whether the value or the default was delivered.
int QXRegistry::GetString(const char* section, const char* key, const char* defaultValue, KwString& result)
{
    if (GetString(section, key, result) != 0)
        result = defaultValue ? defaultValue : "";
    return 0;
}

// On an error result keeps its value; -11 means that the text was there but is no number.
int QXRegistry::GetInt(const char* section, const char* key, int& result)
{
    return ReadTyped(kMachineText, section, key, result);
}

int QXRegistry::GetDouble(const char* section, const char* key, double& result)
{
    return ReadTyped(kMachineText, section, key, result);
}

int QXRegistry::GetBool(const char* section, const char* key, bool& result)
{
    return ReadTyped(kMachineText, section, key, result);
}

// The default also replaces a stored text that cannot be converted, not just a missing one.
int QXRegistry::GetInt(const char* section, const char* key, int defaultValue, int& result)
{
    if (ReadTyped(kMachineText, section, key, result) != 0)
        result = defaultValue;
    return 0;
}

int QXRegistry::GetDouble(const char* section, const char* key, double defaultValue, double& result)
{
    if (ReadTyped(kMachineText, section, key, result) != 0)
        result = defaultValue;
    return 0;
}

int QXRegistry::GetBool(const char* section, const char* key, bool defaultValue, bool& result)
{
    if (ReadTyped(kMachineText, section, key, result) != 0)
        result = defaultValue;
    return 0;
}

// The default gets its closing backslash too, so a file name can be appended to either. An empty
// path stays empty and does not turn into a root.
int QXRegistry::GetPath(const char* section, const char* key, const char* defaultValue, KwString& result)
{
    GetString(section, key, defaultValue, result);
    EndWithBackslash(result);
    return 0;
}

// Beyond the codes of GetString this can return -9, when the path fits but the backslash does not.
int QXRegistry::GetPath(const char* section, const char* key, const char* defaultValue, char* buffer, int size)
{
    int err = GetString(section, key, defaultValue, buffer, size);
    return err ? err : EndWithBackslash(buffer, size);
}

int QXRegistry::GetPath(const char* section, const char* key, KwString& result)
{
    int err = GetString(section, key, result);
    if (err == 0)
        EndWithBackslash(result);
    return err;
}

int QXRegistry::GetPath(const char* section, const char* key, char* buffer, int size)
{
    int err = GetString(section, key, buffer, size);
    return err ? err : EndWithBackslash(buffer, size);
}

int QXRegistry::SetUserString(const char* section, const char* key, const char* value)
{
    if (int err = CheckIniArguments(section, key))
        return err;
    // Refused before UserKey is called, so a call that writes nothing does not use up a user
    // number. SetString itself has no such test.
    if (Empty(value))
        return -6;
    KwString userKey;
    int err = UserKey(section, key, userKey);
    return err ? err : SetString(section, userKey, value);
}

int QXRegistry::SetUserInt(const char* section, const char* key, int value)
{
    return SetUserString(section, key, FormatInt(value));
}

int QXRegistry::SetUserDouble(const char* section, const char* key, double value)
{
    return SetUserString(section, key, FormatDouble(value));
}

int QXRegistry::SetUserBool(const char* section, const char* key, bool value)
{
    return SetUserString(section, key, value ? "true" : "false");
}

// Adds the user's prefix to the key and then reads like GetString, with the same restoring of the
// file and the same codes, besides those from obtaining the user number.
int QXRegistry::GetUserString(const char* section, const char* key, char* buffer, int size)
{
    KwString userKey;
    int err = UserKey(section, key, userKey);
    return err ? err : GetString(section, userKey, buffer, size);
}

int QXRegistry::GetUserString(const char* section, const char* key, KwString& result)
{
    KwString userKey;
    int err = UserKey(section, key, userKey);
    return err ? err : GetString(section, userKey, result);
}

int QXRegistry::GetUserString(const char* section, const char* key, const char* defaultValue, char* buffer,
    int size)
{
    if (!buffer || size <= 0)
        return -6;
    // A failure to obtain the user's number also leads to the default.
    return GetUserString(section, key, buffer, size) == 0 ? 0 : CopyDefault(defaultValue, buffer, size);
}

int QXRegistry::GetUserString(const char* section, const char* key, const char* defaultValue, KwString& result)
{
    if (GetUserString(section, key, result) != 0)
        result = defaultValue ? defaultValue : "";
    return 0;
}

// Same conversion as GetInt; kUserText makes ReadTyped read the user's own key.
int QXRegistry::GetUserInt(const char* section, const char* key, int& result)
{
    return ReadTyped(kUserText, section, key, result);
}

int QXRegistry::GetUserDouble(const char* section, const char* key, double& result)
{
    return ReadTyped(kUserText, section, key, result);
}

int QXRegistry::GetUserBool(const char* section, const char* key, bool& result)
{
    return ReadTyped(kUserText, section, key, result);
}

// As with GetInt, a missing or unreadable value of the user gives the default, and the result is
// 0. There is no fallback to the value stored without a user prefix.
int QXRegistry::GetUserInt(const char* section, const char* key, int defaultValue, int& result)
{
    if (ReadTyped(kUserText, section, key, result) != 0)
        result = defaultValue;
    return 0;
}

int QXRegistry::GetUserDouble(const char* section, const char* key, double defaultValue, double& result)
{
    if (ReadTyped(kUserText, section, key, result) != 0)
        result = defaultValue;
    return 0;
}

int QXRegistry::GetUserBool(const char* section, const char* key, bool defaultValue, bool& result)
{
    if (ReadTyped(kUserText, section, key, result) != 0)
        result = defaultValue;
    return 0;
}

// Follows GetPath, with the user's key: value and default alike end in a backslash unless empty.
int QXRegistry::GetUserPath(const char* section, const char* key, const char* defaultValue, KwString& result)
{
    GetUserString(section, key, defaultValue, result);
    EndWithBackslash(result);
    return 0;
}

int QXRegistry::GetUserPath(const char* section, const char* key, const char* defaultValue, char* buffer, int size)
{
    int err = GetUserString(section, key, defaultValue, buffer, size);
    return err ? err : EndWithBackslash(buffer, size);
}

int QXRegistry::GetUserPath(const char* section, const char* key, KwString& result)
{
    int err = GetUserString(section, key, result);
    // The backslash is added after a successful read only, so on an error result stays as the
    // caller had it.
    if (err == 0)
        EndWithBackslash(result);
    return err;
}

int QXRegistry::GetUserPath(const char* section, const char* key, char* buffer, int size)
{
    int err = GetUserString(section, key, buffer, size);
    // An error of the read goes first; -9 from the second step means there was no room for the
    // backslash.
    return err ? err : EndWithBackslash(buffer, size);
}
