/*
 * Reads zlib data through an adaptor that gives a packed source stream the face of a CFile. The
 * source has to stand at the first packed byte, behind the 4-byte header, when the adaptor starts
 * on it; from there the adaptor counts positions in unpacked bytes from 0. Failures of the source
 * come out as CFileException, while damaged data just ends the file early.
 */
#include "core/KwCFile.h"
#include "core/KwInflateCFile.h"
#include "core/KwMemoryStream.h"
#include "core/KwStreamException.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "StreamFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

namespace {
// Collects chunks until a read returns 0, which is how the end shows. A chunk of 0 would stop the
// loop at once with nothing read.
Bytes ReadAll(CFile& file, unsigned chunk)
{
    Bytes out, buf(chunk);
    for (UINT got; (got = file.Read(buf.data(), chunk)) > 0;)
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    return out;
}

// A compressed payload behind a 4-byte header, as the adaptor meets it in data files.
struct Fixture {
    Bytes raw = ImageBytes(60000, 5);
    Bytes file;
    Fixture()
    {
        file = {'K', 'W', 'C', '1'};
        Bytes packed = Compress(raw);
        file.insert(file.end(), packed.begin(), packed.end());
    }
};
}

TEST(KwInflateCFile, RoundTripsThroughAFileWithEveryCallerBufferSize)
{
    Fixture f;
    std::string name = std::string(std::getenv("VIVLET_HOME")) + "/packed.kwc";
    { CFile out(name.c_str(), CFile::modeWrite | CFile::modeCreate); out.Write(f.file.data(), UINT(f.file.size())); }
    CFile in(name.c_str(), CFile::modeRead | CFile::shareDenyNone);
    KwCFile stream(&in);
    for (unsigned n : CallerSizes()) {
        // The adaptors share one source, which the previous round has moved on, so it must go back
        // behind the header before the next adaptor is built.
        stream.stSeek(4, 0);
        KwInflateCFile adaptor(&stream);
        ASSERT_EQ(ReadAll(adaptor, n), f.raw) << "caller buffer " << n;
        EXPECT_EQ(adaptor.GetPosition(), f.raw.size());
    }
}

TEST(KwInflateCFile, SeeksForwardBackwardAndFromTheEnd)
{
    Fixture f;
    KwMemoryStream source(f.file.data(), f.file.size());
    source.stSeek(4, 0);
    KwInflateCFile adaptor(&source);
    unsigned char b[3];
    // The cases build on one another, because the read after a seek moves the position by up to 3.
    // After 1000 it stands at 1003, so 50 further is 1053; after 59993 it stands at 59996, so
    // going back that far gives 0. The last seek is cut to the length, 60000, where the read
    // returns 0.
    struct Case { LONGLONG offset; UINT from; ULONGLONG position; } cases[] = {
        {1000, CFile::begin, 1000}, {50, CFile::current, 1053}, {10, CFile::begin, 10},
        {-7, CFile::end, 59993}, {-59996, CFile::current, 0}, {1000000, CFile::begin, 60000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adaptor.Seek(c.offset, c.from), c.position) << c.offset;
        UINT got = adaptor.Read(b, 3);
        ASSERT_EQ(got, std::min<ULONGLONG>(3, f.raw.size() - c.position)) << c.offset;
        EXPECT_TRUE(std::equal(b, b + got, f.raw.begin() + c.position)) << c.offset;
    }
    EXPECT_EQ(adaptor.GetLength(), f.raw.size());
}

TEST(KwInflateCFile, RefusesWritesAndTurnsSourceFailuresIntoFileExceptions)
{
    Fixture f;
    KwMemoryStream source(f.file.data(), f.file.size());
    KwInflateCFile adaptor(&source);
    try {
        adaptor.Write("x", 1);
        FAIL() << "the adaptor is read-only";
    } catch (CFileException* e) {
        // MFC throws exceptions by pointer and leaves their deletion to the handler, hence the
        // guard.
        CExceptionGuard guard(e);
        EXPECT_EQ(e->m_cause, -1);
    }

    struct Failing : KwMemoryStream {
        int stRead(void*, unsigned) override { KwStreamException::Raise(1, "disk gone"); }
    } failing;
    KwInflateCFile broken(&failing);
    unsigned char b[16];
    try {
        broken.Read(b, sizeof b);
        FAIL() << "the source's failure must pass through";
    } catch (CFileException* e) {
        CExceptionGuard guard(e);
        // The code of the stream exception becomes the cause, and its text arrives in the file
        // name field.
        EXPECT_EQ(e->m_cause, 1);
        EXPECT_EQ(e->m_lOsError, -1);
        EXPECT_STREQ(e->m_strFileName, "disk gone");
    }
}

// Damage ends the decompressed file quietly where zlib finds it: reads give what came before and
// then nothing, never an exception; the length is what can be read, seeks stay within it, and a
// read from the start again gives the same bytes.
TEST(KwInflateCFile, ADamagedStreamEndsAtTheDamage)
{
    Fixture f;
    // Flips four bits of one byte halfway through, so the size stays the same and there is good
    // data ahead of the damage.
    f.file[f.file.size() / 2] ^= 0x55;
    KwMemoryStream source(f.file.data(), f.file.size());
    source.stSeek(4, 0);
    KwInflateCFile adaptor(&source);
    const Bytes first = ReadAll(adaptor, 700);
    // The inflate result is what tells this early end from a proper one, since the read below just
    // returns 0 in both cases.
    EXPECT_NE(adaptor.GetInflateResult(), Z_STREAM_END);
    unsigned char b[8];
    EXPECT_EQ(adaptor.Read(b, sizeof b), 0u);
    EXPECT_EQ(adaptor.GetLength(), first.size());
    EXPECT_EQ(adaptor.Seek(0, CFile::end), first.size());
    EXPECT_EQ(adaptor.Seek(1000000, CFile::begin), first.size());
    EXPECT_EQ(adaptor.Seek(0, CFile::begin), 0u);
    // The other chunk size, 333 instead of 700, shows that the end does not depend on how the
    // caller reads.
    EXPECT_EQ(ReadAll(adaptor, 333), first) << "read again from the start, the same bytes";
}
