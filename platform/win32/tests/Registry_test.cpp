/*
 * Exercises the registry calls against hive files on disk: value types and sizes, enumeration,
 * deletion, ownership, damaged files, failed writes and competing or killed writers. Small helpers
 * create a key, store a text and read one back by path, with errors turned into text that a test
 * can compare. Several tests go round the registry calls and write, stat or chown the file at
 * RegistryStore::HivePath, then check what the next call makes of it. Handing files to another
 * user needs the right to do so, in practice root. Log sinks and message hooks capture locals, so
 * each test takes its own down again before it ends.
 */
#include "win32/Registry.h"
#include "win32/LogSink.h"
#include "win32/MessageBox.h"
#include "win32/RegistryStore.h"
#include "win32/RuntimeFolder.h"

#include "ForkedProcesses.h"
#include "KilledProcesses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The caller owns the handle and closes it. A failed create marks the test as failed, naming the
// path, but does not stop it.
HKEY Create(HKEY root, const char* path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS)
        << path;
    return key;
}

// The size leaves out the terminating zero, so "0001" goes in as four bytes and the reading side
// has to add the end. The result is returned unchecked because some tests expect a refusal.
LONG SetText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
        static_cast<DWORD>(text.size()));
}

// Opens the key anew on each call, so no handle of the test is involved. "<no key>" means the open
// failed; "<error 2>" means the key is there but the value is not. A text that does not fit in 256
// bytes with its zero comes back as an error too.
std::string ReadText(HKEY root, const char* path, const char* name = nullptr)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buf[256];
    DWORD size = sizeof buf;
    LONG err = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? std::string(buf) : "<error " + std::to_string(err) + ">";
}

// The path needs a slash, since what precedes the last one is created as the folder. The temporary
// stream closes at the end of its statement, so the text is in the file on return; binary mode
// keeps \r\n as given.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(Registry, ValuesKeepTypeBytesAndTerminateTexts)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Maker\\Product");
    ASSERT_EQ(SetText(key, nullptr, "0001"), ERROR_SUCCESS);
    const BYTE number[4] = {1, 2, 3, 4};
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, number, 4), ERROR_SUCCESS);
    // A zero, a percent sign, a line feed and a bracket would each upset a line-based text format
    // with % escapes if they were stored raw.
    const BYTE blob[5] = {0, '%', '\n', 0xFF, ']'};
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, 5), ERROR_SUCCESS);

    struct Case {
        const char* name;
        DWORD bufferSize;
        LONG result;
        DWORD size; // afterwards
        DWORD type;
    } cases[] = {
        {nullptr, 5, ERROR_SUCCESS, 5, REG_SZ},  // four characters and the added zero
        {"", 5, ERROR_SUCCESS, 5, REG_SZ},       // the empty name is the default value too
        {nullptr, 4, ERROR_MORE_DATA, 5, REG_SZ}, // no room for the zero: never delivered unended
        {"count", 4, ERROR_SUCCESS, 4, REG_DWORD},
        {"Blob", 5, ERROR_SUCCESS, 5, REG_BINARY},
        {"Blob", 4, ERROR_MORE_DATA, 5, REG_BINARY},
        {"Missing", 16, ERROR_FILE_NOT_FOUND, 16, 99},
    };
    for (const auto& c : cases) {
        BYTE buf[16];
        std::memset(buf, 0xAA, sizeof buf);
        // 99 is a marker, not a type under test: for the missing value both size and type must
        // come back untouched. On ERROR_MORE_DATA the type and the needed size are still
        // delivered.
        DWORD size = c.bufferSize, type = 99;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, buf, &size), c.result) << (c.name ? c.name : "null");
        EXPECT_EQ(size, c.size) << (c.name ? c.name : "null");
        EXPECT_EQ(type, c.result == ERROR_FILE_NOT_FOUND ? 99u : c.type);
        if (c.result == ERROR_MORE_DATA) {
            EXPECT_EQ(buf[0], 0xAA) << "nothing is written past a refusal";
        }
    }
    BYTE buf[16];
    DWORD size = sizeof buf;
    // Value names match without regard to case, so "BLOB" finds "Blob".
    ASSERT_EQ(RegQueryValueExA(key, "BLOB", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(buf, blob, 5), 0);
    DWORD asked = 0;
    // With no buffer the call only tells the size, and that is a success: four characters and the
    // zero make 5.
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &asked), ERROR_SUCCESS);
    EXPECT_EQ(asked, 5u);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "SOFTWARE\\maker\\PRODUCT"), "0001");
    RegCloseKey(key);
}

TEST(Registry, EnumeratesAndDescribesKeys)
{
    HKEY base = Create(HKEY_LOCAL_MACHINE, "Software\\Enum");
    // "gamma\\deep" also makes gamma on the way; the listing below must show gamma and not the key
    // under it.
    for (const char* sub : {"beta", "Alpha", "gamma\\deep"})
        RegCloseKey(Create(base, sub));
    SetText(base, "Second", "xy");
    SetText(base, "First", "a longer text");

    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // The length goes in as room and comes out as characters without the zero, so it has to be
        // reset on every round.
        DWORD len = sizeof name;
        LONG err = RegEnumKeyExA(base, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (err == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(err, ERROR_SUCCESS);
        EXPECT_EQ(len, std::strlen(name));
        names.push_back(name);
    }
    // The keys were made as beta, Alpha, gamma, but are listed in alphabetical order, unlike
    // values.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // "Alpha" needs six bytes with its zero, so five are refused. RegEnumKeyA below gets exactly
    // six for "gamma" and succeeds.
    DWORD small = 5;
    EXPECT_EQ(RegEnumKeyExA(base, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(base, 2, name, 6), ERROR_SUCCESS);
    EXPECT_STREQ(name, "gamma");

    DWORD len = sizeof name, type = 0;
    BYTE data[32];
    DWORD dataSize = sizeof data;
    ASSERT_EQ(RegEnumValueA(base, 0, name, &len, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Second") << "values keep the order they were made in";
    EXPECT_EQ(dataSize, 3u);
    len = sizeof name;
    EXPECT_EQ(RegEnumValueA(base, 2, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subKeys, maxSub, values, maxName, maxData;
    ASSERT_EQ(RegQueryInfoKeyA(base, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                  &maxData, nullptr, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    // Name lengths leave out the zero: 5 for "Alpha" or "gamma", and 6 for the value "Second".
    // Data sizes include it: "a longer text" has 13 characters and counts 14.
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 14u);
    RegCloseKey(base);
}

TEST(Registry, DeletesOnlyLeafKeysAndNoticesDeletedHandles)
{
    HKEY leaf = Create(HKEY_CURRENT_USER, "Software\\Del\\Leaf");
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del\\Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del\\Leaf"), ERROR_SUCCESS);
    // A handle outlives its key: calls on it report the deletion until it is closed. The first
    // close still succeeds; after that the handle itself is invalid.
    EXPECT_EQ(SetText(leaf, "x", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(leaf), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetText(leaf, "x", "y"), ERROR_INVALID_HANDLE);

    HKEY key;
    // A leading backslash and a doubled one each leave an empty part in the path, which is refused
    // before any lookup matters.
    for (const char* bad : {"\\Software", "Software\\\\Del"})
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, bad, 0, KEY_READ, &key), ERROR_BAD_PATHNAME) << bad;
    // A single key name may have 255 characters; this one has 256.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
}

TEST(Registry, UsersRootHoldsTheCallingUserOnly)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Mine");
    SetText(key, nullptr, "mine");
    RegCloseKey(key);

    char name[64];
    DWORD len = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(HKEY_USERS, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(name, RegistryStore::UserKeyName());
    len = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(HKEY_USERS, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // The same key is reached through both roots: what was set under HKEY_CURRENT_USER is read
    // here below the user's own name.
    EXPECT_EQ(ReadText(HKEY_USERS, (std::string(name) + "\\Software\\Mine").c_str()), "mine");

    EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "S-1-22-1-99999\\Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Opening a foreign name reports it as missing, while creating below one is refused. The
    // caller's own root key cannot be deleted either.
    EXPECT_EQ(RegCreateKeyExA(HKEY_USERS, "Other\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_USERS, name), ERROR_ACCESS_DENIED);
}

TEST(Registry, MachineHiveIsWrittenOnlyByTheHomeOwner)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Shared");
    SetText(key, nullptr, "before");
    RegCloseKey(key);
    // Makes sure that the user hive exists too before its mode is checked.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Own"));
    struct stat st;
    ASSERT_EQ(stat(RegistryStore::HivePath(HiveRoot::Machine).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(RegistryStore::HivePath(HiveRoot::User).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Any user id other than the caller's will do, so the second number steps in when the caller
    // already is the first. A group of -1 leaves the group unchanged.
    const uid_t stranger = geteuid() == 65534 ? 65533 : 65534;
    ASSERT_EQ(chown(VivletHome().c_str(), stranger, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(RegistryStore::HivePath(HiveRoot::Machine).c_str(), stranger, static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "Software\\Shared"), "before") << "others still read it";
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr),
        ERROR_ACCESS_DENIED);
    // This open names no access rights and succeeds, so the refusal has to come from the write
    // itself.
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Shared", &key), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, nullptr, "after"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Shared"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, "Software\\Shared"), "before");
    // Gives the folder back, or later changes would still meet a home that belongs to someone
    // else.
    EXPECT_EQ(chown(VivletHome().c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
}

TEST(Registry, HiveOfAnotherOwnerIsNotTrusted)
{
    WriteFile(RegistryStore::HivePath(HiveRoot::User), "vivlet-registry 1\n[Software\\Planted]\n=1:evil\n");
    // This read shows that the planted text is well formed, so the "<no key>" after the chown can
    // only come from the change of owner.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Planted"), "evil");
    ASSERT_EQ(chown(RegistryStore::HivePath(HiveRoot::User).c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Planted"), "<no key>");
}

TEST(Registry, DamagedHiveIsReadUpToTheFault)
{
    // "<error 2>" marks a key that was read while its value was not: once for an escape cut short
    // ("%4"), once for a last line without its line feed. Keys after the faulty line are absent
    // altogether.
    struct Case {
        const char* text;
        const char* good;  // default value of Software\Good
        const char* after; // default value of Software\After
    } cases[] = {
        {"vivlet-registry 1\n[Software\\Good]\n=1:ok\n[Software\\After]\n=1:later\n", "ok", "later"},
        {"vivlet-registry 1\r\n[Software\\Good]\r\n=1:ok\r\n", "ok", "<no key>"},
        {"vivlet-registry 1\n[Software\\Good]\n=1:ok\ngarbage\n[Software\\After]\n=1:later\n", "ok", "<no key>"},
        {"vivlet-registry 1\n[Software\\Good]\n=1:ok\n=x:1\n[Software\\After]\n", "ok", "<no key>"},
        {"vivlet-registry 1\n[Software\\Good]\n=1:ok%4\n", "<error 2>", "<no key>"},
        {"vivlet-registry 1\n[Software\\Good]\n=1:ok\n[Software\\After]\n=1:lat", "ok", "<error 2>"},
        {"not a hive\n[Software\\Good]\n=1:ok\n", "<no key>", "<no key>"},
        {"", "<no key>", "<no key>"},
    };
    std::vector<std::string> reports;
    SetLayerLogSink([&](LayerLogLevel, const std::string& line) { reports.push_back(line); });
    for (const auto& c : cases) {
        WriteFile(RegistryStore::HivePath(HiveRoot::User), c.text);
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Good"), c.good) << c.text;
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\After"), c.after) << c.text;
    }
    SetLayerLogSink(nullptr);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.front().find("line 4: malformed value"), std::string::npos) << reports.front();
    // The last case left an empty file behind, and this create has to work on it.
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Fresh");
    EXPECT_EQ(SetText(key, nullptr, "new"), ERROR_SUCCESS) << "an empty hive is sound and written";
    RegCloseKey(key);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Fresh"), "new");
}

// A hive read only in part is never written back: that would drop every key after the damage.
// The write fails, the hive stays byte for byte, and the damage is told once.
TEST(Registry, DamagedHiveIsNeverWrittenAndToldOnce)
{
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    static const char kText[] = "vivlet-registry 1\n\0\n[Software\\Kept]\n=1:yes\n[Software\\Later]\nIniFilePath=1:C:%5CHome\n";
    const std::string text(kText, sizeof kText - 1);
    struct Case {
        HiveRoot root;
        HKEY key;
    } cases[] = {{HiveRoot::Machine, HKEY_LOCAL_MACHINE}, {HiveRoot::User, HKEY_CURRENT_USER}};
    for (const Case& c : cases) {
        // Damage is told once per hive, so each root starts with an empty list. The create and the
        // delete below both fail, yet only one box may appear.
        boxes.clear();
        std::string path = RegistryStore::HivePath(c.root);
        WriteFile(path, text);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(c.key, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(RegDeleteKeyA(c.key, "Software\\Later"), ERROR_REGISTRY_CORRUPT);
        std::ifstream in(path, std::ios::binary);
        std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(after == text) << "the hive is kept byte for byte";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(path + " is damaged"), std::string::npos) << boxes[0];
    }
    SetMessageBoxHook({});
}

// A change that cannot be written is told through the message hook, once for the hive, not only
// in the log; the hive keeps what it held.
TEST(Registry, AFailedWriteIsToldOnce)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Before"));
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    // The writers' lock is taken on a companion file: where a folder stands in its way, every
    // write fails, whoever runs the test.
    const std::string path = RegistryStore::HivePath(HiveRoot::User);
    // The create above may have left a lock file, which would keep the folder from being made.
    std::filesystem::remove(path + ".lock");
    std::filesystem::create_directories(path + ".lock");
    HKEY key = nullptr;
    for (const char* name : {"Software\\Lost", "Software\\AlsoLost"})
        EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
    // The hook and the folder go before the checks, since a failing ASSERT returns at once and
    // would leave them to later tests.
    SetMessageBoxHook({});
    std::filesystem::remove(path + ".lock");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(path + " could not be written"), std::string::npos) << boxes[0];
    // The key has no default value, so this reads "<error 2>"; anything but "<no key>" shows that
    // the key survived.
    EXPECT_NE(ReadText(HKEY_CURRENT_USER, "Software\\Before"), "<no key>") << "the key made before is kept";
    HKEY lost = nullptr;
    // The failed change must not show in this process either, as if it had been made.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Lost", 0, KEY_READ, &lost), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, TwoProcessesWritingKeepBothTheirValues)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Race"));
    constexpr int kEach = 60;
    // Each child adds 60 values under names of its own, such as p0_0 or p1_59, and returns its
    // count of failures. A writer that saved from a stale copy would drop values of the other, and
    // the loop below would miss them among the 120.
    EXPECT_TRUE(RunInChildren(2, [](int p) {
        HKEY key;
        int failures = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS;
        for (int i = 0; i < kEach; ++i) {
            std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            failures += SetText(key, name.c_str(), name) != ERROR_SUCCESS;
        }
        return failures;
    }));
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kEach; ++i) {
            std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Race", name.c_str()), name);
        }
}

TEST(Registry, WriterKilledMidWriteLeavesTheHiveReadable)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kill");
    ASSERT_EQ(SetText(key, "Stable", "kept"), ERROR_SUCCESS);
    // A value of a mebibyte makes each write long enough for a kill to have a fair chance of
    // landing inside it.
    constexpr size_t kBig = 1 << 20;
    DeclareKilledProcesses();
    for (unsigned round = 0; round < 5; ++round) {
        // Each step writes one letter repeated, with a length and letter that vary: step 8 writes
        // 1048575 times 'i'. Remains of two writes would thus show as differing letters. The
        // number passed last grows from 1000 to 13000 over the rounds, to vary the moment of the
        // kill.
        KillDuringSteps(
            [key](unsigned i) { SetText(key, "Churn", std::string(kBig - i % 7, static_cast<char>('a' + i % 26))); },
            1000 * (round * 3 + 1));
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Kill", "Stable"), "kept");
        // Room for the longest value, 1048576 characters, and its zero.
        std::string churn(kBig + 1, '\0');
        DWORD size = static_cast<DWORD>(churn.size());
        ASSERT_EQ(RegQueryValueExA(key, "Churn", nullptr, nullptr, reinterpret_cast<BYTE*>(churn.data()), &size),
            ERROR_SUCCESS);
        // The size counts the zero, which has to go before the letters are compared.
        churn.resize(size - 1);
        EXPECT_EQ(churn, std::string(churn.size(), churn[0])) << "a value is whole or absent, never mixed";
        EXPECT_EQ(SetText(key, "After", "written"), ERROR_SUCCESS) << "the dead writer's lock is gone";
    }
    RegCloseKey(key);
}
