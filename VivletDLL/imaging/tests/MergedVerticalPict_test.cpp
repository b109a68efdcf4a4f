/*
 * Stacks a bottom, a repeated middle and a top piece into one picture and checks what each row
 * shows. Row 0 belongs to the bottom piece, and the top piece takes the last rows. The pieces
 * carry different blue values, so the merged bytes tell which piece, and which row of the middle,
 * was drawn.
 */
#include "imaging/MergedVerticalPict.h"
#include "imaging/UniPicture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

// A middle piece whose row k has blue 10 + k, so each merged row tells which copy drew it.
std::unique_ptr<PDibPicture> Middle(int width, int height)
{
    auto p = std::make_unique<PDibPicture>(24, width, height, 1, 1);
    p->BitmapPicture::Clear(0, 0, 0, 0);
    for (int k = 0; k < height; ++k)
        for (int x = 0; x < width; ++x)
            p->GetDataRow(k, x)[0] = static_cast<uint8_t>(10 + k);
    return p;
}

// Per row: the blue byte of column `x`, or -1 where the mask is fully transparent.
std::vector<int> Column(MergedVerticalPict& m, int x)
{
    std::vector<int> out;
    for (int y = 0; y < m.GetYSize(); ++y)
        out.push_back(*m.GetMaskRow(y, x) == 255 ? -1 : m.GetDataRow(y, x)[0]);
    return out;
}

TEST(MergedVerticalPict, MiddleRepeatsUpToTheTopPiece)
{
    // In the first case 26 rows lie between the ends: three full middles of 8, then two rows of a
    // fourth, showing 10 and 11. In the last case 3 + 3 fills the height of 6 and no middle shows.
    struct Case {
        int bottom, middle, top, height;
    } cases[] = {{10, 8, 4, 40}, {10, 5, 10, 40}, {3, 4, 3, 6}};
    for (const Case& c : cases) {
        UniPicture bottom(6, c.bottom, 0, 0, 1, 0), top(6, c.top, 0, 0, 3, 0);
        auto middle = Middle(6, c.middle);
        MergedVerticalPict merged(&top, &bottom, middle.get(), c.height);
        EXPECT_EQ(merged.GetTopOffset(), c.height - c.top);
        EXPECT_EQ(merged.GetXSize() * 100 + merged.GetYSize(), 600 + c.height);
        std::vector<int> expected;
        for (int y = 0; y < c.height; ++y)
            expected.push_back(y < c.bottom ? 1 : y >= c.height - c.top ? 3 : 10 + (y - c.bottom) % c.middle);
        EXPECT_EQ(Column(merged, 2), expected) << c.middle;
    }
}

TEST(MergedVerticalPict, PiecesLineUpTheirHotSpotsInsideTheBitmap)
{
    UniPicture bottom(10, 2, 0, 0, 1, 0), top(4, 2, 0, 0, 3, 0);
    auto middle = Middle(6, 2);
    bottom.SetHotspot(0, 0);
    middle->SetHotspot(3, 1);
    top.SetHotspot(5, 0);
    MergedVerticalPict merged(&top, &bottom, middle.get(), 6);
    // The largest hot x, 5, becomes the common column. Each piece starts at 5 minus its own hot x,
    // so bottom spans columns 5 to 14, middle 2 to 7 and top 0 to 3, which gives the width of 15.
    EXPECT_EQ(merged.GetDeltaX(), 5);
    EXPECT_EQ(merged.GetXSize(), 15);
    auto row = [&](int y) {
        std::string s;
        for (int x = 0; x < merged.GetXSize(); ++x)
            s += *merged.GetMaskRow(y, x) == 255 ? '.' : static_cast<char>('0' + merged.GetDataRow(y, x)[0] % 10);
        return s;
    };
    EXPECT_EQ(row(0), ".....1111111111");
    EXPECT_EQ(row(2), "..000000.......");
    EXPECT_EQ(row(3), "..111111.......");
    EXPECT_EQ(row(5), "3333...........");
    EXPECT_EQ(middle->GetHotX() * 10 + middle->GetHotY(), 31) << "hot spots are left alone";
    EXPECT_EQ(top.GetHotX(), 5);

    int v = merged.GetCurrentVersion();
    merged.SetHeight(6);
    EXPECT_EQ(merged.GetCurrentVersion(), v);
    merged.SetHeight(8);
    EXPECT_EQ(merged.GetYSize(), 8);
}

TEST(MergedVerticalPict, EmptyMiddleEnds)
{
    // A middle of height 0 cannot advance the fill, so the repetition has to end by itself and
    // leave the gap transparent.
    UniPicture bottom(4, 3, 0, 0, 1, 0), top(4, 3, 0, 0, 3, 0), middle(4, 0, 0, 0, 2, 0);
    MergedVerticalPict merged(&top, &bottom, &middle, 20);
    EXPECT_EQ(Column(merged, 0)[10], -1);
    MergedVerticalPict alone(nullptr, &bottom, nullptr, 5);
    EXPECT_EQ(Column(alone, 0), (std::vector<int>{1, 1, 1, -1, -1}));
}

} // namespace
