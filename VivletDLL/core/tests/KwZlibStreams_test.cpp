/*
 * Checks the zlib streams and the codec beneath them by sending generated bytes through and
 * comparing what comes back. Data goes from a memory or recording source through the inflater, or
 * through the deflater into a recording target, whose bytes zlib's own uncompress or a second
 * inflater then reads. An inflater's end and its failures both look like a read of 0, so the tests
 * ask GetInflateResult which one it was. A deflater must be finished, by Finish or by its
 * destructor, before its output is a complete stream.
 */
#include "core/KwDeflateStream.h"
#include "core/KwInflateStream.h"
#include "core/KwMemoryStream.h"
#include "core/KwStreamException.h"
#include "core/KwZlibCodec.h"
#include "StreamFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// The loop ends on 0 as well as on a negative return, so callers look at the inflate result
// afterwards. The chunk must be above 0: a read of nothing returns 0 and would end the loop at
// once.
Bytes ReadAll(KwInStream& in, unsigned chunk)
{
    Bytes out;
    Bytes buf(chunk);
    for (int got; (got = in.stRead(buf.data(), chunk)) > 0;)
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    return out;
}

// Records the sizes the stream machinery asks for or hands over.
struct RecordingSource : KwInStream {
    explicit RecordingSource(const Bytes& b) : inner(b.data(), b.size()) {}
    int stRead(void* buffer, unsigned count) override
    {
        asked.push_back(count);
        return inner.stRead(buffer, count);
    }
    KwMemoryStream inner;
    std::vector<unsigned> asked;
};

struct RecordingTarget : KwOutStream {
    int stWrite(const void* buffer, unsigned count) override
    {
        pieces.push_back(count);
        auto p = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return 0;
    }
    Bytes bytes;
    std::vector<unsigned> pieces;
};

// Returns 0 when nothing is raised. It catches exceptions thrown as objects only; one thrown as a
// pointer, as the failing targets below do, passes through.
int ZlibCodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KwStreamException& e) {
        EXPECT_STREQ(e.GetText(), "Zlib-Fehler");
        return e.GetCode();
    }
    return 0;
}
}

TEST(KwInflateStream, RoundTripsWithEveryCallerBufferSize)
{
    const Bytes raw = ImageBytes(70000);
    const Bytes packed = Compress(raw);
    for (unsigned n : CallerSizes()) {
        KwMemoryStream source(packed.data(), packed.size());
        KwInflateStream inflater(&source);
        ASSERT_EQ(ReadAll(inflater, n), raw) << "caller buffer " << n;
        EXPECT_EQ(inflater.GetInflateResult(), Z_STREAM_END);
    }
}

TEST(KwInflateStream, PullsTheSourceInHundredBytePieces)
{
    const Bytes packed = Compress(ImageBytes(20000));
    RecordingSource source(packed);
    KwInflateStream inflater(&source);
    ReadAll(inflater, 4096);
    // Without this check an inflater that never read its source would pass the loop below.
    ASSERT_FALSE(source.asked.empty());
    // The last request counts too: the inflater asks for a full 100 bytes even when fewer are
    // left.
    for (unsigned n : source.asked)
        EXPECT_EQ(n, 100u);
}

TEST(KwInflateStream, TellsACleanEndFromTruncatedAndDamagedData)
{
    const Bytes raw = ImageBytes(50000);
    const Bytes packed = Compress(raw);
    Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
    Bytes damaged = packed;
    // The XOR flips four bits, so the byte differs whatever its value was.
    damaged[damaged.size() / 2] ^= 0x55;
    Bytes badCheck = packed;
    // A zlib stream ends in the checksum of its plain data, so here the mismatch shows only after
    // all the data has been decoded.
    badCheck.back() ^= 1;
    struct Case { const char* name; const Bytes* data; int result; } cases[] = {
        {"clean", &packed, Z_STREAM_END},
        {"truncated", &truncated, Z_BUF_ERROR},
        {"damaged", &damaged, Z_DATA_ERROR},
        {"bad check", &badCheck, Z_DATA_ERROR},
    };
    for (const auto& c : cases) {
        KwMemoryStream source(c.data->data(), c.data->size());
        KwInflateStream inflater(&source);
        Bytes out = ReadAll(inflater, 1000);
        EXPECT_EQ(inflater.GetInflateResult(), c.result) << c.name;
        EXPECT_EQ(inflater.InflateFailed(), c.result != Z_STREAM_END) << c.name;
        // Has to stop the test here, because std::equal below reads raw for as many bytes as out
        // holds.
        ASSERT_LE(out.size(), raw.size()) << c.name;
        // Damaged input can decode to wrong bytes before zlib notices, so only the other cases
        // must give a prefix of the raw data.
        if (c.data != &damaged) {
            EXPECT_TRUE(std::equal(out.begin(), out.end(), raw.begin())) << c.name;
        }
        // Once ended, well or badly, the stream keeps answering 0 and neither resumes nor raises.
        unsigned char b;
        EXPECT_EQ(inflater.stRead(&b, 1), 0) << c.name;
        EXPECT_EQ(inflater.stRead(&b, 1), 0) << c.name;
    }
}

TEST(KwInflateStream, AReadOfNothingLeavesTheStreamRunning)
{
    const Bytes raw = ImageBytes(1000);
    const Bytes packed = Compress(raw);
    KwMemoryStream source(packed.data(), packed.size());
    KwInflateStream inflater(&source);
    unsigned char b;
    // The 0 returned here equals the one at the end of the data, so the state is checked to show
    // that inflating goes on.
    EXPECT_EQ(inflater.stRead(&b, 0), 0);
    EXPECT_EQ(inflater.GetState(), KwZlibStream::Inflating);
    EXPECT_EQ(ReadAll(inflater, 77), raw);
}

TEST(KwZlibStream, CallsInTheWrongStateRaise)
{
    KwZlibCodec idle;
    unsigned char b[4];
    RecordingTarget target;
    // The null source does no harm, since the wrong state must raise before the source is used.
    EXPECT_EQ(ZlibCodeOf([&] { idle.InflateRead(b, 4, nullptr); }), -11);
    EXPECT_EQ(ZlibCodeOf([&] { idle.DeflateWrite(b, 4, &target); }), -11);
    EXPECT_EQ(ZlibCodeOf([&] { idle.InflateEnd(); }), -11);

    KwDeflateStream deflater(&target);
    EXPECT_EQ(ZlibCodeOf([&] { deflater.InflateRead(b, 4, nullptr); }), -11);
    KwMemoryStream empty;
    KwInflateStream inflater(&empty);
    EXPECT_EQ(ZlibCodeOf([&] { inflater.DeflateFinish(&target); }), -11);
}

TEST(KwDeflateStream, WritesACompleteStreamInSmallPieces)
{
    const Bytes raw = ImageBytes(30000);
    // Declared outside the inner block because the deflater's destructor still writes the tail of
    // the stream into it.
    RecordingTarget target;
    {
        KwDeflateStream deflater(&target);
        // 30000 bytes make 24 writes of 1234 and a last one of 384.
        for (size_t at = 0; at < raw.size(); at += 1234)
            EXPECT_EQ(deflater.stWrite(raw.data() + at, unsigned(std::min<size_t>(1234, raw.size() - at))), 0);
        EXPECT_EQ(deflater.stWrite(raw.data(), 0), 0);
    }
    for (unsigned n : target.pieces)
        EXPECT_LE(n, 100u);
    Bytes back(raw.size());
    // Holds the room on entry and the decoded length on return. Z_OK also proves that the stream
    // is complete, as uncompress refuses one that stops early.
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, target.bytes.data(), target.bytes.size()), Z_OK);
    EXPECT_EQ(back, raw);
}

TEST(KwDeflateStream, WithoutWritesStillEndsTheStream)
{
    RecordingTarget target;
    { KwDeflateStream deflater(&target); }
    KwMemoryStream source(target.bytes.data(), target.bytes.size());
    KwInflateStream inflater(&source);
    EXPECT_TRUE(ReadAll(inflater, 10).empty());
    EXPECT_EQ(inflater.GetInflateResult(), Z_STREAM_END);
}

TEST(KwZlibCodec, CompressesAndUncompressesWholeStreamsOrCounts)
{
    const Bytes raw = ImageBytes(40000);
    KwZlibCodec codec;
    KwMemoryStream plain(raw.data(), raw.size());
    KwMemoryStream packed;
    // A count of 0 means everything up to the end of the source. The result counts plain bytes in
    // both directions, not packed ones.
    EXPECT_EQ(codec.Compress(&packed, &plain, 0), 40000);

    RecordingTarget whole;
    packed.stSeek(0, 0);
    EXPECT_EQ(codec.Uncompress(&whole, &packed, 0), 40000);
    EXPECT_EQ(whole.bytes, raw);
    EXPECT_EQ(codec.GetInflateResult(), Z_STREAM_END);
    for (unsigned n : whole.pieces)
        EXPECT_LE(n, 100u);

    RecordingTarget part;
    packed.stSeek(0, 0);
    // Stops in the middle of the packed stream, yet the same codec must be ready for the Compress
    // that follows.
    EXPECT_EQ(codec.Uncompress(&part, &packed, 250), 250);
    EXPECT_TRUE(std::equal(part.bytes.begin(), part.bytes.end(), raw.begin()));

    plain.stSeek(0, 0);
    KwMemoryStream prefix;
    // The count limits the plain bytes taken. The output is still a whole stream, so uncompressing
    // it without a limit gives 1001 again.
    EXPECT_EQ(codec.Compress(&prefix, &plain, 1001), 1001);
    RecordingTarget back;
    prefix.stSeek(0, 0);
    EXPECT_EQ(codec.Uncompress(&back, &prefix, 0), 1001);
    EXPECT_TRUE(std::equal(back.bytes.begin(), back.bytes.end(), raw.begin()));
}

TEST(KwZlibCodec, StaysUsableAfterItsTargetFailed)
{
    struct Failing : KwOutStream {
        // Raise throws a pointer, which whoever catches it has to delete.
        int stWrite(const void*, unsigned) override { KwStreamException::Raise(2); }
    } failing;
    const Bytes raw = ImageBytes(5000);
    KwZlibCodec codec;
    KwMemoryStream plain(raw.data(), raw.size());
    try {
        codec.Compress(&failing, &plain, 0);
        FAIL() << "the target's failure must pass through";
    } catch (KwStreamException* e) {
        EXPECT_EQ(e->GetCode(), 2);
        delete e;
    }
    // If the exception left the codec deflating, the next Compress would start in the wrong state.
    EXPECT_EQ(codec.GetState(), KwZlibStream::Idle);
    // The failed attempt has already read from the source, so it starts over.
    plain.stSeek(0, 0);
    KwMemoryStream packed;
    EXPECT_EQ(codec.Compress(&packed, &plain, 0), 5000);
}

// Finish hands the target's failure on as it came; once finished, the stream is idle, so a
// second Finish raises and the destructor writes nothing more.
TEST(KwDeflateStream, FinishPassesTheTargetsFailureOnAndRaisesWhenAlreadyFinished)
{
    // Takes what comes until it is told to fail.
    struct Failing : KwOutStream {
        int stWrite(const void*, unsigned) override
        {
            if (full)
                KwStreamException::Raise(2, "disk full");
            return 0;
        }
        bool full = false;
    } failing;
    const Bytes raw = ImageBytes(3000);
    {
        KwDeflateStream deflater(&failing);
        deflater.stWrite(raw.data(), 10);
        // Set only after the write, so that the failure arises in Finish. zlib holds back so small
        // an input until the stream is ended.
        failing.full = true;
        try {
            deflater.Finish();
            FAIL() << "the target's failure must pass through";
        } catch (KwStreamException* e) {
            std::unique_ptr<KwStreamException> owned(e);
            EXPECT_EQ(e->GetCode(), 2);
            EXPECT_STREQ(e->GetText(), "disk full");
        }
    } // the destructor meets the failure again and keeps it to itself

    RecordingTarget target;
    {
        KwDeflateStream deflater(&target);
        deflater.stWrite(raw.data(), unsigned(raw.size()));
        deflater.Finish();
        // Taken after Finish, so the comparison below shows that neither refused call reached the
        // target.
        const size_t written = target.bytes.size();
        EXPECT_EQ(ZlibCodeOf([&] { deflater.Finish(); }), -11);
        EXPECT_EQ(ZlibCodeOf([&] { deflater.stWrite(raw.data(), 1); }), -11);
        EXPECT_EQ(target.bytes.size(), written);
    }
    Bytes back(raw.size());
    uLongf size = back.size();
    ASSERT_EQ(uncompress(back.data(), &size, target.bytes.data(), target.bytes.size()), Z_OK);
    EXPECT_EQ(back, raw);
}
