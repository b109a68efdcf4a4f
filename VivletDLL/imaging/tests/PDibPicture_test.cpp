/*
 * Checks how PDibPicture lays out colour and mask rows in one buffer, and how that buffer lives
 * through Reinit and Shrink. The static DIB calls, which build the same kind of bitmap outside a
 * picture, are checked beside it. Expected values are worked out by hand from rows padded to 4
 * bytes and a 40-byte header. An illegal size shows up as an empty picture plus a log line, so
 * those tests read the log straight after the call. The last test covers the packed colour value
 * of RGBA.
 */
#include "imaging/RGBA.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Row tables hold pointers, so the expected capacities scale with the pointer size of the build.
constexpr size_t kPtr = sizeof(uint8_t*);

TEST(PDibPicture, EmptyPictureGrowsIntoOnePackedBuffer)
{
    PDibPicture p(24, 0, 0, 1, 1);
    EXPECT_EQ(p.GetXSize() + p.GetYSize(), 0);
    EXPECT_NE(p.GetPic(), nullptr);
    EXPECT_NE(p.GetMask(), nullptr);
    EXPECT_EQ(p.GetDataRowTable(), nullptr) << "no rows";
    // A 24-bit row of 100 pixels is 300 bytes and needs no padding. The data part is thus 30040
    // bytes, a multiple of 8, and the mask's row table can follow directly.
    p.Reinit(24, 100, 100, 1, 1, 0);
    // Row tables of pointers; the data part padded so the mask table behind it is aligned.
    EXPECT_EQ(p.GetCapacity(), kPtr * 100 + (300 * 100 + 40) + kPtr * 100 + 40 + 100 * 100);
    EXPECT_EQ(p.GetCapacity(), PDibPicture::BufferSize(24, 100, 100, 1, 1));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(p.GetDataRowTable()), reinterpret_cast<uint8_t*>(p.GetPic()) - kPtr * 100);
    EXPECT_EQ(p.GetDataRow(0), reinterpret_cast<uint8_t*>(p.GetPic()) + 40);
    EXPECT_EQ(p.GetMaskRow(0), reinterpret_cast<uint8_t*>(p.GetMask()) + 40);
    // Ten 8-bit pixels pad to 12 bytes, 24 for two rows. The 1024 bytes are 256 colours of four
    // bytes, and without a mask there is no second part.
    EXPECT_EQ(PDibPicture::BufferSize(8, 10, 2, 1, 0), kPtr * 2 + 40 + 1024 + 24);
}

TEST(PDibPicture, ReinitReusesTheBufferUnlessMuchTooLarge)
{
    PDibPicture p(24, 100, 100, 1, 1);
    uint8_t** table = p.GetDataRowTable();
    p.Reinit(24, 99, 99, 1, 1, 0);
    EXPECT_EQ(p.GetDataRowTable(), table) << "slightly smaller: same buffer";
    size_t capacity = p.GetCapacity();
    // The last argument is keepBuffer; with 0, the same size below gets a buffer that fits it
    // exactly.
    p.Reinit(24, 10, 10, 1, 1, 1);
    EXPECT_EQ(p.GetCapacity(), capacity) << "keepBuffer keeps even a much too large buffer";
    p.Reinit(24, 10, 10, 1, 1, 0);
    EXPECT_EQ(p.GetCapacity(), PDibPicture::BufferSize(24, 10, 10, 1, 1));
}

TEST(PDibPicture, RowStepsAndFreshMask)
{
    // Three pixels are 9 colour bytes, padded to 12, and 3 mask bytes, padded to 4.
    PDibPicture p(24, 3, 5, 1, 1);
    EXPECT_EQ(p.GetDataRow(1) - p.GetDataRow(0), 12);
    EXPECT_EQ(p.GetMaskRow(1) - p.GetMaskRow(0), 4);
    EXPECT_EQ(p.GetFlags() & 7, Picture::k24Bit);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_EQ(*p.GetMaskRow(y, x), 255);
    *p.GetMaskRow(2, 1) = 7;
    p.Reinit(24, 3, 5, 1, 1, 1);
    EXPECT_EQ(*p.GetMaskRow(2, 1), 7) << "keepBuffer leaves the mask bytes";
    // The old buffer is too small for 40 x 30, so even keepBuffer has to allocate, and the 7
    // written above must not survive.
    p.Reinit(24, 40, 30, 1, 1, 1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(*p.GetMaskRow(y, x), 255) << "a grown buffer has no mask to keep: " << x << "," << y;
    // Without a colour part the kind is kMaskOnly, although a depth of 8 is passed.
    p.Reinit(8, 3, 5, 0, 1, 0);
    EXPECT_EQ(p.GetFlags() & 7, Picture::kMaskOnly);
    EXPECT_EQ(p.GetPic(), nullptr);
}

TEST(PDibPicture, IllegalSizesGiveAnEmptyPictureAndALogLine)
{
    // 0 x 2000000000 has no area and is still refused, so checking the area alone would not do.
    // 10000 x 6711 is 67.11 million pixels and refused, while the 16 million of 4000 x 4000
    // further down only draw a warning.
    struct Case {
        int width, height;
        const char* line;
    } cases[] = {
        {-1, 10, "PDibPicture Constructor called with illegal size -1 x 10"},
        {10, -5, "PDibPicture Constructor called with illegal size 10 x -5"},
        {10000, 6711, "PDibPicture Constructor called with illegal size 10000 x 6711"},
        {0, 2000000000, "PDibPicture Constructor called with illegal size 0 x 2000000000"},
        {2000000000, 1, "PDibPicture Constructor called with illegal size 2000000000 x 1"},
    };
    for (const Case& c : cases) {
        PDibPicture p(24, c.width, c.height, 1, 1);
        EXPECT_EQ(p.GetXSize(), 0) << c.line;
        EXPECT_EQ(p.GetYSize(), 0) << c.line;
        EXPECT_TRUE(fixture::LastLogHas(c.line)) << fixture::LastLog();
    }
    PDibPicture p(24, 4000, 4000, 0, 1); // suspicious, not refused
    EXPECT_EQ(p.GetXSize(), 4000);
    EXPECT_TRUE(fixture::LastLogHas("PDibPicture Constructor called with suspicious size 4000 x 4000"));
    // A refused Reinit leaves the picture empty; it does not fall back to the 4000 x 4000 it had.
    p.Reinit(24, 20000, 6000, 1, 1, 0);
    EXPECT_EQ(p.GetXSize(), 0);
    EXPECT_TRUE(fixture::LastLogHas("PDibPicture::Reinit() called with illegal size 20000 x 6000"));
    // CreateDib returns a header even for an illegal size, so the caller still has one to delete.
    BITMAPINFOHEADER* dib = PDibPicture::CreateDib(24, -3, 3);
    EXPECT_EQ(dib->biWidth, 0);
    EXPECT_TRUE(fixture::LastLogHas("PDibPicture::CreateDib() called with illegal size -3 x 3"));
    PDibPicture::ReinitDib(dib, 24, 1, -1);
    EXPECT_TRUE(fixture::LastLogHas("PDibPicture::ReinitDib() called with illegal size 1 x -1"));
    PDibPicture::DeleteDib(dib);
}

TEST(PDibPicture, DibHeadersAndColourTables)
{
    // Five bytes pad to 8 per row, so three rows make 24.
    BITMAPINFOHEADER* dib = PDibPicture::CreateDib(8, 5, 3);
    EXPECT_EQ(dib->biSize, 40u);
    EXPECT_EQ(dib->biPlanes, 1);
    EXPECT_EQ(dib->biBitCount, 8);
    EXPECT_EQ(dib->biSizeImage, 24u);
    EXPECT_EQ(dib->biClrUsed, 256u);
    const RGBQUAD* colours = reinterpret_cast<const RGBQUAD*>(dib + 1);
    EXPECT_EQ(colours[1].rgbRed, 128);   // dark red
    EXPECT_EQ(colours[1 + 16].rgbRed, 128) << "the 16 colours repeat";
    EXPECT_EQ(colours[14].rgbRed + colours[14].rgbGreen * 1000 + colours[14].rgbBlue, 255255 + 0) << "cyan";
    // Given a null table, CreateRowPointer allocates one, which the caller frees with delete[].
    uint8_t** rows = nullptr;
    PDibPicture::CreateRowPointer(8, dib, &rows);
    EXPECT_EQ(rows[0], reinterpret_cast<uint8_t*>(dib) + 40 + 1024);
    EXPECT_EQ(rows[2] - rows[1], 8);
    delete[] rows;
    // A negative depth gives a DIB without colour table, as used for masks. Rows are sized as for
    // 8 bits, while -8 in the unsigned 16-bit field reads back as 65536 - 8 = 0xFFF8.
    PDibPicture::ReinitDib(dib, -8, 5, 3);
    EXPECT_EQ(dib->biBitCount, 0xFFF8);
    EXPECT_EQ(dib->biClrUsed, 0u);
    EXPECT_EQ(dib->biSizeImage, 24u);
    PDibPicture::DeleteDib(dib);
    BITMAPINFOHEADER* four = PDibPicture::CreateDib(4, 9, 2);
    EXPECT_EQ(four->biSizeImage, 16u) << "nine 4-bit pixels need 5 bytes, padded to 8";
    PDibPicture::DeleteDib(four);
}

TEST(PDibPicture, CopiedAndAdoptedDibs)
{
    BITMAPINFOHEADER* data = PDibPicture::CreateDib(24, 3, 2);
    BITMAPINFOHEADER* mask = PDibPicture::CreateDib(-8, 3, 2);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data + 1);
    // Each byte holds its own offset. Rows are 12 bytes apart, so row 1, column 2 begins with 12 +
    // 2 * 3 = 18.
    for (int i = 0; i < 24; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    reinterpret_cast<uint8_t*>(mask + 1)[5] = 33; // row 1, column 1
    // The fourth argument asks for a copy; the two DIBs stay with the test.
    PDibPicture copy(24, data, mask, 1, nullptr, nullptr, false);
    EXPECT_NE(copy.GetPic(), data);
    EXPECT_EQ(copy.GetDataRow(1, 2)[0], 18);
    EXPECT_EQ(*copy.GetMaskRow(1, 1), 33);
    {
        // Adopted without ownership: the destructor at the end of this block must leave both DIBs
        // alive, since they are used again below.
        PDibPicture adopted(24, data, mask, 0, nullptr, nullptr, false);
        EXPECT_EQ(adopted.GetPic(), data);
        EXPECT_EQ(adopted.GetDataRow(1, 2), bytes + 12 + 6);
        EXPECT_EQ(adopted.GetFlags() & (Picture::k24Bit | Picture::kOwnsDibs), Picture::k24Bit);
    }
    // Entry 0 points at the second stored row, so the picture is read with its rows in reverse.
    uint8_t* callerRows[2] = {bytes + 12, bytes};
    {
        PDibPicture turned(24, data, nullptr, 0, callerRows, nullptr, false);
        EXPECT_EQ(turned.GetDataRow(0), bytes + 12) << "the caller's row table is used";
        EXPECT_TRUE(turned.GetFlags() & Picture::kNoAlpha);
    }
    EXPECT_EQ(callerRows[0], bytes + 12) << "and left to the caller";
    PDibPicture wrongDepth(8, data, nullptr, 0, nullptr, nullptr, false);
    EXPECT_EQ(wrongDepth.GetXSize(), 0) << "a 24-bit DIB is not taken as 8-bit rows";
    EXPECT_TRUE(fixture::LastLogHas("not taken"));
    // Comes last because its destructor frees the DIBs that the pictures above were built on.
    PDibPicture owner(24, data, mask, 0, nullptr, nullptr, true); // frees both (checked by the sanitizers)
}

TEST(PDibPicture, ShrinkCropsToTheVisiblePart)
{
    // Masks 0 at (4,7) and 100 at (6,8) lie below the limit of 128. The box is columns 4 to 6 and
    // rows 7 to 8, thus 3 x 2, and the hot spot moves from (1,1) to (1 - 4, 1 - 7) = (-3,-6).
    for (bool move : {false, true}) {
        PDibPicture p(24, 10, 10, 1, 1);
        p.BitmapPicture::Clear(1, 1, 1, 255);
        *p.GetMaskRow(7, 4) = 0;
        p.GetDataRow(7, 4)[2] = 99;
        *p.GetMaskRow(8, 6) = 100;
        p.SetHotspot(1, 1);
        p.Shrink(128, move);
        EXPECT_EQ(p.GetXSize(), 3) << move;
        EXPECT_EQ(p.GetYSize(), 2);
        EXPECT_EQ(p.GetHotX(), -3);
        EXPECT_EQ(p.GetHotY(), -6);
        EXPECT_EQ(p.GetDataRow(0, 0)[2], 99);
        EXPECT_EQ(*p.GetMaskRow(1, 2), 100);
        EXPECT_EQ(p.GetPic()->biWidth, 3);
        EXPECT_EQ(p.GetMask()->biHeight, 2);
        // Without the move the rows may keep their old distance, so the step is checked for move
        // alone.
        if (move) {
            EXPECT_EQ(p.GetMaskRow(1) - p.GetMaskRow(0), 4) << "rows packed at the new width";
        }
    }
    PDibPicture single(24, 10, 10, 1, 1);
    *single.GetMaskRow(7, 4) = 0;
    single.Shrink(128, false);
    EXPECT_EQ(single.GetXSize() * 10 + single.GetYSize(), 11);
    EXPECT_EQ(single.GetHotX() * 10 + single.GetHotY(), -47);
    // A fresh mask is 255 throughout, so no pixel is visible and the crop leaves an empty picture.
    PDibPicture invisible(24, 4, 4, 1, 1);
    invisible.Shrink(128, true);
    EXPECT_EQ(invisible.GetXSize() + invisible.GetYSize(), 0);
}

TEST(PDibPicture, TransparencyAndColourAdjustments)
{
    PDibPicture p(24, 2, 1, 1, 1);
    uint8_t* m = p.GetMaskRow(0);
    m[0] = 10, m[1] = 250;
    // The value is a lower bound: 10 rises to 200, 250 stays.
    p.ClipTransparency(200);
    EXPECT_EQ(m[0] * 1000 + m[1], 200250);
    // -300 is clamped to 0; merely cut down to a byte it would be 212.
    p.SetTransparency(-300);
    EXPECT_EQ(m[0] + m[1], 0);
    p.SetTransparency(100);
    EXPECT_EQ(m[1], 100);
    uint8_t* d = p.GetDataRow(0);
    d[0] = 250, d[1] = 5, d[2] = 100;
    // Bytes lie in the order blue, green, red and saturate: 250 + 10 stops at 255, 5 - 10 at 0.
    p.ChangeBGR(10, -10, 1);
    EXPECT_EQ(d[0], 255);
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 101);
}

TEST(RGBA, PacksTransparencyRedGreenBlue)
{
    // Transparency takes the top byte, then red, green and blue. The cast to 32 bits keeps the
    // comparison independent of the width of long.
    long c = RGBA(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(static_cast<uint32_t>(c), 0x44112233u);
    EXPECT_EQ(RGBA_R(c), 0x11);
    EXPECT_EQ(RGBA_G(c), 0x22);
    EXPECT_EQ(RGBA_B(c), 0x33);
    EXPECT_EQ(RGBA_A(c), 0x44);
    *pRGBA_G(&c) = 0x99;
    // Writing through the pointer changes c itself, and the neighbouring bytes must stay.
    EXPECT_EQ(*pRGBA_B(&c), 0x33);
    EXPECT_EQ(*pRGBA_A(&c), 0x44);
    EXPECT_EQ(RGBA_G(c), 0x99);
}

} // namespace
