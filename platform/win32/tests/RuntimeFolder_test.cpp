#include "win32/FileLock.h"
#include "win32/RuntimeFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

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

TEST(RuntimeFolder, DefaultHomeIsUnderTheDataFolder)
{
    std::string home = std::getenv("VIVLET_HOME");
    unsetenv("VIVLET_HOME");
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(VivletHome(), "/data/vivlet");
    setenv("VIVLET_HOME", home.c_str(), 1);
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
