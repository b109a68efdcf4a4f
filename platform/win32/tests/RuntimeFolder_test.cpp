#include "win32/FileLock.h"
#include "win32/RuntimeFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

TEST(RuntimeFolder, IsPrivateAndFollowsTheHome)
{
    std::string home = std::getenv("VIVLET_HOME");
    EXPECT_EQ(VivletHome(), home);
    std::string folder = RuntimeFolder();
    ASSERT_EQ(folder.rfind(home + "/run-", 0), 0u) << folder;
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder that others may enter is refused, not repaired behind the user's back.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(RuntimeFolder(), "");

    std::string name = RuntimeObjectName("mapping", "Shared");
    EXPECT_EQ(name, RuntimeObjectName("mapping", "Shared"));
    EXPECT_NE(name, RuntimeObjectName("mapping", "shared2"));
    setenv("VIVLET_HOME", (home + "/other").c_str(), 1);
    EXPECT_NE(name, RuntimeObjectName("mapping", "Shared"));
    setenv("VIVLET_HOME", home.c_str(), 1);
}

namespace {

// The environment a home is found from, given back after the test.
class HomeEnvironment : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        char* current = getcwd(nullptr, 0);
        folder_ = current ? current : "/";
        std::free(current);
    }
    void TearDown() override
    {
        for (const char* name : kNames)
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
        EXPECT_EQ(chdir(folder_.c_str()), 0);
    }
    // Sets each variable to its value, or unsets it where the value is null.
    static void Set(const char* vivlet, const char* data, const char* user)
    {
        const char* values[] = {vivlet, data, user};
        for (int i = 0; i < 3; ++i)
            values[i] ? setenv(kNames[i], values[i], 1) : unsetenv(kNames[i]);
    }
    static std::string UserDatabaseHome()
    {
        const passwd* entry = getpwuid(geteuid());
        return entry && entry->pw_dir ? entry->pw_dir : "";
    }

    static constexpr const char* kNames[] = {"VIVLET_HOME", "XDG_DATA_HOME", "HOME"};
    std::vector<std::pair<std::string, std::string>> saved_;
    std::string folder_;
};

} // namespace

// One home however it is named: absolute, tidy, and where HOME is missing or relative, the user
// database's home; a relative data folder is ignored, as the XDG rules say.
TEST_F(HomeEnvironment, TheHomeIsOneAbsoluteFolder)
{
    const std::string user = UserDatabaseHome();
    ASSERT_FALSE(user.empty());
    struct Row {
        const char *vivlet, *data, *home;
        std::string expected;
    } rows[] = {
        {nullptr, "/data", "/h", "/data/vivlet"},
        {nullptr, nullptr, "/h", "/h/.local/share/vivlet"},
        {nullptr, "", "/h/", "/h/.local/share/vivlet"},
        {nullptr, "relative/data", "/h", "/h/.local/share/vivlet"},
        {nullptr, nullptr, nullptr, user + "/.local/share/vivlet"},
        {nullptr, nullptr, "", user + "/.local/share/vivlet"},
        {nullptr, nullptr, "relative", user + "/.local/share/vivlet"},
        {nullptr, nullptr, "/", "/.local/share/vivlet"},
        {"/a/./b//c/", "/data", "/h", "/a/b/c"},
        {"//a\\b/", nullptr, nullptr, "/a\\b"},
    };
    for (const Row& row : rows) {
        Set(row.vivlet, row.data, row.home);
        EXPECT_EQ(VivletHome(), row.expected) << (row.vivlet ? row.vivlet : "-") << " " << (row.data ? row.data : "-")
                                              << " " << (row.home ? row.home : "-");
        EXPECT_EQ(HomeRefusal(), "");
    }
}

// A relative VIVLET_HOME is taken from the working folder once, and set so: a later change of
// folder, and the programs started from here, keep that home.
TEST_F(HomeEnvironment, ARelativeHomeIsMadeAbsoluteOnce)
{
    const std::string outer = std::getenv("VIVLET_HOME");
    std::filesystem::create_directories(outer + "/work");
    ASSERT_EQ(chdir((outer + "/work").c_str()), 0);
    Set("./homes//mine/", nullptr, "/h");
    EXPECT_EQ(VivletHome(), outer + "/work/homes/mine");
    EXPECT_EQ(std::string(std::getenv("VIVLET_HOME")), outer + "/work/homes/mine");
    ASSERT_EQ(chdir(outer.c_str()), 0);
    EXPECT_EQ(VivletHome(), outer + "/work/homes/mine");
}

// Homes no program may work in are refused in words, and the runtime folder is not made.
TEST_F(HomeEnvironment, AHomeNoProgramMayUseIsRefusedInWords)
{
    const std::string outer = std::getenv("VIVLET_HOME");
    std::filesystem::create_directories(outer + "/gone");
    ASSERT_EQ(chdir((outer + "/gone").c_str()), 0);
    ASSERT_EQ(rmdir((outer + "/gone").c_str()), 0);
    Set("relative", nullptr, "/h");
    EXPECT_EQ(VivletHome(), "");
    EXPECT_NE(HomeRefusal().find("relative to a working folder that no longer exists"), std::string::npos)
        << HomeRefusal();
    EXPECT_EQ(RuntimeFolder(), "");
    ASSERT_EQ(chdir(outer.c_str()), 0);

    Set((outer + "/two\nlines").c_str(), nullptr, "/h");
    EXPECT_NE(HomeRefusal().find("holds a line break"), std::string::npos) << HomeRefusal();
    for (const char* spelled : {"/CORP\\", "/CORP\\/", "/CORP\\/."}) {
        Set((outer + spelled).c_str(), nullptr, "/h");
        EXPECT_NE(HomeRefusal().find("ends in a '\\'"), std::string::npos) << spelled;
    }
    // Inside the name, or in HOME above the home, a '\' is the folder's.
    for (const char* home : {"/CORP\\jdoe", "/\\x"}) {
        Set((outer + home).c_str(), nullptr, "/h");
        EXPECT_EQ(HomeRefusal(), "") << home;
    }
    Set(nullptr, nullptr, (outer + "/CORP\\").c_str());
    EXPECT_EQ(HomeRefusal(), "");
}

TEST(FileLock, ExcludesOtherHoldersUntilReleased)
{
    std::string path = RuntimeFolder() + "/test.lock";
    {
        FileLock exclusive(path, FileLock::Mode::Exclusive);
        ASSERT_TRUE(exclusive.Held());
        EXPECT_FALSE(FileLock(path, FileLock::Mode::Shared, false).Held());
    }
    FileLock shared(path, FileLock::Mode::Shared);
    EXPECT_TRUE(FileLock(path, FileLock::Mode::Shared, false).Held());
    EXPECT_FALSE(FileLock(path, FileLock::Mode::Exclusive, false).Held());
}
