/*
 * Reads sprite frames from archives built in memory, attaches encoded pixel rows to them and
 * checks drawing, hit tests, flags and names. The usual path is WriteObjectPicture, Load,
 * NextFrame and then SetPixelData, which moves a cursor through a block of rows; Attach does this
 * for several frames at once. Drawing is compared with ReferenceBlit working on a copy of the
 * destination's bytes, so that copy must be taken before the frame is drawn.
 */
#include "imaging/ObjectPicture.h"
#include "imaging/PDibPicture.h"
#include "PictureFixtures.h"
#include "SpriteFixtures.h"
#include "SpriteRowEncoder.h"

#include "core/SourceFile.h"
#include "mfc/CMap.h"

#include "CoreRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Holds what the tests share: the tables, the current block of sprite data and the frames read so
// far. Frames are raw pointers; one that is read through NextFrame is released by TearDown, while
// one read with Next directly is left to the caller.
class ObjectPictureLoad : public fixture::ProjectLoad {
protected:
    void TearDown() override
    {
        for (ObjectPicture* p : frames)
            ObjectPicture::Kill(p);
        ProjectLoad::TearDown();
    }

    ObjectPicture* NextFrame()
    {
        ObjectPicture* p = Next<ObjectPicture>();
        if (p)
            frames.push_back(p);
        return p;
    }

    // Reads frames of the given geometry (schema 14) and attaches their rows from one block of
    // sprite data of exactly its size; the cursor must end at its end.
    std::vector<ObjectPicture*> Attach(const std::vector<fixture::FrameRows>& rows, const std::vector<POINT>& hot,
        int trueColour)
    {
        ArchiveWriter w;
        std::vector<uint8_t> all;
        for (size_t i = 0; i < rows.size(); ++i) {
            ObjectPictureRecord r;
            r.flags = static_cast<short>(rows[i].format);
            r.width = static_cast<short>(rows[i].width);
            r.height = static_cast<short>(rows[i].height);
            r.hotX = static_cast<short>(hot[i].x);
            r.hotY = static_cast<short>(hot[i].y);
            r.name = "frame";
            WriteObjectPicture(w, r);
            // Rows are joined in record order, since the loop below hands one moving cursor to
            // each frame in turn.
            auto d = rows[i].Data();
            all.insert(all.end(), d.begin(), d.end());
        }
        Load(w);
        // The block is a member so that it outlives this call, while the frames are drawn and
        // hit-tested. Calling Attach again frees the previous block.
        data.reset(new uint8_t[all.size() + 1]);
        std::copy(all.begin(), all.end(), data.get());
        const unsigned char* cursor = data.get();
        std::vector<ObjectPicture*> out;
        for (size_t i = 0; i < rows.size(); ++i) {
            out.push_back(NextFrame());
            out.back()->SetPixelData(&tables.tables, trueColour, &cursor, data.get() + all.size());
        }
        EXPECT_EQ(cursor, data.get() + all.size());
        return out;
    }

    ref::Tables tables{9};
    std::unique_ptr<uint8_t[]> data;
    std::vector<ObjectPicture*> frames;
};

TEST_F(ObjectPictureLoad, RecordsOfEverySchemaReadTheirFields)
{
    enum Sources { None, DataOnly, MaskOnly, Both };
    // In schemas 10 and 11 bit 0 pairs with bit 3, bit 1 with bit 6 and bit 2 with bit 7. 0x0009
    // holds both bits of a pair and stays the same, 0x0040 becomes 0x0002, and 0x0136 has bits 1,
    // 2, 4, 5 and 8, which turn into 6, 7, 4, 5 and 8, or 0x01F0. In schema 14 the stored short is
    // sign-extended, so -2 gives 0xFFFFFFFE.
    struct Case {
        short version;
        short flags;
        Sources sources;
        const char* name;
        uint32_t expectFlags;
        int hotX, hotY;
    } cases[] = {
        // Older bit order: pairs exchanged, bits 4 and 5 and from 8 on as stored.
        {11, 0x0009, MaskOnly, "a", 0x0009, 1, 2},
        {11, 0x0040, MaskOnly, "a", 0x0002, 1, 2},
        {10, 0x0080, MaskOnly, "a", 0x0004, 1, 2},
        {10, 0x0136, MaskOnly, "a", 0x01F0, 1, 2},
        // A data source without a mask source puts the hot spot at the origin.
        {13, 0x0002, DataOnly, "a", 0x0002, 0, 0},
        {13, 0x0002, Both, "a", 0x0002, 1, 2},
        {12, 0x0000, None, nullptr, 0x0000, 1, 2},
        {14, -2, None, "b", 0xFFFFFFFE, 1, 2},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        // The source files are objects of their own; the frame refers to them.
        ArchiveWriter::Ref data = WriteSourceFile(w, "d.bmp");
        ArchiveWriter::Ref mask = WriteSourceFile(w, "m.bmp");
        ObjectPictureRecord r{c.version, c.flags, 4, 5, 1, 2, c.name, nullptr, nullptr, -1, 7};
        if (c.sources == DataOnly || c.sources == Both)
            r.dataSource = &data;
        if (c.sources == MaskOnly || c.sources == Both)
            r.maskSource = &mask;
        WriteObjectPicture(w, r);
        Load(w);
        // Objects come back in the order they were written, and a braced list is evaluated left to
        // right, so files[0] is the data source. Both must be read before the frame.
        SourceFile* files[2] = {Next<SourceFile>(), Next<SourceFile>()};
        ObjectPicture* p = NextFrame();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetFlags(), c.expectFlags) << c.version << " " << c.flags;
        EXPECT_EQ(p->GetXSize(), 4);
        EXPECT_EQ(p->GetYSize(), 5);
        EXPECT_EQ(p->GetHotX(), c.hotX);
        EXPECT_EQ(p->GetHotY(), c.hotY);
        EXPECT_EQ(p->GetOrigXSize(), -1);
        EXPECT_EQ(p->GetOrigYSize(), 7);
        if (c.name)
            EXPECT_STREQ(p->GetName(), c.name);
        else
            EXPECT_EQ(p->GetName(), nullptr);
        // A missing name is null from GetName but an empty string from GetNameAsString.
        EXPECT_EQ(p->GetNameAsString(), CString(c.name ? c.name : ""));
        for (SourceFile* f : files)
            DObject::Kill(f);
    }
}

TEST_F(ObjectPictureLoad, SchemasOutsideTenToFourteenAreNotSupported)
{
    // Both values lie one step outside the accepted range. Reading such a frame throws, so nothing
    // is registered for TearDown.
    for (short version : {9, 15}) {
        ArchiveWriter w;
        ObjectPictureRecord r;
        r.version = version;
        WriteObjectPicture(w, r);
        Load(w);
        EXPECT_EQ(NextFails<ObjectPicture>(), RUNTIME_CLASS(CNotSupportedException)) << version;
    }
}

TEST(ObjectPicture, ConstructorsSetTheFlagsOfTheirSources)
{
    EXPECT_EQ(ObjectPicture(nullptr, "n", "d", "m").GetFlags(), 200u);
    EXPECT_EQ(ObjectPicture(nullptr, "n", nullptr, "m").GetFlags(), 201u);
    EXPECT_EQ(ObjectPicture(nullptr, "n", "d", nullptr).GetFlags(), 202u);
    ObjectPicture p;
    EXPECT_EQ(p.GetFlags(), 203u);
    EXPECT_EQ(p.GetOrigXSize(), -1);
    EXPECT_EQ(p.GetName(), nullptr);
    p.SetName("ignored");
    EXPECT_EQ(p.GetName(), nullptr);
    EXPECT_TRUE(p.IsLoaded()) << "a frame of no pixels is always loaded";
}

// Random frames of every format drawn, straight and mirrored, at places that cut them on every
// side, into destinations of every kind, against the reference composition.
TEST_F(ObjectPictureLoad, FramesDrawAsTheReferenceSays)
{
    std::mt19937 rng(11);
    // In the format, value 4 marks 24-bit colour, 2 an opaque frame and 1 a coverage frame. The
    // depth has to agree with value 4, or the frame would not draw on the destination.
    struct Kind {
        int format;
        int depth;
    } kinds[] = {{0, 8}, {2, 8}, {4, 24}, {6, 24}, {1, 8}, {5, 24}};
    for (const Kind& k : kinds) {
        std::vector<fixture::FrameRows> rows = {fixture::RandomFrame(k.format, 37, 23, rng)};
        ObjectPicture* frame = Attach(rows, {{5, 3}}, k.depth == 24)[0];
        ASSERT_TRUE(frame->IsLoaded());
        for (int n = 0; n < 40; ++n) {
            // 0 gives a destination with data and mask, 1 one with just a mask, 2 one with just
            // data.
            int destKind = static_cast<int>(rng() % 3);
            auto dst = fixture::RandomPicture(k.depth, 30, 20, destKind != 1, destKind != 2, rng());
            // x runs from -15 to 44 and y from -10 to 29. With the hot spot at (5, 3) a straight
            // frame can hang over an edge or miss the 30 by 20 destination altogether.
            int x = static_cast<int>(rng() % 60) - 15, y = static_cast<int>(rng() % 40) - 10;
            bool mirrored = rng() % 2;
            // The expectation starts as a copy of the destination, so where the reference is not
            // run it demands that nothing changes.
            fixture::Snapshot expected = fixture::Take(*dst);
            // Coverage frames draw only onto mask-only destinations.
            if (!(k.format & 1) || destKind == 1)
                fixture::ReferenceBlit(rows[0], 5, 3, x, y, mirrored, &tables, *dst, expected.data, expected.mask);
            if (mirrored)
                frame->BlitInv(dst.get(), x, y, nullptr);
            else
                frame->Blit(dst.get(), x, y, nullptr);
            ASSERT_TRUE(fixture::Take(*dst) == expected)
                << "format " << k.format << " dest " << destKind << " at " << x << "," << y << " mirrored "
                << mirrored;
        }
    }
}

TEST_F(ObjectPictureLoad, HitTestsArePixelExact)
{
    std::mt19937 rng(3);
    for (int format : {0, 1, 4, 5}) {
        std::vector<fixture::FrameRows> rows = {fixture::RandomFrame(format, 19, 7, rng)};
        ObjectPicture* frame = Attach(rows, {{4, 2}}, format & 4)[0];
        for (long mirror : {0L, 1L})
            for (int y = -4; y < 7; ++y)
                for (int x = -6; x < 18; ++x) {
                    // Points are relative to the hot spot (4, 2), so x = -4 is column 0. Mirrored,
                    // the same point tests the pixel in column 18, while the rectangle stays where
                    // it was.
                    int px = x + 4, py = y + 2;
                    bool inside = px >= 0 && px < 19 && py >= 0 && py < 7;
                    bool hit = false;
                    if (inside) {
                        auto pixels = rows[0].Pixels(py);
                        int sx = mirror == 1 ? 18 - px : px;
                        hit = pixels[size_t(sx)].kind != ref::SpritePixel::Transparent;
                    }
                    ASSERT_EQ(frame->IsPointWithinPixels(x, y, mirror, nullptr), hit)
                        << "format " << format << " at " << x << "," << y << " mirror " << mirror;
                }
        // Not loaded: anywhere inside the rectangle is a hit.
        frame->Unload();
        EXPECT_FALSE(frame->IsLoaded());
        // (14, 4) is column 18, row 6, the last pixel of the 19 by 7 frame; x = 15 is one column
        // past it.
        EXPECT_TRUE(frame->IsPointWithinPixels(14, 4, 0, nullptr));
        EXPECT_FALSE(frame->IsPointWithinPixels(15, 0, 0, nullptr));
    }
}

// Opaque frames and frames that are nothing but a rectangle answer by the rectangle; frames of
// no pixels take no data.
TEST_F(ObjectPictureLoad, FramesWithoutRowsTakeNothing)
{
    std::mt19937 rng(9);
    // The 0 by 0 frame and the format 3 frame with empty rows sit between two frames that have
    // data. A byte taken by either would shift the cursor for the frame after them.
    std::vector<fixture::FrameRows> rows = {fixture::RandomFrame(0, 3, 2, rng), fixture::FrameRows{0, 0, 0, {}, {}},
        fixture::FrameRows{3, 6, 4, {{}, {}, {}, {}}, {{}, {}, {}, {}}}, fixture::RandomFrame(2, 5, 2, rng)};
    // The local list hides the fixture's member of the same name; TearDown still uses the member,
    // which NextFrame filled.
    auto frames = Attach(rows, {{0, 0}, {0, 0}, {1, 1}, {0, 0}}, 0);
    EXPECT_TRUE(frames[1]->IsLoaded());
    EXPECT_FALSE(frames[2]->IsLoaded());
    EXPECT_TRUE(frames[2]->IsPointWithinPixels(4, 2, 0, nullptr));
    EXPECT_FALSE(frames[2]->IsPointWithinPixels(5, 2, 0, nullptr));
    auto dst = fixture::RandomPicture(8, 10, 10, true, true, 1);
    fixture::Snapshot before = fixture::Take(*dst);
    frames[2]->Blit(dst.get(), 3, 3, nullptr);
    EXPECT_TRUE(fixture::Take(*dst) == before);
    // The opaque frame hits everywhere inside.
    EXPECT_TRUE(frames[3]->IsPointWithinPixels(4, 1, 1, nullptr));
}

// Sprite data cut short: the rows that lose their data end at its end; nothing beyond is read,
// and drawing and hit tests stay inside.
TEST_F(ObjectPictureLoad, ShortSpriteDataEndsTheRowsAtItsEnd)
{
    std::mt19937 rng(21);
    for (int format : {0, 2, 4, 6}) {
        fixture::FrameRows f = fixture::RandomFrame(format, 40, 6, rng);
        std::vector<uint8_t> all = f.Data();
        size_t rowTwoEnds = f.codes[0].size() + f.colors[0].size() + f.codes[1].size() + f.colors[1].size();
        // The cuts leave no data at all, end exactly behind the second row, keep a third of the
        // bytes, or lose just the last byte.
        for (size_t cut : {size_t(0), rowTwoEnds, all.size() / 3, all.size() - 1}) {
            // Rows wholly before the cut draw as they are; rows behind it draw nothing. The row the
            // cut falls into is left out of the comparison.
            fixture::FrameRows left = f;
            int partial = -1;
            size_t at = 0;
            for (size_t y = 0; y < left.codes.size(); ++y) {
                size_t size = f.codes[y].size() + f.colors[y].size();
                // With rows of 10 bytes, for instance, a cut at 25 makes row 2 partial, and it and
                // the rows behind it are cleared. A cut at 20 falls between two rows, so partial
                // stays -1 and no row is left out.
                if (at < cut && cut < at + size)
                    partial = static_cast<int>(y);
                if (at + size > cut) {
                    left.codes[y].clear();
                    left.colors[y].clear();
                }
                at += size;
            }
            ArchiveWriter w;
            ObjectPictureRecord r{14, static_cast<short>(format), 40, 6, 0, 0, "f", nullptr, nullptr, 40, 6};
            WriteObjectPicture(w, r);
            Load(w);
            ObjectPicture* p = NextFrame();
            // The block lives to the end of this iteration, past the blits and hit tests. It is
            // one byte larger than the cut, but the end pointer given to SetPixelData marks where
            // the data stops.
            std::unique_ptr<uint8_t[]> block(new uint8_t[cut + 1]);
            std::memcpy(block.get(), all.data(), cut);
            const unsigned char* cursor = block.get();
            p->SetPixelData(&tables.tables, format & 4, &cursor, block.get() + cut);
            EXPECT_EQ(cursor, block.get() + cut);
            for (bool mirrored : {false, true}) {
                auto dst = fixture::RandomPicture(format & 4 ? 24 : 8, 40, 6, true, true, 2);
                fixture::Snapshot expected = fixture::Take(*dst);
                fixture::ReferenceBlit(left, 0, 0, 3, 0, mirrored, &tables, *dst, expected.data, expected.mask);
                if (mirrored)
                    p->BlitInv(dst.get(), 3, 0, nullptr);
                else
                    p->Blit(dst.get(), 3, 0, nullptr);
                fixture::Snapshot got = fixture::Take(*dst);
                const size_t dataRow = 40 * size_t(dst->PixelBytes());
                for (int y = 0; y < 6; ++y) {
                    if (y == partial)
                        continue;
                    auto rowOf = [y](const std::vector<uint8_t>& v, size_t n) {
                        return std::vector<uint8_t>(v.begin() + long(y * n), v.begin() + long((y + 1) * n));
                    };
                    EXPECT_EQ(rowOf(got.data, dataRow), rowOf(expected.data, dataRow))
                        << "format " << format << " cut at " << cut << " row " << y << " mirrored " << mirrored;
                    EXPECT_EQ(rowOf(got.mask, 40), rowOf(expected.mask, 40))
                        << "format " << format << " cut at " << cut << " row " << y << " mirrored " << mirrored;
                }
            }
            // The answers are not compared; the calls walk each position of the frame, including
            // the partial row that the comparison left out.
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 40; ++x)
                    p->IsPointWithinPixels(x, y, 0, nullptr);
        }
    }
}

TEST_F(ObjectPictureLoad, DestinationsOfAnotherDepthAreLeftAlone)
{
    std::mt19937 rng(4);
    std::vector<fixture::FrameRows> rows = {fixture::RandomFrame(4, 8, 8, rng)};
    ObjectPicture* frame = Attach(rows, {{0, 0}}, 1)[0];
    auto dst = fixture::RandomPicture(8, 8, 8, true, true, 5);
    fixture::Snapshot before = fixture::Take(*dst);
    frame->Blit(dst.get(), 0, 0, nullptr);
    EXPECT_TRUE(fixture::LastLogHas("ObjectPicture: no blit from 24-bit colour onto 8-bit colour")) << fixture::LastLog();
    // The marker becomes the newest log entry, so a second message from the mirrored blit would
    // take its place and fail the last check.
    TraceLog().Write("marker");
    frame->BlitInv(dst.get(), 0, 0, nullptr);
    EXPECT_TRUE(fixture::Take(*dst) == before);
    EXPECT_TRUE(fixture::LastLogHas("marker")) << "logged once, not per blit";
}

TEST_F(ObjectPictureLoad, ReloadingForAnotherScreenRewritesDepthAndRows)
{
    // One 8-bit frame of an opaque index 7 and one 24-bit frame of colour (1, 2, 3): the same
    // record attached once from each.
    std::vector<uint8_t> palette = SpriteRowEncoder::OpaquePalette({7, 7, 7});
    ArchiveWriter w;
    WriteObjectPicture(w, {14, 2, 3, 1, 0, 0, "f", nullptr, nullptr, 3, 1});
    Load(w);
    ObjectPicture* p = NextFrame();
    const unsigned char* cursor = palette.data();
    // 0 asks for 8-bit rows and ties the frame to the tables passed in. The later call with 1
    // drops that tie, and GetPaletteScreen then returns null.
    p->SetPixelData(&tables.tables, 0, &cursor, palette.data() + palette.size());
    EXPECT_EQ(p->GetPaletteScreen(), &tables.tables);
    auto dst8 = fixture::RandomPicture(8, 3, 1, true, false, 1);
    p->Blit(dst8.get(), 0, 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(dst8->GetDataRow(0), dst8->GetDataRow(0) + 3), std::vector<uint8_t>(3, 7));

    // An opaque 24-bit row is plain pixel bytes, three per pixel, so the drawn row must equal this
    // input.
    std::vector<uint8_t> raw = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    cursor = raw.data();
    p->SetPixelData(&tables.tables, 1, &cursor, raw.data() + raw.size());
    // The 2 from the record stays and 4 is added for 24-bit colour, which makes 6.
    EXPECT_EQ(p->GetFlags() & 7, 6u);
    EXPECT_EQ(p->GetPaletteScreen(), nullptr);
    auto dst24 = fixture::RandomPicture(24, 3, 1, true, false, 1);
    p->Blit(dst24.get(), 0, 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(dst24->GetDataRow(0), dst24->GetDataRow(0) + 9), raw);
}

TEST_F(ObjectPictureLoad, NameMapHoldsFramesByName)
{
    ArchiveWriter w;
    WriteObjectPicture(w, {14, 2, 1, 1, 0, 0, "walk", nullptr, nullptr, 1, 1});
    WriteObjectPicture(w, {14, 2, 1, 1, 0, 0, "walk", nullptr, nullptr, 1, 1});
    Load(w);
    ObjectPicture* a = NextFrame();
    ObjectPicture* b = NextFrame();
    CMapStringToOb map;
    // The second add replaces the first under the same key, so the order decides which frame is
    // found. The map holds pointers without owning them, and TearDown releases both frames.
    a->AddToNameMap(&map);
    b->AddToNameMap(&map);
    CObject* found = nullptr;
    ASSERT_TRUE(map.Lookup("walk", found));
    EXPECT_EQ(found, b);
    EXPECT_EQ(map.GetCount(), 1);
}

} // namespace
