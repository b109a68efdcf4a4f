/*
 * Exercises GDI drawing, bitmaps and palettes by writing known pixels, calling the API and
 * comparing exact colours, counts and rectangles. Window tests draw through a window's DC, then
 * read back the composed frame of the top-level window and the list of rectangles the headless
 * display recorded as presented. Bitmap tests need no window: they draw between memory DCs and
 * look at the result through GetPixel or the raw bits. Taking the presented list also empties it,
 * so a test that counts presents has to take it once beforehand.
 */
#include "DisplayInput.h"
#include "RecordingWindow.h"

#include "backends/headless/DisplayHeadless.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A DIB section selected into its own memory DC.
struct Dib {
    // A negative height makes the image top-down, a positive one bottom-up. The buffer has room
    // for 256 colours, so a longer list must not be passed.
    Dib(int width, int height, int bitCount, const std::vector<RGBQUAD>& colors = {})
    {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        // The colour count goes into biClrUsed, which sets the table's length: four colours give a
        // table of four, not 256.
        bi->bmiHeader = { sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bitCount), BI_RGB, 0, 0, 0,
            static_cast<DWORD>(colors.size()), 0 };
        std::copy(colors.begin(), colors.end(), bi->bmiColors);
        bitmap = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Dib()
    {
        // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
        // first. The pixel memory behind bits goes with the bitmap.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
    void* bits = nullptr;
};

// RGBQUAD stores blue first, so indices 0 to 3 are black, red, green and blue.
const std::vector<RGBQUAD> fourColors = { { 0, 0, 0, 0 }, { 0, 0, 255, 0 }, { 0, 255, 0, 0 }, { 255, 0, 0, 0 } };

// Returns the pixel as 0xRRGGBB. A point past the right or bottom edge gives 0xDEADBEEF, which
// matches no colour expected here; x and y must not be negative.
uint32_t FramePixel(HWND hwnd, int x, int y)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), pixels, w, h);
    return x < w && y < h ? pixels[y * w + x] : 0xDEADBEEF;
}

} // namespace

TEST(Gdi, BlitToAChildWindowReachesTheFrameAndIsPresented)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 64, 48);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 8, 4, 16, 16, top);
    vivlet::test::DispatchPending();
    auto* headless = vivlet::HeadlessDisplay();
    ASSERT_TRUE(headless);
    // Empties the record of what creating the windows presented, so that the single rectangle
    // expected below is the blit's.
    headless->TakePresented(vivlet::DisplaySurfaceOf(top));

    // An 8-bit bottom-up image: its first row in memory is the bottom line.
    Dib image(4, 2, 8, fourColors);
    // Four 8-bit pixels fill a row of exactly four bytes, so the second row starts at rows + 4
    // without padding.
    auto* rows = static_cast<BYTE*>(image.bits);
    std::fill(rows, rows + 4, 1);     // bottom line red
    std::fill(rows + 4, rows + 8, 3); // top line blue
    HDC dc = GetDC(child);
    ASSERT_TRUE(BitBlt(dc, 2, 3, 4, 2, image.dc, 0, 0, SRCCOPY));
    ReleaseDC(child, dc);

    EXPECT_EQ(FramePixel(top, 10, 7), 0x0000FFu) << "top line at the child's origin plus (2, 3)";
    EXPECT_EQ(FramePixel(top, 13, 8), 0xFF0000u);
    EXPECT_EQ(FramePixel(top, 14, 8), 0u);
    auto presented = headless->TakePresented(vivlet::DisplaySurfaceOf(top));
    ASSERT_EQ(presented.size(), 1u);
    // The child's origin (8, 4) plus (2, 3) gives (10, 7); adding the 4 x 2 size gives the
    // exclusive corner (14, 9).
    EXPECT_EQ(presented[0].left, 10);
    EXPECT_EQ(presented[0].top, 7);
    EXPECT_EQ(presented[0].right, 14);
    EXPECT_EQ(presented[0].bottom, 9);

    // Drawing outside the child stays out of the frame.
    dc = GetDC(child);
    BitBlt(dc, 14, 14, 4, 2, image.dc, 0, 0, SRCCOPY);
    ReleaseDC(child, dc);
    // The child ends at x = 8 + 16 = 24, so this is the first column that clipping must leave
    // alone, on the blit's first row, 4 + 14 = 18.
    EXPECT_EQ(FramePixel(top, 24, 18), 0u);
    DestroyWindow(top);
}

TEST(Gdi, AHeadlessSurfaceNobodyReadsKeepsABoundedRecordThatCoversEveryPresentedPixel)
{
    auto* headless = vivlet::HeadlessDisplay();
    ASSERT_TRUE(headless);
    uint32_t id = headless->OpenSurface("record", RECT { 0, 0, 64, 64 }, false);
    std::vector<uint32_t> frame(64 * 64, 0x123456);
    size_t cap = vivlet::DisplayHeadless::kPresentedCap;
    for (size_t i = 0; i < cap + 500; ++i) {
        LONG x = static_cast<LONG>(i % 60);
        headless->Present(id, frame.data(), 64, 64, RECT { x, 1, x + 2, 3 });
    }
    headless->Present(id, frame.data(), 64, 64, RECT { 0, 60, 1, 61 });
    auto presented = headless->TakePresented(id);
    // Once the list is full, further rectangles are merged into its last entry. The merged ones
    // reach from x 0 to 59 + 2 = 61 and start at y 1, and the final present stretches the bottom
    // to 61.
    ASSERT_EQ(presented.size(), cap);
    const RECT& last = presented.back();
    EXPECT_EQ(last.left, 0);
    EXPECT_EQ(last.top, 1);
    EXPECT_EQ(last.right, 61);
    EXPECT_EQ(last.bottom, 61);
    EXPECT_TRUE(headless->TakePresented(id).empty());
    headless->CloseSurface(id);
}

TEST(Gdi, StretchDIBitsScalesMirrorsAndCountsBottomUpRowsFromTheBottom)
{
    Dib target(4, -4, 32);
    // A 2 x 2 bottom-up 24-bit image: bottom row red, green; top row blue, white.
    std::vector<BYTE> bits = { 0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0 };
    BITMAPINFO info {};
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
    // The result counts source rows, hence 2 and not 4. Each source pixel becomes a 2 x 2 block,
    // and each 6-byte source row is padded to 8 bytes.
    ASSERT_EQ(StretchDIBits(target.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(target.dc, 3, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target.dc, 1, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(0, 255, 0));

    // Only the bottom row (source y 0 from the bottom), mirrored left to right.
    StretchDIBits(target.dc, 3, 0, -4, 1, 0, 0, 2, 1, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    // A width of -4 from x 3 runs leftwards over 3 to 0: red lands on 3 and 2, green on 1 and 0.
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(target.dc, 3, 0), RGB(255, 0, 0));

    // A band of rows: only the top row of the image is in the bits.
    std::vector<BYTE> band(bits.begin() + 8, bits.end());
    EXPECT_EQ(SetDIBitsToDevice(target.dc, 0, 2, 2, 2, 0, 0, 1, 1, band.data(), &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(GetPixel(target.dc, 0, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(target.dc, 0, 3), RGB(255, 0, 0)) << "the bottom row was not in the band";
}

TEST(Gdi, PaletteImagesKeepTheirIndicesOrMatchColours)
{
    Dib source(2, 1, 8, fourColors);
    static_cast<BYTE*>(source.bits)[0] = 2;
    static_cast<BYTE*>(source.bits)[1] = 3;
    // The same colours in another order: the copy finds each colour in the target's table.
    Dib reordered(2, 1, 8, { fourColors[3], fourColors[2], fourColors[1], fourColors[0] });
    ASSERT_TRUE(BitBlt(reordered.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCCOPY));
    // Green is index 2 in the source but 1 in the reversed table; blue goes from 3 to 0.
    EXPECT_EQ(static_cast<BYTE*>(reordered.bits)[0], 1);
    EXPECT_EQ(static_cast<BYTE*>(reordered.bits)[1], 0);

    Dib same(2, 1, 8, fourColors);
    BitBlt(same.dc, 0, 0, 2, 1, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(static_cast<BYTE*>(same.bits)[1], 3);

    RGBQUAD table[4];
    // Eight entries are asked for from index 1, but a table of four has only three left; the first
    // returned is red.
    EXPECT_EQ(GetDIBColorTable(same.dc, 1, 8, table), 3u);
    EXPECT_EQ(table[0].rgbRed, 255);
    RGBQUAD gray { 128, 128, 128, 0 };
    EXPECT_EQ(SetDIBColorTable(same.dc, 3, 1, &gray), 1u);
    // The pixel still holds index 3, so changing that table entry recolours it without touching
    // the bits.
    EXPECT_EQ(GetPixel(same.dc, 1, 0), RGB(128, 128, 128));
}

TEST(Gdi, RefusesImpossibleBitmapsAndSelectedBitmapsStay)
{
    BITMAPINFO info {};
    struct Case {
        LONG width;
        LONG height;
        WORD bits;
    };
    const Case bad[] = { { 0, 10, 8 }, { 10, 0, 8 }, { 10, 10, 7 }, { 100000, 100000, 32 } };
    for (const auto& c : bad) {
        info.bmiHeader = { sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, BI_RGB, 0, 0, 0, 0, 0 };
        // Starts as a non-null value, so the check below proves that the failing call itself
        // cleared it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.width;
        EXPECT_EQ(bits, nullptr);
    }
    Dib dib(3, 3, 24);
    EXPECT_FALSE(DeleteObject(dib.bitmap)) << "still selected";
    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // Three 24-bit pixels take 9 bytes, rounded up to a multiple of four.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBmih.biBitCount, 24);
    // The selected bitmap has 24 bits, so the DC reports the display's depth here, not the
    // bitmap's.
    EXPECT_EQ(GetDeviceCaps(dib.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dib.dc, LOGPIXELSY), 96);
}

TEST(Gdi, PalettesKeepTheirEntries)
{
    // LOGPALETTE already contains one entry, so two more make room for three.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = { 10, 20, 30, PC_NOCOLLAPSE };
    lp->palPalEntry[1] = { 200, 0, 0, 0 };
    lp->palPalEntry[2] = { 0, 0, 250, 0 };
    HPALETTE pal = CreatePalette(lp);
    ASSERT_TRUE(pal);
    HDC dc = GetDC(nullptr);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_TRUE(old);
    RealizePalette(dc);
    PALETTEENTRY e[3];
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
    EXPECT_EQ(e[0].peRed, 200);
    // Entry 2 is (0, 0, 250), off by only 10 in green and 10 in blue.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 10, 240)), 2u);
    PALETTEENTRY system[256];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, system), 256u);
    EXPECT_EQ(system[255].peRed, 255);
    EXPECT_EQ(GetSystemPaletteUse(dc), UINT(SYSPAL_STATIC)) << "the static colours stay";
    EXPECT_EQ(GetSystemPaletteUse(nullptr), UINT(SYSPAL_ERROR));
    // The palette is taken out of the DC before it is deleted.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);
    EXPECT_TRUE(DeleteObject(pal));
}
