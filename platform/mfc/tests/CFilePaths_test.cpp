/*
 * Opens a file through a drive path whose letter case differs from the one on disk. VIVLET_DRIVE_D
 * names the folder that stands for d:, and a path on x:, given no folder here, must fail.
 */
#include "mfc/CFile.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

TEST(CFilePaths, OpensWindowsPathsInAnyLetterCase)
{
    std::string root = std::getenv("VIVLET_HOME");
    mkdir((root + "/Data").c_str(), 0700);
    std::ofstream(root + "/Data/QXGal.car") << "CAR";
    setenv("VIVLET_DRIVE_D", root.c_str(), 1);
    CFile file;
    ASSERT_TRUE(file.Open("d:\\DATA\\qxgal.CAR", CFile::modeRead));
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "CAR");
    file.Close();
    EXPECT_FALSE(file.Open("x:\\Data\\QXGal.car", CFile::modeRead));
    unsetenv("VIVLET_DRIVE_D");
}
