/*
 * Checks the INI profile functions against real files in the home folder: reading by the Windows
 * rules, editing without disturbing the rest, and keeping files whole under damage, failure and
 * competing writers. Most tests write a file byte for byte, call the profile functions, then
 * compare the returned text or the raw file. Messages to the user are caught by a message box
 * hook, which a test has to reset before the variables it refers to go away. The last tests use
 * other processes, where only a lock and whole-file replacement keep the entries intact.
 */
#include "win32/Profile.h"
#include "win32/MessageBox.h"
#include "win32/RuntimeFolder.h"

#include "ForkedProcesses.h"
#include "KilledProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Path(const char* name)
{
    return VivletHome() + "/" + name;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The home may not exist yet when a test writes its first file. The binary mode keeps CR and
    // LF exactly as given.
    std::filesystem::create_directories(VivletHome());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads one value into a fixed buffer of 64 bytes, so size may not exceed 64. The string is built
// from the returned count and not up to the first NUL, which lets lists of names come back with
// their separators.
std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 64,
    const char* file = "test.ini")
{
    char buf[64];
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, file);
    return std::string(buf, n);
}

// Holds one example for each reading rule: blanks around names and values, paired and unpaired
// quotes, a comment that looks like an entry, a line without an equals sign, a repeated key and a
// repeated section.
const char* kSample =
    "; remark\r\n"
    "orphan=before any section\r\n"
    "[Alpha]\r\n"
    "  Name  =  spaced value  \r\n"
    "Quoted=\"in quotes\"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Number= -42xyz\r\n"
    "; Hidden=1\r\n"
    "NoEquals\r\n"
    "dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[ beta ]\r\n"
    "k=v\r\n"
    "[alpha]\r\n"
    "Late=ignored\r\n";

} // namespace

TEST(Profile, ReadsEntriesByTheWindowsRules)
{
    WriteFile(Path("test.ini"), kSample);
    // Names match in any case, and the first match wins: "Dup" finds "dup=first". "Late" stands in
    // the second [alpha], which lookups never reach. One pair of matching quotes is taken off,
    // while the lone quote of "Half" stays.
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"Alpha", "Name", "spaced value"},
        {"ALPHA", "name", "spaced value"},
        {"Alpha", "Quoted", "in quotes"},
        {"Alpha", "Single", "x"},
        {"Alpha", "Half", "\"open"},
        {"Alpha", "Empty", ""},
        {"Alpha", "Dup", "first"},
        {"Alpha", "Hidden", "dflt"},
        {"Alpha", "; Hidden", "dflt"},
        {"Alpha", "NoEquals", "dflt"},
        {"Alpha", "Late", "dflt"},
        {"Alpha", "orphan", "dflt"},
        {"beta", "k", "v"},
        {"Gamma", "k", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(Get("Alpha", "Missing", "trail  "), "trail") << "trailing blanks of a default go";
    EXPECT_EQ(Get("Alpha", "Missing", nullptr), "");
    // A size of 7 leaves room for 6 characters and the closing NUL, so "spaced value" becomes
    // "spaced".
    EXPECT_EQ(Get("Alpha", "Name", "", 7), "spaced") << "a value that does not fit gives size - 1";
    EXPECT_EQ(GetPrivateProfileStringA("Alpha", "Name", "", nullptr, 0, "test.ini"), 0u);
    // A missing file still delivers the default. The last error is what tells it from a missing
    // key.
    EXPECT_EQ(Get("Alpha", "Name", "d", 64, "absent.ini"), "d");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Reading stops at the first character that is not part of the number, so "-42xyz" gives -42,
    // returned in an unsigned type.
    EXPECT_EQ(GetPrivateProfileIntA("Alpha", "Number", 7, "test.ini"), static_cast<UINT>(-42));
    // An existing value without digits counts as 0. The default of 7 is only for a key that is
    // missing.
    EXPECT_EQ(GetPrivateProfileIntA("Alpha", "Name", 7, "test.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Alpha", "Missing", 7, "test.ini"), 7u);
}

TEST(Profile, ListsSectionAndKeyNames)
{
    WriteFile(Path("test.ini"), kSample);
    // The names are separated by NULs, so the expected length is given: 6 + 5 + 6 = 17. Unlike a
    // lookup, the list shows the repeated section too.
    EXPECT_EQ(Get(nullptr, nullptr), std::string("Alpha\0beta\0alpha\0", 17));
    // Only keys of the first matching section are listed, so "Late" is absent, and repeated keys
    // appear twice. The comment and the line without an equals sign are no keys.
    EXPECT_EQ(Get("alpha", nullptr),
        std::string("Name\0Quoted\0Single\0Half\0Empty\0Number\0dup\0Dup\0", 45));
    char buf[16];
    // A list ends with two NULs, so a buffer of 9 holds 7 bytes of names: "Alpha", its NUL and the
    // "b" of "beta".
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, 9, "test.ini"), 7u) << "cut lists give size - 2";
    EXPECT_EQ(std::string(buf, 9), std::string("Alpha\0b\0\0", 9));
    EXPECT_EQ(Get("Gamma", nullptr), "");
}

TEST(Profile, WritesKeepTheRestOfTheFile)
{
    WriteFile(Path("test.ini"), "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // Section and key are found in any case, and the file keeps its own spelling: the line becomes
    // "x=one" and not "X=one".
    ASSERT_TRUE(WritePrivateProfileStringA("a", "X", "one", "test.ini"));
    // A new key goes after the last entry of its section, before the blank line that separates it
    // from the next one.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "z", "3", "test.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("C", "w", "new", "test.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("B", "y", nullptr, "test.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("B", "gone", nullptr, "test.ini")) << "removing nothing succeeds";
    EXPECT_EQ(ReadFile(Path("test.ini")), "; keep me\r\n[A]\r\nx=one\r\nz=3\r\n\r\n[B]\r\n[C]\r\nw=new\r\n");
    // A null key removes the whole section, and the blank line that followed its entries goes with
    // it.
    ASSERT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, "test.ini"));
    EXPECT_EQ(ReadFile(Path("test.ini")), "; keep me\r\n[B]\r\n[C]\r\nw=new\r\n");

    WriteFile(Path("unix.ini"), "[A]\nx=1\n");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", "unix.ini"));
    EXPECT_EQ(ReadFile(Path("unix.ini")), "[A]\nx=1\ny=2\n") << "a file keeps its line ends";

    ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", "fresh.ini"));
    EXPECT_EQ(ReadFile(Path("fresh.ini")), "[New]\r\nk=v\r\n");
    struct stat st;
    ASSERT_EQ(stat(Path("fresh.ini").c_str(), &st), 0);
    // A file the profile code creates is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(WritePrivateProfileStringA("New", "gone", nullptr, "never.ini"));
    EXPECT_NE(access(Path("never.ini").c_str(), F_OK), 0) << "a removal makes no file";
}

// A line ends at LF with any CR before it dropped, line by line: a file edited by tools of both
// kinds keeps no CR in its values. Lines are written in the style most lines have.
TEST(Profile, EveryLineEndsAtItsLineFeedAndWritesKeepTheDominantStyle)
{
    // Writing makes the whole file uniform, untouched lines included. In the first case one LF
    // line stands against three CRLF lines, so the comment gets a CRLF as well. In the tie there
    // is one line of each kind, and CRLF wins.
    struct Case {
        const char* what;
        const char* text;
        const char* written; // after x is set to "2"
    } cases[] = {
        {"an LF line before CRLF lines", "; a comment\n[Locations]\r\nDB=C:\\Gals.mdb\r\nx=1\r\n",
            "; a comment\r\n[Locations]\r\nDB=C:\\Gals.mdb\r\nx=2\r\n"},
        {"a CRLF line before LF lines", "; a comment\r\n[Locations]\nDB=C:\\Gals.mdb\nx=1\n",
            "; a comment\n[Locations]\nDB=C:\\Gals.mdb\nx=2\n"},
        {"a last line without its end", "[Locations]\r\nDB=C:\\Gals.mdb\r\nx=1\r",
            "[Locations]\r\nDB=C:\\Gals.mdb\r\nx=2\r\n"},
        {"a tie", "[Locations]\nDB=C:\\Gals.mdb\r\nx=1",
            "[Locations]\r\nDB=C:\\Gals.mdb\r\nx=2\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(Path("mixed.ini"), c.text);
        // Read before the write: with CRLF lines in the file, a CR left in the value would show up
        // here.
        EXPECT_EQ(Get("Locations", "DB", "", 64, "mixed.ini"), "C:\\Gals.mdb") << c.what;
        EXPECT_EQ(Get("Locations", "x", "", 64, "mixed.ini"), "1") << c.what;
        ASSERT_TRUE(WritePrivateProfileStringA("Locations", "x", "2", "mixed.ini")) << c.what;
        EXPECT_EQ(ReadFile(Path("mixed.ini")), c.written) << c.what;
    }
}

TEST(Profile, RefusesWhatWouldBreakTheFileAndFlushesToFalse)
{
    WriteFile(Path("test.ini"), "[A]\r\nx=1\r\n");
    // Each of these would be read back as something else. A line break adds a line, "]" ends the
    // section name early, "=" moves the split between key and value, a leading "[" or ";" makes a
    // header or a comment, and a blank key has no name.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {nullptr, "k", "v"},
        {"A", "k", "line\r\ninjected=1"},
        {"A", "k\n[Evil]", "v"},
        {"A]x", "k", "v"},
        {"A", "k=v", "w"},
        {"A", "[k", "v"},
        {"A", ";k", "v"},
        {"A", "  ", "v"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, "test.ini")) << (c.key ? c.key : "null");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(ReadFile(Path("test.ini")), "[A]\r\nx=1\r\n");
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "test.ini")) << "a flush answers FALSE";
    // The folders leading to a file are not created for it, so the write fails.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", (VivletHome() + "/no/such/dir/x.ini").c_str()));
}

// A file read only in part is read up to the damage, never written (the rest would be lost), and
// said once through the message hook.
TEST(Profile, DamagedFileIsReadUpToTheFaultKeptAsItIsAndSaidOnce)
{
    std::vector<std::string> boxes;
    // The hook refers to the local list, so it has to be removed before this test returns.
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    struct Case {
        const char* what;
        std::string text;
        const char* lastKey; // the last key read
    } cases[] = {
        {"a NUL byte", std::string("[A]\r\nx=1\r\ny=2\0junk\r\nz=3\r\n", 26), "y"},
        {"more than 16 MB", "[A]\r\nx=1\r\ny=2\r\n; " + std::string(16 << 20, '-') + "\r\nz=3\r\n", "y"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Each case gets its own file name, because a message is given once for a file and a
        // shared name would silence the second case.
        std::string name = std::string("damaged-") + (c.what[0] == 'a' ? "nul" : "big") + ".ini";
        WriteFile(Path(name.c_str()), c.text);
        EXPECT_EQ(Get("A", "x", "dflt", 64, name.c_str()), "1") << c.what;
        // The line with the NUL byte still counts up to that byte, so "y=2" is read and "junk" is
        // not.
        EXPECT_EQ(Get("A", c.lastKey, "dflt", 64, name.c_str()), "2") << c.what;
        EXPECT_EQ(Get("A", "z", "dflt", 64, name.c_str()), "dflt") << c.what;
        std::string damage;
        EXPECT_FALSE(ProfileReadWhole(name.c_str(), &damage)) << c.what;
        // The text handed to the caller must be the same wording the user saw in the box.
        EXPECT_NE(boxes[0].find(damage), std::string::npos) << "the damage as the box words it: " << damage;
        EXPECT_EQ(damage.rfind("is damaged (", 0), 0u) << damage;
        // Only "x" and "y" were read, so writing now would drop everything after the fault. The
        // call is refused and says so with ERROR_INVALID_DATA.
        EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "changed", name.c_str())) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
        EXPECT_TRUE(ReadFile(Path(name.c_str())) == c.text) << c.what << ": the file is kept whole";
        // One box, although the file was read several times and a write was refused.
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_NE(boxes[0].find(name + " is damaged"), std::string::npos) << boxes[0];
    }
    // Text of two bytes a character is not read as profile text and is said to be so.
    const std::string utf16[] = {std::string("\xFF\xFE[\0A\0]\0", 8), std::string("[\0A\0]\0\r\0\n\0x\0=\0001\0", 16)};
    // The first sample starts with a byte order mark and the second has none, so the mark cannot
    // be the only sign the encoding is recognised by.
    for (size_t i = 0; i < std::size(utf16); ++i) {
        boxes.clear();
        std::string name = "wide" + std::to_string(i) + ".ini";
        WriteFile(Path(name.c_str()), utf16[i]);
        EXPECT_EQ(Get("A", "x", "dflt", 64, name.c_str()), "dflt");
        std::string damage;
        EXPECT_FALSE(ProfileReadWhole(name.c_str(), &damage));
        EXPECT_EQ(damage, "is not a supported encoding (UTF-16)");
        EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "changed", name.c_str()));
        EXPECT_TRUE(ReadFile(Path(name.c_str())) == utf16[i]);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(name + " is not a supported encoding"), std::string::npos) << boxes[0];
    }
    SetMessageBoxHook({});
    // Filled beforehand to show that success clears it. A missing file counts as read whole, since
    // nothing in it was lost.
    std::string damage = "left from before";
    EXPECT_TRUE(ProfileReadWhole("missing.ini", &damage));
    EXPECT_EQ(damage, "");
    WriteFile(Path("sound.ini"), "[A]\r\nx=1\r\n");
    EXPECT_TRUE(ProfileReadWhole("sound.ini"));
}

// A batch writes each file once, at its end, into the file as it stands then; until then the file
// is as it was.
TEST(Profile, ABatchWritesEachFileOnceIntoTheFileAsItStandsThen)
{
    WriteFile(Path("one.ini"), "[A]\r\nkept=1\r\n");
    {
        // Writes made while the batch lives report success at once, but they are only kept until
        // the block ends.
        ProfileWriteBatch batch;
        EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "1", "one.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA("B", "y", "2", "two.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "3", "one.ini"));
        EXPECT_TRUE(WritePrivateProfileStringA("A", "kept", nullptr, "one.ini"));
        EXPECT_EQ(ReadFile(Path("one.ini")), "[A]\r\nkept=1\r\n") << "nothing written yet";
        EXPECT_FALSE(std::filesystem::exists(Path("two.ini")));
        // Another writer changes the file meanwhile: the batch adds to what it wrote.
        std::thread([] { WritePrivateProfileStringA("C", "z", "other", "one.ini"); }).join();
        {
            // The end of this inner batch must not write anything. Its entry waits for the outer
            // batch, as the check after the block shows.
            ProfileWriteBatch inner;
            EXPECT_TRUE(WritePrivateProfileStringA("B", "w", "4", "two.ini"));
        }
        EXPECT_FALSE(std::filesystem::exists(Path("two.ini"))) << "an inner batch joins the outer one";
    }
    // Of the two values set for "x" only the last is written, "kept" is gone, and the section the
    // other thread added is still there. Writing back the text read at the start would have lost
    // it.
    EXPECT_EQ(ReadFile(Path("one.ini")), "[A]\r\nx=3\r\n[C]\r\nz=other\r\n");
    EXPECT_EQ(ReadFile(Path("two.ini")), "[B]\r\ny=2\r\nw=4\r\n");

    WriteFile(Path("broken.ini"), std::string("[A]\r\n\0", 6));
    SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
    {
        ProfileWriteBatch batch;
        WritePrivateProfileStringA("A", "x", "1", "broken.ini");
        WritePrivateProfileStringA("A", "x", "1", "one.ini");
        // An explicit commit reports the result, which the end of a block cannot do. The damaged
        // file does not stop the others: "one.ini" is written in the same commit.
        EXPECT_FALSE(batch.Commit()) << "a damaged file is not written";
        EXPECT_EQ(batch.FailedFile(), Path("broken.ini"));
        EXPECT_EQ(ReadFile(Path("broken.ini")), std::string("[A]\r\n\0", 6));
    }
    // Checked outside the block on purpose, since leaving it runs the destructor, which must not
    // replace the error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "the batch's end keeps the commit's error";
    EXPECT_EQ(Get("A", "x", "", 64, "one.ini"), "1") << "the other files are written";
    SetMessageBoxHook({});
}

// A write that fails is told through the message hook, once for the file, not only in the log.
TEST(Profile, AFailedWriteIsToldOnce)
{
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    std::string file = VivletHome() + "/locked.ini";
    WriteFile(file, "[A]\r\nx=1\r\n");
    // The writers' lock is taken on a companion file: where a folder stands in its way, every
    // write fails, whoever runs the test.
    std::filesystem::create_directories(file + ".lock");
    // This direct write fails first and causes the one message. The batch below fails on the same
    // file and adds none.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", file.c_str()));
    {
        ProfileWriteBatch batch;
        WritePrivateProfileStringA("A", "y", "3", file.c_str());
        EXPECT_FALSE(batch.Commit());
    }
    SetMessageBoxHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("locked.ini could not be written"), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadFile(file), "[A]\r\nx=1\r\n");
}

// A settings file that is a symbolic link is written through to its target, locked beside it.
TEST(Profile, ALinkIsWrittenThroughToItsTarget)
{
    std::filesystem::create_directories(VivletHome() + "/real");
    WriteFile(VivletHome() + "/real/target.ini", "[A]\r\nx=1\r\n");
    // A relative target counts from the folder of the link, here the home, and not from the
    // current folder. The chain leads through this link, and the dangling one names a file that
    // its first write has to create.
    std::filesystem::create_symlink("real/target.ini", Path("link.ini"));
    std::filesystem::create_symlink(Path("link.ini"), Path("chain.ini"));
    std::filesystem::create_symlink("real/later.ini", Path("dangling.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "2", "link.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "3", "chain.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("B", "z", "4", "dangling.ini"));
    // Replacing a file by renaming over its path would turn the link into a plain file, so the
    // link has to be resolved first.
    for (const char* name : {"link.ini", "chain.ini", "dangling.ini"})
        EXPECT_TRUE(std::filesystem::is_symlink(Path(name))) << name;
    EXPECT_EQ(ReadFile(VivletHome() + "/real/target.ini"), "[A]\r\nx=2\r\ny=3\r\n");
    EXPECT_EQ(ReadFile(VivletHome() + "/real/later.ini"), "[B]\r\nz=4\r\n");
    // The lock stands beside the target, so writers that come through different links, or
    // directly, wait for the same one.
    EXPECT_TRUE(std::filesystem::exists(VivletHome() + "/real/target.ini.lock"));
    EXPECT_FALSE(std::filesystem::exists(Path("link.ini.lock")));
}

TEST(Profile, FoldersAreMappedAndNamesFoundInAnyCase)
{
    std::filesystem::create_directories(VivletHome() + "/Data");
    WriteFile(VivletHome() + "/Data/Plaxen.ini", "[A]\r\nx=1\r\n");
    // Backslashes and lower case, while the folder and the file on disk are spelled
    // "Data/Plaxen.ini".
    std::string asWindowsNames = VivletHome() + "\\data\\plaxen.ini";
    EXPECT_EQ(Get("A", "x", "", 64, asWindowsNames.c_str()), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", asWindowsNames.c_str()));
    // The write reached the existing file. A path taken literally would have made a second file
    // beside it.
    EXPECT_EQ(ReadFile(VivletHome() + "/Data/Plaxen.ini"), "[A]\r\nx=1\r\ny=2\r\n");
}

// A file is parsed again only when it changed, and every change is seen at the next read: a
// writer's replacement, an edit in place of the same size, a removal.
TEST(Profile, EveryChangeOfTheFileIsSeenAtTheNextRead)
{
    WriteFile(Path("seen.ini"), "[A]\r\nx=1\r\n");
    EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "1");
    EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "2", "seen.ini"));
    EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "2");
    {
        std::fstream inPlace(Path("seen.ini"), std::ios::in | std::ios::out | std::ios::binary);
        // "[A]" and its line end take bytes 0 to 4, "x" is 5 and "=" is 6, so byte 7 is the digit.
        // The size stays the same and cannot give the change away.
        inPlace.seekp(7);
        inPlace.put('3');
    }
    EXPECT_EQ(ReadFile(Path("seen.ini")), "[A]\r\nx=3\r\n");
    EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "3");
    EXPECT_EQ(GetPrivateProfileIntA("A", "x", 0, "seen.ini"), 3u);
    // A file that has not changed for a while is kept parsed; a change is still seen.
    auto past = std::filesystem::last_write_time(Path("seen.ini")) - std::chrono::seconds(10);
    std::filesystem::last_write_time(Path("seen.ini"), past);
    // Setting the time back counts as a change of the file's status just now, so some real time
    // has to pass before the file is unchanged for a while.
    sleep(2);
    EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "3");
    // Kept parsed: a hundred reads of it read the file no more (the system's count of this
    // process's read calls, where it keeps one).
    auto readCalls = [] {
        std::ifstream io("/proc/self/io");
        std::string name;
        long long count = 0;
        // The file consists of lines with a name and a number, which this loop reads in pairs.
        // Where it cannot be opened the count is -1, and the check below is skipped.
        while (io >> name >> count)
            if (name == "syscr:")
                return count;
        return -1LL;
    };
    long long before = readCalls();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "3");
    long long after = readCalls();
    if (before >= 0) {
        // Reading the counter itself costs a few calls, so the bound is above 0. Opening and
        // reading the file on every lookup would cost at least 100.
        EXPECT_LT(after - before, 50) << "the unchanged file was read again at every read";
    }
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "4", "seen.ini"));
    EXPECT_EQ(Get("A", "x", "", 64, "seen.ini"), "4");
    std::filesystem::remove(Path("seen.ini"));
    // The parsed copy must not outlive its file: after the removal the default comes back.
    EXPECT_EQ(Get("A", "x", "gone", 64, "seen.ini"), "gone");
}

TEST(Profile, WindowsProfileLivesInTheHome)
{
    ASSERT_TRUE(WriteProfileStringA("Intl", "sDate", "."));
    char buf[8];
    EXPECT_EQ(GetProfileStringA("intl", "SDATE", "", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, ".");
    // The section exists but this key does not, so the default is returned.
    EXPECT_EQ(GetProfileIntA("Intl", "iDate", 2), 2u);
    EXPECT_EQ(ReadFile(Path("win.ini")), "[Intl]\r\nsDate=.\r\n");
}

TEST(Profile, TwoProcessesWritingKeepBothTheirEntries)
{
    constexpr int kEach = 80;
    // Each child counts its failed writes and returns the sum, so a single refused write fails the
    // test.
    EXPECT_TRUE(RunInChildren(2, [](int p) {
        int failures = 0;
        for (int i = 0; i < kEach; ++i) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
            // Every write puts out the whole file again. Without a lock held from reading to
            // writing, one process would put back a text that lacks the other's newest entry. The
            // value repeats the key, so an entry that ended up under a wrong name would show.
            failures += !WritePrivateProfileStringA("Race", key.c_str(), key.c_str(), "race.ini");
        }
        return failures;
    }));
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kEach; ++i) {
            std::string key = "p" + std::to_string(p) + "_" + std::to_string(i);
            EXPECT_EQ(Get("Race", key.c_str(), "", 64, "race.ini"), key);
        }
}

TEST(Profile, WriterKilledMidWriteLeavesTheFileReadable)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "Stable", "kept", "kill.ini"));
    constexpr size_t kBig = 1 << 20;
    DeclareKilledProcesses();
    KillDuringSteps(
        [](unsigned i) {
            // Length and letter change with the step: step 8 writes 1048575 times the letter "i".
            // Traces of two different writes therefore cannot pass for one value.
            std::string value(kBig - i % 7, static_cast<char>('a' + i % 26));
            WritePrivateProfileStringA("S", "Churn", value.c_str(), "kill.ini");
        },
        5000);
    EXPECT_EQ(Get("S", "Stable", "", 64, "kill.ini"), "kept");
    // One byte more than the longest value, for the closing NUL, so the read below is never cut.
    std::string churn(kBig + 1, '\0');
    DWORD n = GetPrivateProfileStringA("S", "Churn", "", churn.data(), static_cast<DWORD>(churn.size()), "kill.ini");
    ASSERT_GT(n, 0u);
    // An intact value consists of one repeated letter. Any other letter in it would mean that
    // parts of two writes were mixed.
    EXPECT_EQ(churn.substr(0, n), std::string(n, churn[0])) << "an entry is whole, never mixed";
    // A lock left behind by the killed writer must not keep later writers out.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "After", "written", "kill.ini"));
}
