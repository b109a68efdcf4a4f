#include "imaging/CRect2.h"
#include "imaging/Picture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Records the pieces the clipping hands to the pixel routines.
class RecordingPicture : public Picture {
public:
    using Piece = std::tuple<bool, int, int, int, int, int, int>; // mirrored, dstX, dstY, srcX, srcY, width, rows
    // Pieces pile up over successive blits, so a test that draws again clears them first.
    std::vector<Piece> pieces;
    using Picture::RestoreVersion;

    // Size and hot spot are set directly and no pixel buffer is made, which is enough because
    // clipping is computed from these numbers alone.
    RecordingPicture(int width, int height, int hotX = 0, int hotY = 0)
    {
        m_width = width;
        m_height = height;
        SetHotspot(hotX, hotY);
    }
    void Clear() override {}
    void SetFlags(uint32_t flags) { m_flags = flags; }

protected:
    void Blit_(BitmapPicture*, int dx, int dy, int sx, int sy, int w, int r, void*) override
    {
        pieces.emplace_back(false, dx, dy, sx, sy, w, r);
    }
    // Here `dx` is the rightmost destination column of the piece: the destination runs leftwards
    // while the source runs rightwards from `sx`.
    void BlitInv_(BitmapPicture*, int dx, int dy, int sx, int sy, int w, int r, void*) override
    {
        pieces.emplace_back(true, dx, dy, sx, sy, w, r);
    }
};

using Piece = RecordingPicture::Piece;

// With hot spot (4, 2), placing at (2, 3) puts the corner at (-2, 1). Two columns are lost on the
// left, so source column 2 lands on column 0 and 6 of 8 columns remain. Placing at y = -4 puts the
// corner at row -6, leaving only source row 6 on row 0.
TEST(Picture, BlitClipsToTheDestination)
{
    PDibPicture dst(24, 20, 10, 1, 1);
    struct Case {
        int x, y;
        std::vector<Piece> want;
    } cases[] = {
        {2, 3, {{false, 0, 1, 2, 0, 6, 7}}},   // half outside to the left
        {17, 8, {{false, 13, 6, 0, 0, 7, 4}}}, // cut by the right and top edges
        {40, 3, {}},                           // wholly outside
        {2, -20, {}},
        {2, -4, {{false, 0, 0, 2, 6, 6, 1}}}, // cut by the bottom edge
    };
    for (const Case& c : cases) {
        RecordingPicture p(8, 7, 4, 2);
        p.Blit(&dst, c.x, c.y, nullptr);
        EXPECT_EQ(p.pieces, c.want) << c.x << "," << c.y;
    }
}

TEST(Picture, MirroredPiecesStartAtTheirRightmostColumn)
{
    PDibPicture dst(24, 20, 10, 1, 1);
    RecordingPicture p(8, 2);
    p.BlitInv(&dst, -3, 0, nullptr);
    // Destination columns 0..4 show source columns 4..0: the piece starts at column 4 with source
    // column 7 - (4 - (-3)) = 0.
    EXPECT_EQ(p.pieces, (std::vector<Piece>{{true, 4, 0, 0, 0, 5, 2}}));
    p.pieces.clear();
    // The area admits columns 2 and 3. Column 3 shows source column 7 - 3 = 4 and column 2 shows
    // 5, so the piece starts at 3 with source 4 and width 2.
    CRectWithZOrder area(2, 0, 3, 9, 0);
    p.BlitInv(&dst, 0, 0, nullptr, &area);
    EXPECT_EQ(p.pieces, (std::vector<Piece>{{true, 3, 0, 4, 0, 2, 2}}));
}

TEST(Picture, MirroredBlitKeepsTheLeftEdgeAtThePlacingPoint)
{
    auto src = fixture::RandomPicture(24, 5, 3, true, false, 9);
    auto dst = fixture::RandomPicture(24, 12, 6, true, true, 10);
    // The reference is computed first because the blit overwrites `dst`. The limits of 99 exceed
    // the picture, so only its edges clip, and the tables may be null because they are read for
    // 8-bit pictures only.
    fixture::Snapshot want = fixture::ReferenceBlit(*src, *dst, 4, 1, true, 0, 0, 99, 99, nullptr);
    src->BlitInv(dst.get(), 4, 1, nullptr);
    EXPECT_EQ(fixture::Take(*dst), want);
    EXPECT_EQ(dst->GetDataRow(1, 4)[0], src->GetDataRow(0, 4)[0]) << "source column 4 lands on column 4 = x";
}

// An entry takes part when its depth is not above the one given to `Blit`. At depth 1 the first
// entry is skipped; at depth 2 it would count, but the clip starts at column 7 and excludes it.
// The clip also cuts the second entry to columns 7 to 9 and rows 1 to 3.
TEST(Picture, UpdateListBlitSkipsEntriesInFrontOfThePicture)
{
    PDibPicture dst(24, 30, 30, 1, 1);
    UpdateRectList list;
    list.AddTail(new CRectWithZOrder(0, 0, 4, 4, 2));
    list.AddTail(new CRectWithZOrder(6, 0, 9, 4, 1));
    list.AddTail(new CRectWithZOrder(20, 20, 25, 25, 0)); // outside the picture
    RecordingPicture p(10, 10);
    p.Blit(&dst, 0, 0, nullptr, 1, &list, nullptr);
    EXPECT_EQ(p.pieces, (std::vector<Piece>{{false, 6, 0, 6, 0, 4, 5}}));
    p.pieces.clear();
    CRect2 clip(7, 3, 29, 1);
    p.Blit(&dst, 0, 0, nullptr, 2, &list, &clip);
    EXPECT_EQ(p.pieces, (std::vector<Piece>{{false, 7, 1, 7, 1, 3, 3}}));
    CRectWithZOrder::KillAll(&list);
}

// Entries that tile the picture's whole area let it draw in one piece; entries that leave a part
// of it uncovered cut it into their own pieces, so nothing outside them is drawn.
TEST(Picture, UpdateListBlitDrawsATiledAreaInOnePiece)
{
    PDibPicture dst(24, 30, 30, 1, 1);
    RecordingPicture p(10, 8);
    UpdateRectList list;
    // The three entries cover all 30 x 30 pixels without overlap, although none of them contains
    // the picture's area, columns 1 to 10 and rows 1 to 8, by itself.
    for (auto [l, b, r, t] : {std::tuple{0, 0, 3, 29}, {4, 0, 29, 2}, {4, 3, 29, 29}})
        CRectWithZOrder::AddRectWithZOrder(&list, new CRectWithZOrder(l, b, r, t, CRectWithZOrder::kBackground));
    p.Blit(&dst, 1, 1, nullptr, 5, &list, nullptr);
    p.BlitInv(&dst, 1, 1, nullptr, 5, &list, nullptr);
    EXPECT_EQ(p.pieces, (std::vector<Piece>{{false, 1, 1, 0, 0, 10, 8}, {true, 10, 1, 0, 0, 10, 8}}));
    CRectWithZOrder::KillAll(&list);

    p.pieces.clear();
    // Without column 5 the picture splits into columns 1 to 4 and 6 to 10. The second piece starts
    // at source column 6 - 1 = 5, so source column 4 is not drawn.
    CRectWithZOrder::AddRectWithZOrder(&list, new CRectWithZOrder(0, 0, 4, 29, CRectWithZOrder::kBackground));
    CRectWithZOrder::AddRectWithZOrder(&list, new CRectWithZOrder(6, 0, 29, 29, CRectWithZOrder::kBackground));
    p.Blit(&dst, 1, 1, nullptr, 5, &list, nullptr);
    EXPECT_EQ(p.pieces, (std::vector<Piece>{{false, 1, 1, 0, 0, 4, 8}, {false, 6, 1, 5, 0, 5, 8}}))
        << "column 5 lies in no entry";
    CRectWithZOrder::KillAll(&list);
}

// An opaque picture hides what lies behind it, so its entry keeps depth 5; one with transparency
// enters at `kBackground`, so that pictures behind it are drawn there too. The corner is (3 - 2, 4
// - 1) = (1, 3), and the clip cuts the right edge from 10 to 7.
TEST(Picture, SetRectsAddsTheAreaAtTheDepthItsTransparencyAllows)
{
    struct Case {
        uint32_t flags;
        bool added;
        short depth;
    } cases[] = {
        {Picture::kNoAlpha, true, 5},
        {0, true, CRectWithZOrder::kBackground},
        {Picture::kMaskOnly, false, 0},
    };
    for (const Case& c : cases) {
        RecordingPicture p(10, 6, 2, 1);
        p.SetFlags(c.flags);
        UpdateRectList list;
        CRect2 placed, clip(0, 100, 7, 0);
        p.SetRects(&list, nullptr, &placed, CPoint32{3, 4}, 5, &clip, Picture::ChangedWhole);
        EXPECT_EQ(std::tie(placed.left, placed.top, placed.right, placed.bottom), std::make_tuple(1, 8, 7, 3));
        ASSERT_EQ(list.GetCount(), c.added ? 1 : 0) << c.flags;
        if (c.added) {
            const CRectWithZOrder* e = list.GetHead();
            EXPECT_EQ(std::tie(e->left, e->bottom, e->right, e->top, e->z), std::make_tuple(1, 3, 7, 8, c.depth));
        }
        CRect2 far(50, 60, 60, 50);
        p.SetRects(&list, nullptr, &placed, CPoint32{3, 4}, 5, &far, Picture::ChangedWhole);
        EXPECT_TRUE(placed.IsEmpty() && placed.left == 0 && placed.top == -1);
        EXPECT_EQ(list.GetCount(), c.added ? 1 : 0) << "an empty placement adds nothing";
        CRectWithZOrder::KillAll(&list);
    }
}

// `Changed` compares the caller's version with the picture's and brings the caller's up to date,
// so two changes are reported once.
TEST(Picture, ChangedAnswersOnceAfterAnyNumberOfChanges)
{
    RecordingPicture p(1, 1);
    int seen = p.GetCurrentVersion();
    unsigned int ms = 12345;
    EXPECT_EQ(p.Changed(seen, ms), Picture::Unchanged);
    p.SetChanged();
    p.SetChanged();
    EXPECT_EQ(p.Changed(seen, ms), Picture::ChangedWhole);
    EXPECT_EQ(p.Changed(seen, ms), Picture::Unchanged);
    EXPECT_EQ(ms, 12345u) << "the base never writes the wait";

    // The comparison has to be for inequality, since after the wrap the newer version is the
    // smaller number. Signed overflow is undefined in C++, so a plain increment would not
    // guarantee this step.
    p.RestoreVersion(INT32_MAX);
    seen = INT32_MAX;
    p.SetChanged();
    EXPECT_EQ(p.Changed(seen, ms), Picture::ChangedWhole) << "the counter wraps past its largest value";
    EXPECT_EQ(seen, INT32_MIN);
}

TEST(Picture, NamesAndGeometry)
{
    RecordingPicture p(4, 4);
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_TRUE(p.GetNameAsString().IsEmpty());
    std::string name = "frame";
    p.SetName(name.c_str());
    // The new text has the same length and overwrites the characters that were passed in, so a
    // picture that had kept only the pointer would now answer "other".
    name = "other";
    EXPECT_STREQ(p.GetName(), "frame") << "the picture keeps its own copy";
    p.SetName(nullptr);
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_FALSE(p.ParametricResize(9, 9));
    p.SetOrigSize(7, 8);
    EXPECT_EQ(p.GetOrigXSize() * 10 + p.GetOrigYSize(), 78);
}

// Points are relative to the hot spot, so x runs from -2 to 7 and y from -3 to 6. The clip is
// measured from the picture's corner: (6, 1) becomes (8, 4) and fails at the exclusive right limit
// 8, while (5, 2) becomes (7, 5) and passes.
TEST(Picture, PointWithinRectHonoursTheClipLimits)
{
    RecordingPicture p(10, 10, 2, 3);
    CRect2 clip(-5, 6, 8, 4); // left, top (exclusive here), right (exclusive), bottom
    struct Case {
        int x, y;
        CRect2* clip;
        int want;
    } cases[] = {
        {-2, -3, nullptr, 1}, {7, 6, nullptr, 1}, {8, 0, nullptr, 0}, {-3, 0, nullptr, 0},
        {-2, 1, &clip, 1}, {6, 1, &clip, 0}, {0, 0, &clip, 0}, {0, 3, &clip, 0}, {5, 2, &clip, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.IsPointWithinRect(c.x, c.y, c.clip), c.want) << c.x << "," << c.y;
}

} // namespace
