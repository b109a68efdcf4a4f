/*
 * Exercises KwWin32File on real files: open flags, handle ownership, seeking, locking and use as
 * the source of an inflating stream. A stream either opens a file and owns the handle or borrows
 * one from the caller. Writers mostly live in a scope of their own, so that their handle is closed
 * before the file is opened again. Most failures raise a stream exception, but Open and stLock
 * report theirs by result.
 */
#include "core/KwInflateStream.h"
#include "core/KwStreamException.h"
#include "core/KwWin32File.h"
#include "win32/File.h"
#include "win32/KernelObject.h"
#include "StreamFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {
// Makes a single read of up to 64 bytes, so it suits only short test files; a longer one would be
// cut.
std::string Contents(const std::string& name)
{
    KwWin32File f(name.c_str(), 0x40);
    char buf[64];
    int n = f.stRead(buf, sizeof buf);
    return std::string(buf, n);
}
}

TEST(KwWin32File, OpenFlagsCreateTruncateOrKeep)
{
    std::string name = HomeFile("flags.dat");
    // Without 0x1000 a missing file is not created, and the exception carries the file name as its
    // text.
    EXPECT_EQ(Raised([&] { KwWin32File f(name.c_str(), 0x40); }), std::make_pair(7, name));
    { KwWin32File f(name.c_str(), 0x1000 | 1); f.stWrite("abcdef", 6); }
    { KwWin32File f(name.c_str(), 0x1000 | 0x2000 | 2); f.stSeek(0, 2); f.stWrite("gh", 2); }
    // 0x2000 kept the six bytes already there, so the seek to the end made the write an append.
    // The next open leaves that flag out and empties the file.
    EXPECT_EQ(Contents(name), "abcdefgh");
    { KwWin32File f(name.c_str(), 0x1000 | 1); f.stWrite("xy", 2); }
    EXPECT_EQ(Contents(name), "xy");
    KwWin32File readOnly(name.c_str(), 0);
    EXPECT_EQ(Raised([&] { readOnly.stWrite("z", 1); }).first, 2);
    KwWin32File none;
    // 0, 1 and 2 serve as access modes above. 3 is refused, and Open answers with false where the
    // constructor would have to raise.
    EXPECT_FALSE(none.Open(name.c_str(), 3));
}

TEST(KwWin32File, OpenAgainClosesTheHandleItOwned)
{
    // Counts the entries for this process's open descriptors. The directory iterator may add one
    // of its own, but it does so in both counts, so comparing them still works.
    auto openFiles = [] {
        auto it = std::filesystem::directory_iterator("/proc/self/fd");
        return std::distance(begin(it), end(it));
    };
    std::string first = HomeFile("first.dat"), second = HomeFile("second.dat");
    { KwWin32File f(first.c_str(), 0x1000 | 1); f.stWrite("1", 1); }
    { KwWin32File f(second.c_str(), 0x1000 | 1); f.stWrite("22", 2); }
    KwWin32File f;
    ASSERT_TRUE(f.Open(first.c_str(), 0x40));
    auto before = openFiles();
    ASSERT_TRUE(f.Open(second.c_str(), 0x40));
    EXPECT_EQ(openFiles(), before) << "the first file's handle stayed open";
    EXPECT_EQ(f.stGetLength(), 2u);
}

TEST(KwWin32File, ReadsSeeksAndMeasuresWithoutMovingThePointer)
{
    // This stream returns the number of bytes written, 10, where the CFile and memory streams
    // return 0.
    std::string name = HomeFile("read.dat");
    { KwWin32File f(name.c_str(), 0x1000 | 1); EXPECT_EQ(f.stWrite("0123456789", 10), 10); }
    KwWin32File f(name.c_str(), 0x40);
    char buf[8];
    EXPECT_EQ(f.stRead(buf, 0), 0);
    EXPECT_EQ(f.stSeek(7, 0), 7);
    EXPECT_EQ(f.stGetLength(), 10u);
    // Measuring must leave the pointer at 7, so that the read of 8 below gets the last three
    // bytes.
    EXPECT_EQ(f.stGetPosition(), 7u);
    EXPECT_EQ(f.stRead(buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.stRead(buf, 8), 0);
    EXPECT_EQ(Raised([&] { f.stSeek(-20, 1); }).first, 4);

    KwWin32File closed;
    // A request for 0 bytes is answered before the handle matters, so it succeeds on a closed
    // stream, while one byte raises.
    EXPECT_EQ(closed.stRead(buf, 0), 0);
    EXPECT_EQ(closed.stWrite(buf, 0), 0);
    EXPECT_EQ(Raised([&] { closed.stRead(buf, 1); }).first, 1);
}

TEST(KwWin32File, LendsAHandleWithoutOwningIt)
{
    std::string name = HomeFile("lent.dat");
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    { KwWin32File lent(h); lent.stWrite("abc", 3); }
    // Moving by 0 from the current position only reports it. The 3 shows that the handle is still
    // open and that the stream moved its pointer.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 3u) << "the handle outlives the stream";
    KwWin32File lent(h);
    EXPECT_EQ(lent.Close(), 0);
    EXPECT_EQ(lent.GetHandle(), nullptr);
    // The destructor leaves a lent handle open, but an explicit Close does not, so the lender must
    // not use it afterwards.
    EXPECT_FALSE(CloseHandle(h)) << "Close closed the lent handle";
}

TEST(KwWin32File, LocksReportFailureByResultAndUnlocksRaise)
{
    std::string name = HomeFile("lock.dat");
    KwWin32File a(name.c_str(), 0x1000 | 2 | 0x40);
    a.stWrite("0123456789", 10);
    KwWin32File b(name.c_str(), 2 | 0x40);
    EXPECT_EQ(a.stLock(0, 5, 0), 0);
    // Bytes 2 and 3 lie inside the locked range 0 to 4, while the range from 5 only touches it and
    // can be taken.
    EXPECT_EQ(b.stLock(2, 2, 0), -1);
    EXPECT_EQ(b.stLock(5, 5, 0), 0);
    // The range from 5 is held by the other stream, so releasing it from here fails and raises. A
    // successful unlock returns a value other than 0.
    EXPECT_EQ(Raised([&] { a.stUnlock(5, 5); }).first, 6);
    EXPECT_NE(a.stUnlock(0, 5), 0);
    EXPECT_EQ(b.stLock(0, 5, 0), 0);
}

TEST(KwWin32File, FeedsAnInflatingStreamAfterARawHeader)
{
    const Bytes raw = ImageBytes(40000, 9);
    Bytes packed = Compress(raw);
    std::string name = HomeFile("SPRITES.KWC");
    {
        KwWin32File out(name.c_str(), 0x1000 | 1);
        out.stWrite("KWC\x01", 4);
        out.stWrite(packed.data(), unsigned(packed.size()));
    }
    KwWin32File in(name.c_str(), 0x40);
    char header[4];
    ASSERT_EQ(in.stRead(header, 4), 4);
    // Reading the header has left the file pointer at byte 4, the first packed byte, which is
    // where the inflater starts.
    KwInflateStream inflater(&in);
    Bytes out(raw.size() + 10);
    size_t total = 0;
    for (int got; (got = inflater.stRead(out.data() + total, 997)) > 0;)
        total += size_t(got);
    out.resize(total);
    // The ten spare bytes given to the buffer would let a result that is too long show up here as
    // a size difference.
    EXPECT_EQ(out, raw);
    EXPECT_EQ(inflater.GetInflateResult(), Z_STREAM_END);
}
