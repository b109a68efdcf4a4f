/*
 * Exercises files on disk and in memory: causes of failed opens, refusal of pipes and folders,
 * seeking, truncation, range locks and the growth of memory files. Disk paths are built under the
 * folder that VIVLET_HOME names, so it must be set first. Failures come back either as a false
 * return with a filled exception object or as a thrown pointer, which the catch sites give to a
 * guard.
 */
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "mfc/CMemFile.h"

#include "ForkedProcesses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomePath(const char* name)
{
    return std::string(std::getenv("VIVLET_HOME")) + "/" + name;
}

TEST(CFile, OpenFailureNamesTheCause)
{
    CFile file;
    CFileException error;
    // With an exception object passed in, a failed open returns false and fills it; the
    // constructor below has no such object and throws instead.
    EXPECT_FALSE(file.Open(HomePath("missing.bin").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_strFileName, HomePath("missing.bin").c_str());

    try {
        CFile thrown(HomePath("missing/deeper.bin").c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* e) {
        CExceptionGuard guard(e);
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    }
}

// A pipe or a folder named as a file (a project archive, a palette) is refused at once, read or
// written, not waited on. In a child that an alarm ends, should any of them wait for the pipe's
// other end.
TEST(CFile, APipeOrAFolderIsNoFile)
{
    std::string pipe = HomePath("pipe.car");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(RunInChildren(1, [&](int) {
        // Ends the child after ten seconds if an open blocks. The child returns 1 at the first of
        // the six path and mode pairs that is not refused with accessDenied.
        alarm(10);
        for (const std::string& path : { pipe, std::string(std::getenv("VIVLET_HOME")) })
            for (UINT mode : { UINT(CFile::modeRead), UINT(CFile::modeWrite), UINT(CFile::modeCreate | CFile::modeWrite) }) {
                CFile file;
                CFileException error;
                if (file.Open(path.c_str(), mode, &error) || error.m_cause != CFileException::accessDenied)
                    return 1;
            }
        return 0;
    }));
}

TEST(CFile, WriteSeekReadAndCreateWithoutTruncating)
{
    std::string path = HomePath("data.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetLength(), 11u);
        EXPECT_EQ(file.GetFileName(), "data.bin");
    }
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        // The file holds 11 bytes, so five back from the end is offset 6, the start of "world".
        EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
        file.Write("WORLD", 5);
        file.SeekToBegin();
        char text[32] = {};
        EXPECT_EQ(file.Read(text, sizeof text), 11u);
        EXPECT_STREQ(text, "hello WORLD");
        EXPECT_EQ(file.Read(text, sizeof text), 0u);
    }
    // Without modeNoTruncate, modeCreate empties the file that exists.
    CFile truncated(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(truncated.GetLength(), 0u);
}

TEST(CFile, RangeLocksExcludeOtherOpensOfTheFile)
{
    std::string path = HomePath("locked.bin");
    CFile first(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    CFile second(path.c_str(), CFile::modeReadWrite);
    first.LockRange(0, 10);
    try {
        // Bytes 5 to 14 overlap the 0 to 9 held through the first open.
        second.LockRange(5, 10);
        ADD_FAILURE() << "overlapping lock taken twice";
    } catch (CFileException* e) {
        CExceptionGuard guard(e);
        EXPECT_EQ(e->m_cause, CFileException::lockViolation);
    }
    // Bytes 10 to 14 only touch the held range, so both locks can stand together.
    second.LockRange(10, 5);
    first.UnlockRange(0, 10);
    second.LockRange(0, 10);
}

TEST(CMemFile, GrowsAndZeroFillsGapsButAFixedBufferDoesNot)
{
    CMemFile grow(4);
    // Moves past the end of an empty file: the write then fills offsets 6 and 7, and the six bytes
    // before them must read as zero.
    grow.Seek(6, CFile::begin);
    grow.Write("ab", 2);
    EXPECT_EQ(grow.GetLength(), 8u);
    grow.SeekToBegin();
    char bytes[8];
    EXPECT_EQ(grow.Read(bytes, 8), 8u);
    EXPECT_EQ(std::string(bytes, 8), std::string("\0\0\0\0\0\0ab", 8));
    try {
        // 8 - 9 = -1, one byte before the start.
        grow.Seek(-9, CFile::end);
        ADD_FAILURE() << "sought before the start";
    } catch (CFileException* e) {
        CExceptionGuard guard(e);
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
    }

    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile over(fixed, sizeof fixed);
    over.Seek(2, CFile::begin);
    // Writes into the caller's own array and leaves the position at 3, with one byte of room for
    // the three written next.
    over.Write("\x09", 1);
    EXPECT_EQ(fixed[2], 9);
    try {
        over.Write("xyz", 3);
        ADD_FAILURE() << "wrote past a fixed buffer";
    } catch (CFileException* e) {
        CExceptionGuard guard(e);
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
    }
}

} // namespace
