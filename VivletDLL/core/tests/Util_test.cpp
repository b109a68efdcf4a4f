/*
 * Checks the string helpers, the count of sleeping threads and the creation of folder trees by
 * their visible results. The folder tests work on the real file system below the folder named by
 * VIVLET_HOME, which has to be set and exist before they run. One of them makes that folder the
 * current one, the other points the variable at a subfolder while it calls the code and then puts
 * it back.
 */
#include "core/DirectoryTree.h"
#include "core/Util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Taking the text by value gives the helper a writable buffer of its own, and the result is turned
// into a std::string before that buffer goes away.
std::string MakeFileName(std::string s, bool flat)
{
    return flat ? utilMakeFlatFileName(s.data()) : utilMakeFileName(s.data());
}

TEST(Util, SafeFileNames)
{
    // Only the first character of the whole name is swapped for a letter (dot to d, dash or
    // separator to m), so "\\\\server" keeps its second backslash. Not flat, both kinds of slash
    // end up as a backslash; flat, they become a dash, as does the final dot of "a/b.". The first
    // literal is split because b and e are hex digits and would otherwise be read as part of the
    // \xdc escape.
    const struct {
        const char* in;
        bool flat;
        const char* want;
    } cases[] = {
        {"My Pictures/\xdc" "ber_2004.jpg", false, "my-pictures\\uber-2004.jpg"},
        {".hidden", false, "dhidden"},
        {"-x", false, "mx"},
        {"A[b]c{d}:e@f\x01g\xe9", false, "a-b-c-d--e-f-g-"},
        {"\xc4\xd6\xdf", false, "aos"},
        {"..\\..\\etc/passwd", false, "d.\\.-\\etc\\passwd"},
        {"a\\...b", false, "a\\.-.b"},
        {"/etc/passwd", false, "metc\\passwd"},
        {"\\\\server\\share", false, "m\\server\\share"},
        {"a/b.", true, "a-b-"},
        {"/x", true, "mx"},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFileName(c.in, c.flat), c.want) << c.in;
    EXPECT_EQ(utilMakeFileName(nullptr), nullptr);
}

TEST(Util, FoldedComparison)
{
    // Accented bytes compare equal to their base letter in either case, and \xdf counts as one s,
    // not two.
    EXPECT_EQ(utilStrICmp("\xc9lan", "elan"), 0);
    EXPECT_EQ(utilStrICmp("\xe7\xf1\xff\xdf", "CNYS"), 0);
    EXPECT_LT(utilStrICmp("abc", "abd"), 0);
    EXPECT_GT(utilStrICmp("ab", "a"), 0);
    EXPECT_LT(utilStrICmp("a", "ab"), 0);
    // High bytes without a folding stay distinct from the letters they resemble.
    EXPECT_NE(utilStrICmp("\xd0", "d"), 0);
    EXPECT_NE(utilStrICmp("\xf7", "o"), 0);
}

TEST(Util, CStringHelpers)
{
    char* held = nullptr;
    utilSetString(&held, "first", false);
    char* kept = held;
    // Null text gives an empty string, not a null pointer. The true flag leaves the old buffer
    // alive, so whoever kept its pointer has to release it with delete[].
    EXPECT_STREQ(utilSetString(&held, nullptr, true), "");
    EXPECT_STREQ(kept, "first");
    delete[] kept;
    utilSetString(&held, "second", false);
    EXPECT_STREQ(held, "second");
    delete[] held;

    // Trimming stops at the first other character from each end, which is why the inner dash
    // survives.
    char text[] = "--a-b--";
    EXPECT_STREQ(utilTrim(text, '-'), "a-b");
    char left[] = "xxa";
    EXPECT_STREQ(utilTrimLeft(left, 'x'), "a");
    char right[] = "axx";
    EXPECT_STREQ(utilTrimRight(right, 'x'), "a");
    char chars[] = "a,b;c";
    EXPECT_STREQ(utilReplaceChars(chars, ",;", ' '), "a b c");
    // Both ends of the range are included: b, c, x and y are replaced, a and z stay.
    unsigned char range[] = "abcxyz";
    EXPECT_STREQ(reinterpret_cast<char*>(utilReplaceRange(range, 'b', 'y', '_')), "a____z");
    unsigned char path[] = "a\\b\\c";
    EXPECT_STREQ(reinterpret_cast<char*>(utilToSlashes(path)), "a/b/c");
    EXPECT_EQ(utilTrim(nullptr, 'x'), nullptr);
    EXPECT_EQ(utilReplaceChars(nullptr, "a", 'b'), nullptr);
}

TEST(Util, SleepCountsTheSleepingThreads)
{
    std::atomic<bool> started{false};
    std::thread sleeper([&started] {
        started = true;
        utilSleep(300);
    });
    while (!started)
        std::this_thread::yield();
    // The flag is raised just before the sleep begins, so the count may still be 0 at first;
    // polling closes that gap and stops at the first nonzero value.
    int seen = 0;
    for (int i = 0; i < 200 && seen == 0; ++i) {
        seen = utilGetSleepingThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joining first makes sure the sleeper has left utilSleep before the count is expected to be 0
    // again.
    sleeper.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(utilGetSleepingThreads(), 0);
}

TEST(DirectoryTree, CreatesMissingLevelsWithoutChangingTheCurrentFolder)
{
    std::filesystem::path home = getenv("VIVLET_HOME");
    std::filesystem::current_path(home);
    // Both separators and a trailing one appear in a single path, and a, b and c all have to be
    // made.
    std::string absolute = (home / "a").string() + "\\b/c\\";
    EXPECT_EQ(ForceDirectoryTree(absolute.data()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home / "a/b/c"));
    // A tree that already exists counts as success too.
    EXPECT_EQ(ForceDirectoryTree(absolute.data()), 0);

    std::string relative = "r\\s";
    // The result is the other way round here: CreateDirectoryTree gives 1 for success and 0 for
    // failure, while ForceDirectoryTree and CreateFolderPath give 0 for success.
    EXPECT_EQ(CreateDirectoryTree(relative.data()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(home / "r/s"));
    EXPECT_EQ(std::filesystem::current_path(), home);

    // Folders made on Windows are found whatever the letter case.
    std::filesystem::create_directory(home / "Logs");
    std::string mixed = "LOGS\\day";
    EXPECT_EQ(ForceDirectoryTree(mixed.data()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home / "Logs/day"));

    std::string folder = "x/y";
    EXPECT_EQ(CreateFolderPath(folder.data()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home / "x/y"));

    { std::ofstream(home / "file") << "x"; }
    // A regular file stands where a folder is needed, so both functions have to report failure,
    // each in its own convention.
    std::string blocked = (home / "file/sub").string();
    EXPECT_NE(ForceDirectoryTree(blocked.data()), 0);
    EXPECT_EQ(CreateDirectoryTree(blocked.data()), 0);
}

// A home whose name holds a '\' (the engine's separator) gets its folders in it; no level of the
// path the engine's form would also name ("my" beside "my\home") is made.
TEST(DirectoryTree, MakesNoLevelAboveOneThatExists)
{
    // The value is copied because setenv below may invalidate the pointer that getenv returned.
    const std::string outer = getenv("VIVLET_HOME");
    const std::string home = outer + "/my\\home";
    std::filesystem::create_directories(home);
    setenv("VIVLET_HOME", home.c_str(), 1);
    std::string data = home + "/Data/DataBase\\";
    EXPECT_EQ(CreateFolderPath(data.data()), 0);
    // The variable is restored before the checks.
    setenv("VIVLET_HOME", outer.c_str(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Data/DataBase"));
    EXPECT_FALSE(std::filesystem::exists(outer + "/my"));
}

} // namespace
