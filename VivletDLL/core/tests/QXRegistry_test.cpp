/*
 * Checks a settings store that keeps values in sections of an INI file and in registry keys below
 * Software\company\product\version. A store needs its identity from Init, a constructor or an info
 * file before it can use the INI file; until then such calls return -10. Results are checked both
 * through the store and directly in the files and keys it leaves behind. Failures are brought
 * about with garbled hive files and with a hook on file replacement. The exact texts and user
 * numbers expected need a home without settings from an earlier test.
 */
#include "core/QXRegistry.h"
#include "core/QXRegistryMFC.h"

#include "ForkedProcesses.h"
#include "win32/AtomicFile.h"
#include "win32/Profile.h"
#include "win32/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Home()
{
    return VivletHome();
}

// A file that cannot be opened reads as empty text, just like an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An ofstream does not create folders, so the parents are made first. An existing file is
// replaced.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Serves for the store's registry values as well, since each of them is a key of its own: setting
// X makes the key Software\X.
bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A store on an INI file of its own in the home, identity Maker\Product\1.0\, short id "VURuzided".
class Store : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(store.Init("Maker", "Product", "1.0", "VURuzided", "test.ini"), 0);
    }
    std::string Ini() { return ReadFile(Home() + "/test.ini"); }

    QXRegistry store;
};

} // namespace

TEST(QXRegistryState, UninitialisedStoreRefusesIniAccessButReachesTheRegistry)
{
    QXRegistry store;
    KwString text;
    int n;
    EXPECT_EQ(store.GetString("S", "K", text), -10);
    EXPECT_EQ(store.SetString("S", "K", "v"), -10);
    EXPECT_EQ(store.GetUserInt("S", "K", n), -10);
    EXPECT_EQ(store.RemoveAllKeys(), -10);
    // The form with a default succeeds even without an identity and hands back the default, unlike
    // the forms above.
    EXPECT_EQ(store.GetInt("S", "K", 7, n), 0);
    EXPECT_EQ(n, 7);

    // Without an identity the key path has no parts, so X lies directly below Software.
    ASSERT_EQ(store.SetRegValue(HKEY_LOCAL_MACHINE, "X", "machine", false), 0);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\X"));
    EXPECT_EQ(store.GetRegValue(HKEY_LOCAL_MACHINE, "X", text), 0);
    EXPECT_STREQ(text, "machine");

    QXRegistryMFC mfc;
    EXPECT_EQ(mfc.DeleteEntry("S", "K"), -10);
    EXPECT_STREQ(mfc.className, "QXRegistryMFC");
    EXPECT_STREQ(store.className, "QXRegistry");
}

TEST(QXRegistryState, InitBuildsTheKeyPathFromTheGivenParts)
{
    QXRegistry store;
    // A null part is left out of the path together with its backslash, giving Software\A\B. The
    // INI name may be null too.
    ASSERT_EQ(store.Init("A", nullptr, "B", "id", nullptr), 0);
    ASSERT_EQ(store.SetRegValue(HKEY_CURRENT_USER, "K", "v", false), 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\A\\B\\K"));
    // At least one part of the path must be given, and so must the id, as the last check shows.
    // The failed call also takes away the identity set by the Init above.
    EXPECT_EQ(store.Init(nullptr, nullptr, nullptr, "id", nullptr), -6);
    KwString text;
    EXPECT_EQ(store.GetString("S", "K", text), -10) << "a failed Init leaves the store uninitialised";
    EXPECT_EQ(store.Init("A", "B", "C", nullptr, nullptr), -6);
}

TEST(QXRegistryState, IdentityComesFromTheInfoFileBesideTheProgramOrInTheDataFolder)
{
    const std::string programDir = Home() + "/program";
    setenv("VIVLET_PROGRAM_DIR", programDir.c_str(), 1);
    const char* info = "[VURuzided]\r\nCompany=Maker\r\nProduct=Product\r\nVersion=2.0\r\nShortId=VUR\r\n";
    // The two files differ in their company, so the company read back tells which of them was
    // used.
    WriteFile(Home() + "/Zelko.inf", info);
    WriteFile(programDir + "/Zelko.inf", "[VURuzided]\r\nCompany=Beside\r\nProduct=P\r\nVersion=1\r\nShortId=B\r\n");

    QXRegistry beside("VURuzided", "x.ini");
    KwString company, product, version, shortId;
    ASSERT_TRUE(beside.GetIdentity(company, product, version, shortId));
    EXPECT_STREQ(company, "Beside");

    // Once the file beside the program is gone, a new store falls back to the one in the data
    // folder.
    std::filesystem::remove(programDir + "/Zelko.inf");
    QXRegistry data("VURuzided", "x.ini");
    ASSERT_TRUE(data.GetIdentity(company, product, version, shortId));
    EXPECT_STREQ(company, "Maker");
    EXPECT_STREQ(shortId, "VUR");

    // An empty Version counts as missing: the call returns -8 and the store keeps no part of the
    // identity.
    WriteFile(Home() + "/Zelko.inf", "[VURuzided]\r\nCompany=Maker\r\nProduct=Product\r\nVersion=\r\nShortId=VUR\r\n");
    QXRegistry incomplete;
    EXPECT_EQ(incomplete.InitFromInfoFile("VURuzided", nullptr), -8);
    EXPECT_FALSE(incomplete.GetIdentity(company, product, version, shortId));
    unsetenv("VIVLET_PROGRAM_DIR");
}

TEST(QXRegistryState, IniFileAndSectionsFollowTheNameOrPrefix)
{
    // A last argument such as my.ini names the INI file, and the short id then becomes the prefix
    // of its sections.
    QXRegistry named("Maker", "Product", "1.0", "VURuzided", "my.ini");
    ASSERT_EQ(named.SetInt("Sec", "N", 3), 0);
    EXPECT_EQ(ReadFile(Home() + "/my.ini"), "[VURuzided_#_Sec]\r\nN=3\r\n");

    const std::string data = Home() + "/Data";
    std::filesystem::create_directories(data);
    // The folder is set through one store and used by another made later with the same company,
    // product and version, so it is kept outside the object.
    ASSERT_EQ(named.SetIniFilePath(data.c_str()), 0);
    int has = 0;
    EXPECT_EQ(named.HasIniFilePath(&has), 0);
    EXPECT_EQ(has, 1);
    // "Prefix" is not taken as a file name: it replaces the id in front of the section, and the
    // values go to Plaxen.ini.
    QXRegistry prefixed("Maker", "Product", "1.0", "id", "Prefix");
    ASSERT_EQ(prefixed.SetString("Sec", "K", "v"), 0);
    EXPECT_EQ(ReadFile(data + "/Plaxen.ini"), "[Prefix_#_Sec]\r\nK=v\r\n");
    KwString path;
    ASSERT_EQ(prefixed.GetIniFilePath(path), 0);
    // The path handed out joins folder and file with a backslash, although the file itself is
    // found on disk in that folder.
    EXPECT_STREQ(path, (data + "\\Plaxen.ini").c_str());
    EXPECT_EQ(prefixed.FlushIniFile(), 0);
}

// The program folder is read-only: when the machine's settings cannot name the folder of the
// settings file (no value, or a hive that cannot be read), the file lies in the home.
TEST(QXRegistryState, WithoutAFolderFromTheMachineTheIniFileLiesInTheHomeNeverBesideTheProgram)
{
    const std::string programDir = Home() + "/program";
    const std::string hive = Home() + "/registry/machine.hive";
    // The folder has to exist, because is_empty below throws on a missing one.
    std::filesystem::create_directories(programDir);
    setenv("VIVLET_PROGRAM_DIR", programDir.c_str(), 1);
    struct Case {
        const char* what;
        const char* machineHive; // null: no hive at all
    } cases[] = {
        {"no machine settings", nullptr},
        {"a garbled machine hive", "\x01\x02garbled\n[[[\n\xff"},
    };
    for (const Case& c : cases) {
        // Both files are removed before each case, so that neither a value nor a hive left by the
        // case before can decide the result.
        std::filesystem::remove(Home() + "/Plaxen.ini");
        std::filesystem::remove(hive);
        if (c.machineHive)
            WriteFile(hive, c.machineHive);
        // With a null last argument the values go to Plaxen.ini, under sections that begin with
        // the short id.
        QXRegistry store("Maker", "Product", "1.0", "VURuzided", nullptr);
        ASSERT_EQ(store.SetString("Sec", "K", "v"), 0) << c.what;
        EXPECT_EQ(ReadFile(Home() + "/Plaxen.ini"), "[VURuzided_#_Sec]\r\nK=v\r\n") << c.what;
        KwString path;
        ASSERT_EQ(store.GetIniFilePath(path), 0);
        EXPECT_STREQ(path, (Home() + "\\Plaxen.ini").c_str()) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(programDir)) << c.what << ": nothing written beside the program";
    }
    std::filesystem::remove(hive);
    unsetenv("VIVLET_PROGRAM_DIR");
}

TEST_F(Store, TypedValuesAreStoredAsTextAndCheckedWhenRead)
{
    ASSERT_EQ(store.SetInt("S", "Int", -17), 0);
    ASSERT_EQ(store.SetDouble("S", "Double", 1234.5), 0);
    ASSERT_EQ(store.SetBool("S", "Bool", true), 0);
    EXPECT_EQ(Ini(), "[VURuzided_#_S]\r\nInt=-17\r\nDouble=1234.500000\r\nBool=true\r\n");
    // The six decimals seen in 1234.500000 are not enough for these numbers: 1e-7 would be stored
    // as 0.000000 and read back as 0. Each must be written with as many digits as it takes to get
    // the same double again.
    for (double exact : {1.0 / 3, 1e-7, -2.0 / 3e9, 123456789.123456789, 1.5e19, 1e300}) {
        double back = 0;
        ASSERT_EQ(store.SetDouble("S", "Exact", exact), 0);
        EXPECT_EQ(store.GetDouble("S", "Exact", back), 0);
        EXPECT_EQ(back, exact) << "read back exactly";
    }

    // A number is read from the start of the text and the rest is ignored: "12abc" gives 12, and "
    // -3.25" gives -3 as an int. A text that starts with no number gives -11. A bool must be
    // exactly "true" or "false", so "True" is refused.
    struct Case {
        const char* stored;
        int intResult;
        int intValue;
        int doubleResult;
        double doubleValue;
        int boolResult;
        bool boolValue;
    } cases[] = {
        {"12abc", 0, 12, 0, 12.0, -11, false},
        {"abc", -11, 0, -11, 0, -11, false},
        {"  -3.25", 0, -3, 0, -3.25, -11, false},
        {"0.1", 0, 0, 0, 0.1, -11, false},
        {"True", -11, 0, -11, 0, -11, false},
        {"false", -11, 0, -11, 0, 0, false},
        {"true", -11, 0, -11, 0, 0, true},
    };
    for (const auto& c : cases) {
        // Written past the store, under the full section name it would build itself, so that texts
        // its typed setters would not write can be read.
        WritePrivateProfileStringA("VURuzided_#_T", "V", c.stored, "test.ini");
        int i = 0;
        double d = 0;
        bool b = false;
        EXPECT_EQ(store.GetInt("T", "V", i), c.intResult) << c.stored;
        EXPECT_EQ(store.GetDouble("T", "V", d), c.doubleResult) << c.stored;
        EXPECT_EQ(store.GetBool("T", "V", b), c.boolResult) << c.stored;
        // The variables start at zero and must still be zero after a refused read.
        EXPECT_EQ(i, c.intResult == 0 ? c.intValue : 0) << c.stored;
        EXPECT_EQ(d, c.doubleResult == 0 ? c.doubleValue : 0) << c.stored;
        EXPECT_EQ(b, c.boolResult == 0 && c.boolValue) << c.stored;
    }
    int i;
    double d;
    bool b;
    EXPECT_EQ(store.GetInt("T", "Missing", 5, i), 0);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(store.GetDouble("T", "Missing", 0.5, d), 0);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(store.GetBool("T", "Missing", true, b), 0);
    EXPECT_TRUE(b);
    // The entry V exists in section T, so it is the empty section name alone that is refused here.
    EXPECT_EQ(store.GetInt("", "V", i), -6);
    EXPECT_EQ(store.SetString("T", nullptr, "v"), -6);
}

TEST_F(Store, TextAndPathGettersWithAndWithoutDefaults)
{
    ASSERT_EQ(store.SetString("S", "Data", "C:\\Data"), 0);
    ASSERT_EQ(store.SetString("S", "Ended", "C:\\Data\\"), 0);
    char buf[4];
    // A default that does not fit is cut and reported: four bytes hold "ABC" and the terminator,
    // and the result is -12. "AB" fits and gives 0.
    EXPECT_EQ(store.GetString("S", "Missing", "ABCDEF", buf, sizeof buf), -12);
    EXPECT_STREQ(buf, "ABC");
    EXPECT_EQ(store.GetString("S", "Missing", "AB", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "AB");
    EXPECT_EQ(store.GetString("S", "Missing", "AB", nullptr, 4), -6);
    // This form has no default; buf is the target here, and a missing entry gives -8.
    EXPECT_EQ(store.GetString("S", "Missing", buf, sizeof buf), -8);
    // A stored text that is cut still gives 0, unlike the cut default above, so the result does
    // not tell the caller that "C:\Data" became "C:\".
    EXPECT_EQ(store.GetString("S", "Data", buf, sizeof buf), 0) << "INI texts are cut to the buffer";
    EXPECT_STREQ(buf, "C:\\");

    KwString path;
    EXPECT_EQ(store.GetPath("S", "Data", path), 0);
    EXPECT_STREQ(path, "C:\\Data\\");
    EXPECT_EQ(store.GetPath("S", "Ended", path), 0);
    EXPECT_STREQ(path, "C:\\Data\\");
    // A default path is given its closing backslash just like a stored one, while "Ended" above
    // shows that no second one is added.
    EXPECT_EQ(store.GetPath("S", "Missing", "SOUND", path), 0);
    EXPECT_STREQ(path, "SOUND\\");
    EXPECT_EQ(store.GetPath("S", "Missing", path), -8);
    // "C:\Data" and its terminator fill 8 bytes exactly; the added backslash needs a ninth.
    char exact[8];
    EXPECT_EQ(store.GetPath("S", "Data", exact, sizeof exact), -9) << "no room for the backslash";
    char room[9];
    EXPECT_EQ(store.GetPath("S", "Data", room, sizeof room), 0);
    EXPECT_STREQ(room, "C:\\Data\\");

    std::string longText(300, 'x');
    ASSERT_EQ(store.SetString("S", "Long", longText.c_str()), 0);
    KwString text;
    EXPECT_EQ(store.GetString("S", "Long", text), 0);
    EXPECT_EQ(std::string(text), longText) << "the string form grows its buffer";
    // A null value removes the entry, so the next read finds it missing instead of empty.
    ASSERT_EQ(store.SetString("S", "Long", nullptr), 0);
    EXPECT_EQ(store.GetString("S", "Long", text), -8);
}

TEST_F(Store, ReadingRestoresAMissingIniFileFromItsBackup)
{
    ASSERT_EQ(store.SetString("S", "K", "v"), 0);
    char buf[16];
    ASSERT_EQ(store.GetString("S", "K", buf, sizeof buf), 0);
    EXPECT_EQ(ReadFile(Home() + "/test.ini.bak"), Ini()) << "the first read made a backup";
    // Only the INI file goes; the backup stays and supplies the next read.
    std::filesystem::remove(Home() + "/test.ini");
    EXPECT_EQ(store.GetString("S", "K", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "v");
    // The INI file has to be removed again, since the read above brought it back. With the backup
    // gone as well there is nothing to restore from, and the result is -14.
    std::filesystem::remove(Home() + "/test.ini");
    std::filesystem::remove(Home() + "/test.ini.bak");
    EXPECT_EQ(store.GetString("S", "K", buf, sizeof buf), -14);
}

TEST_F(Store, UsersReceiveNumbersAndKeepTheirOwnKeys)
{
    bool b;
    // Though this read fails, it already gives the user a number. It is kept in the user's key
    // "User", and the machine's "LastUser" holds the number handed out last.
    EXPECT_EQ(store.GetUserBool("S", "Flag", b), -14) << "no INI file yet";
    char number[8];
    EXPECT_EQ(store.GetRegValue(HKEY_CURRENT_USER, "User", number, sizeof number), 0);
    EXPECT_STREQ(number, "0001");
    EXPECT_EQ(store.GetRegValue(HKEY_LOCAL_MACHINE, "LastUser", number, sizeof number), 0);
    EXPECT_STREQ(number, "0001");

    ASSERT_EQ(store.SetUserDouble("S", "Zoom", 2.5), 0);
    EXPECT_EQ(store.SetUserString("S", "Zoom", ""), -6);
    // The same section and key without a user. It lies beside the user's entry, which is told
    // apart by the User0001_#_ in front of its key, so neither write replaces the other.
    ASSERT_EQ(store.SetString("S", "Zoom", "machine"), 0);
    double d = 0;
    EXPECT_EQ(store.GetUserDouble("S", "Zoom", d), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(Ini(), "[VURuzided_#_S]\r\nUser0001_#_Zoom=2.500000\r\nZoom=machine\r\n");

    // Another user of the same machine values: a fresh "User" key is handed the next number.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Maker\\Product\\1.0\\User");
    // The user is now number 0002 and has no Zoom yet, so the default comes back and not the 2.5
    // stored for 0001.
    EXPECT_EQ(store.GetUserDouble("S", "Zoom", 9.0, d), 0);
    EXPECT_EQ(d, 9.0);
    EXPECT_EQ(store.GetRegValue(HKEY_CURRENT_USER, "User", number, sizeof number), 0);
    EXPECT_STREQ(number, "0002");
}

// A user hive that refuses every change (a damaged line in it) keeps no user number: none is
// handed out, per-user values read their defaults and are not written, and the machine's count
// of users stays as it was however often they are asked for.
TEST_F(Store, AUserHiveThatKeepsNoNumberHandsOutNone)
{
    // Written before the hive is damaged, so that there is an INI text to compare with afterwards.
    ASSERT_EQ(store.SetString("S", "Zoom", "machine"), 0);
    WriteFile(Home() + "/registry/user-" + std::to_string(geteuid()) + ".hive", "\x01\x02garbled\n[[[\n\xff");
    const std::string before = Ini();
    // Several rounds, because a count raised by each failed attempt would show only when asking is
    // repeated.
    for (int round = 0; round < 3; ++round) {
        EXPECT_NE(store.SetUserDouble("S", "Zoom", 2.5), 0) << "round " << round;
        double d = 0;
        EXPECT_EQ(store.GetUserDouble("S", "Zoom", 9.0, d), 0);
        EXPECT_EQ(d, 9.0);
    }
    EXPECT_EQ(Ini(), before) << "no value under a number no one keeps";
    char number[8];
    // The machine has handed out no number, so its value must still be absent.
    EXPECT_NE(store.GetRegValue(HKEY_LOCAL_MACHINE, "LastUser", number, sizeof number), 0);
}

TEST_F(Store, RegistryValuesKeepExistingAndReportShortBuffers)
{
    ASSERT_EQ(store.SetRegValue(HKEY_LOCAL_MACHINE, "Key", "first", false), 0);
    // The last argument set to true keeps an existing value: the call returns -13 and "first"
    // stays.
    EXPECT_EQ(store.SetRegValue(HKEY_LOCAL_MACHINE, "Key", "second", true), -13);
    char buf[6];
    EXPECT_EQ(store.GetRegValue(HKEY_LOCAL_MACHINE, "Key", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "first");
    // "first" needs 6 bytes with its terminator. With 5 a registry read fails with -1, where an
    // INI read would cut the text and return 0.
    EXPECT_EQ(store.GetRegValue(HKEY_LOCAL_MACHINE, "Key", buf, 5), -1);
    EXPECT_EQ(store.GetRegValue(HKEY_LOCAL_MACHINE, "Absent", buf, sizeof buf), -3);
    KwString text;
    EXPECT_EQ(store.GetErrorText(-1, text), 0);
    EXPECT_STREQ(text, "QXRegistry - Fehler: \xFC" "bergebener Puffer zu klein f\xFCr Registry Eintrag");
    // A message is cut to the buffer without an error: six bytes hold "QXReg" and the terminator.
    EXPECT_EQ(store.GetErrorText(-14, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "QXReg");
    store.GetErrorText(-14, text);
    EXPECT_STREQ(text, "QXRegistry - Fehler: kein g\xFCltiger Fehlercode");
}

TEST_F(Store, NumberedListsStayWithoutGaps)
{
    // Entries are numbered from 0: "one" is 0, "two" 1 and "three" 2. Adding "two" again succeeds
    // but leaves the list as it is.
    for (const char* v : {"one", "two", "three", "two"})
        ASSERT_EQ(store.AddNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", v), 0);
    KwString text;
    EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 2, text), 0);
    EXPECT_STREQ(text, "three");
    EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 3, text), -3) << "no duplicate added";

    // Entry 1 goes and "three" moves up from 2 to 1, which leaves 2 free. Reading by rising number
    // would stop at a gap, so none may remain.
    ASSERT_EQ(store.RemoveNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", "two"), 0);
    EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 1, text), 0);
    EXPECT_STREQ(text, "three");
    EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 2, text), -3);
    const std::string list = "Software\\Maker\\Product\\1.0\\Lists";
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, list));

    // Removing the last entry also takes the emptied list key and its empty parents, up to but not
    // including Software. This holds here because the test uses no per-user value; a "User" key
    // would keep the parents.
    store.RemoveNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", "one");
    store.RemoveNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", "three");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, list));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Maker")) << "parents left empty go too";
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
}

// A removal whose write the hive refuses says so, and loses no other entry of the list.
TEST_F(Store, ARemovalTheHiveRefusesFailsAndLosesNoOtherEntry)
{
    for (const char* v : {"one", "two", "three", "four"})
        ASSERT_EQ(store.AddNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", v), 0);
    int writes = 0;
    // Lets the first file replacement of the removal through and refuses the second, so the
    // removal is stopped halfway.
    SetFileReplaceHook([&](const std::string&) { return ++writes == 2 ? ERROR_DISK_FULL : ERROR_SUCCESS; });
    int removed = store.RemoveNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", "two");
    // The hook holds a reference to the local counter and would also refuse or count later writes,
    // so it is taken out before anything else is checked.
    SetFileReplaceHook({});
    EXPECT_NE(removed, 0);
    std::vector<std::string> left;
    KwString text;
    // The loop stops at the first missing number, so an entry behind a gap counts as lost too.
    // Whether "two" is still there is left open.
    for (int i = 0; store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", i, text) == 0; ++i)
        left.push_back(static_cast<const char*>(text));
    for (const char* kept : {"one", "three", "four"})
        EXPECT_NE(std::find(left.begin(), left.end(), kept), left.end()) << kept;
}

TEST_F(Store, NumberedListsKeepLongEntries)
{
    // The long entry stands between two short ones, so that looking for duplicates, moving up and
    // removing all have to pass over it.
    const std::string longEntry(600, 'p');
    for (const char* v : {"one", longEntry.c_str(), "three"})
        ASSERT_EQ(store.AddNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", v), 0);
    KwString text;
    ASSERT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 1, text), 0);
    EXPECT_EQ(std::string(text), longEntry) << "a long entry is not written over";
    ASSERT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 2, text), 0);
    EXPECT_STREQ(text, "three");
    ASSERT_EQ(store.AddNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", longEntry.c_str()), 0);
    EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 3, text), -3) << "no duplicate added";

    // The list goes from one, long, three to long, three, and with the next removal to three
    // alone.
    ASSERT_EQ(store.RemoveNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", "one"), 0);
    ASSERT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 0, text), 0);
    EXPECT_EQ(std::string(text), longEntry) << "moved up whole";
    ASSERT_EQ(store.RemoveNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", longEntry.c_str()), 0);
    ASSERT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 0, text), 0);
    EXPECT_STREQ(text, "three");
    EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", "Recent", 1, text), -3);
}

TEST_F(Store, RemoveAllKeysTouchesOnlyTheProductsKeys)
{
    ASSERT_EQ(store.SetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", "x", false), 0);
    ASSERT_EQ(store.SetRegValue(HKEY_CURRENT_USER, "User", "0001", false), 0);
    // Shares the company with the fixture's store, so the removal must stop below Maker and leave
    // this product's key.
    QXRegistry other("Maker", "Other", "1.0", "o", "o.ini");
    ASSERT_EQ(other.SetRegValue(HKEY_LOCAL_MACHINE, "Keep", "x", false), 0);

    // Init accepts empty parts where it refuses nulls, but then the path has nothing below
    // Software, and removing it would take the keys of every product.
    QXRegistry empty("", "", "", "id", "e.ini");
    EXPECT_EQ(empty.RemoveAllKeys(), -6) << "an empty key path would name Software itself";

    EXPECT_EQ(store.RemoveAllKeys(), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Maker\\Product"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Maker\\Product\\1.0"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Maker\\Other\\1.0\\Keep"));
}

TEST_F(Store, TwoProcessesWritingKeepBothTheirValues)
{
    EXPECT_TRUE(RunInChildren(2, [](int p) {
        // Each child makes a store of its own on the same INI file and hive, and returns the
        // number of its failed writes.
        QXRegistry mine("Maker", "Product", "1.0", "VURuzided", "test.ini");
        int failures = 0;
        for (int i = 0; i < 30; ++i) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
            failures += mine.SetInt("Race", key.c_str(), i) != 0;
            failures += mine.AddNumberedRegValue(HKEY_CURRENT_USER, "Lists", key.c_str(), "x") != 0;
        }
        return failures;
    }));
    // If a process wrote back a state read before the other's latest change, that change would be
    // lost and one of the 60 keys would be missing here.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 30; ++i) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
            int value = -1;
            EXPECT_EQ(store.GetInt("Race", key.c_str(), value), 0);
            EXPECT_EQ(value, i);
            KwString text;
            EXPECT_EQ(store.GetNumberedRegValue(HKEY_CURRENT_USER, "Lists", key.c_str(), 0, text), 0);
        }
}

TEST(QXRegistryMFCForms, CStringFormsReadAtMost511Characters)
{
    QXRegistryMFC store;
    ASSERT_EQ(store.Init("Maker", "Product", "1.0", "VURuzided", "mfc.ini"), 0);
    CString result;
    EXPECT_EQ(store.GetString(CString("S"), CString("Missing"), CString("SOUND"), result), 0);
    EXPECT_STREQ(result, "SOUND");
    EXPECT_EQ(store.GetPath(CString("S"), CString("Missing"), CString("SOUND"), result), 0);
    EXPECT_STREQ(result, "SOUND\\");
    // The 600 characters exceed the 511 this form can take, so the default is cut and reported
    // with -12.
    EXPECT_EQ(store.GetString(CString("S"), CString("Missing"), CString(std::string(600, 'd').c_str()), result), -12);
    EXPECT_STREQ(result, "SOUND\\") << "a cut default leaves the result alone";

    ASSERT_EQ(store.SetString(CString("S"), CString("Long"), CString(std::string(600, 'x').c_str())), 0);
    // A stored text is cut to 511 characters and still gives 0, as with the plain buffer form.
    EXPECT_EQ(store.GetString(CString("S"), CString("Long"), result), 0);
    EXPECT_EQ(std::string(result), std::string(511, 'x'));
    // A text of 511 characters just fits, but the closing backslash would be the 512th, so the
    // path form gives -9.
    ASSERT_EQ(store.SetString(CString("S"), CString("Edge"), CString(std::string(511, 'p').c_str())), 0);
    EXPECT_EQ(store.GetPath(CString("S"), CString("Edge"), result), -9);

    ASSERT_EQ(store.SetUserDouble(CString("S"), CString("Zoom"), 2.5), 0);
    double d = 0;
    EXPECT_EQ(store.GetUserDouble(CString("S"), CString("Zoom"), d), 0);
    EXPECT_EQ(d, 2.5);
    int n = 0;
    // The stored text consists of x characters and starts with no number, hence -11.
    EXPECT_EQ(store.GetInt(CString("S"), CString("Long"), n), -11);
    EXPECT_EQ(store.DeleteEntry(CString("S"), CString("Long")), 0);
    EXPECT_EQ(store.GetString(CString("S"), CString("Long"), result), -8);

    // A value written through one interface is read through the other, so both must work on the
    // same store.
    IQXRegistry* plain = &store;
    EXPECT_EQ(plain->SetInt("S", "Via", 4), 0) << "the store is reachable through the plain interface";
    IQXRegistryMFC* forms = &store;
    EXPECT_EQ(forms->GetInt(CString("S"), CString("Via"), 0, n), 0);
    EXPECT_EQ(n, 4);
}
