/*
 * Checks the pictures a frame is composed on and their way to a window on the headless display. A
 * test fills a screen picture, locks it to the window, copies all or some rectangles and unlocks
 * it, then reads back the window's pixels and the list of presented rectangles. Picture rows count
 * from the bottom and their rectangles include both edges, while window rows count from the top
 * and a RECT leaves out its right and bottom edge, so many checks convert between the two. The
 * dither cube, the palettes and failed creation are checked as well. The last test runs whole
 * frames with a moving sprite.
 */
#include "imaging/CRect2.h"
#include "imaging/IdentityPalette.h"
#include "imaging/Palette.h"
#include "imaging/ScreenDither.h"
#include "imaging/WinGPicture16M.h"
#include "imaging/WinGPicture16Mon256.h"
#include "imaging/WinGPicture256.h"
#include "SpriteFixtures.h"
#include "SpriteRowEncoder.h"

#include "backends/headless/DisplayHeadless.h"
#include "mfc/CMemFile.h"
#include "win32/MessageBox.h"
#include "win32/Paint.h"
#include "win32/Windows.h"

#include "DisplayInput.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A top-level window on the headless display, with room for the page's extra values.
class ScreenWindow {
public:
    // The 16 extra bytes leave room for the LONG the border test stores at offset 12. Pending
    // messages are dispatched and the presented list is emptied, so a test sees only what it
    // causes itself.
    ScreenWindow(int width, int height)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ScreenTest";
        wc.cbWndExtra = 16;
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "ScreenTest", "screen", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
            nullptr, nullptr);
        vivlet::test::DispatchPending();
        Presented();
    }
    ~ScreenWindow() { DestroyWindow(hwnd); }

    // Hands over the rectangles presented since the last call and empties the list, so calling it
    // just to discard them is useful too.
    std::vector<RECT> Presented() { return vivlet::HeadlessDisplay()->TakePresented(vivlet::DisplaySurfaceOf(hwnd)); }
    // Reads the whole frame back and picks one pixel as 0xRRGGBB, with y counted from the top. The
    // position must lie inside the window, as it is not checked.
    uint32_t Pixel(int x, int y)
    {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), pixels, w, h);
        return pixels[size_t(y * w + x)];
    }

    HWND hwnd;
};

// Copies every rectangle of the list to the window, as a frame's end does.
void CopyToWindow(BitmapPicture& screen, HWND hwnd, UpdateRectList& list)
{
    // The lock ties the picture to the window. A Blit with no target picture outside Lock and
    // Unlock shows nothing.
    screen.Lock(hwnd);
    for (POSITION pos = list.GetHeadPosition(); pos;)
        screen.Blit(nullptr, 0, 0, nullptr, list.GetNext(pos));
    screen.Unlock();
}

// The pixels a set of rectangles covers; device rows (top down) for presented rectangles.
std::set<std::pair<int, int>> Covered(const std::vector<RECT>& rects)
{
    // A set counts overlapping areas once, so two lists compare equal however the same area is cut
    // up.
    std::set<std::pair<int, int>> out;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.insert({x, y});
    return out;
}

uint32_t ScreenPixel(WinGPicture16M& screen, int x, int deviceY)
{
    // Turns the device row into a picture row and joins the blue, green and red bytes into the
    // form Pixel returns, so the two can be compared directly.
    const uint8_t* p = screen.GetDataRow(screen.GetYSize() - 1 - deviceY, x);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

class ScreenComposition : public fixture::ProjectLoad {};

TEST(ScreenDither, CubeAndThresholds)
{
    std::set<int> thresholds;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The pattern repeats every 8 pixels both ways, which the check against x + 8 and y +
            // 16 confirms.
            int t = ScreenDither::Threshold(x, y);
            thresholds.insert(t);
            EXPECT_EQ(t, ScreenDither::Threshold(x + 8, y + 16));
            // White is level 5 in each channel, 10 + 36 * 5 + 6 * 5 + 5 = 225, the last entry of
            // the cube; black is the first, 10.
            EXPECT_EQ(ScreenDither::Index(x, y, 255, 255, 255), 225);
            EXPECT_EQ(ScreenDither::Index(x, y, 0, 0, 0), 10);
            // 25 is less than one step of 51, so a channel goes up to level 1 only where it
            // exceeds the threshold. All three then rise together, to 10 + 36 + 6 + 1 = 53.
            int grey = ScreenDither::Index(x, y, 25, 25, 25);
            EXPECT_EQ(grey, 25 > t ? 53 : 10);
        }
    EXPECT_EQ(ScreenDither::Threshold(0, 0), 0);
    EXPECT_EQ(*thresholds.rbegin(), 50);
    EXPECT_EQ(thresholds.size(), 51u) << "64 matrix values scaled by 51 / 64 reach every level";
    // Channel order of the index: red by 36, blue by 6, green by 1.
    EXPECT_EQ(ScreenDither::Index(0, 0, 51, 102, 153), 10 + 36 * 1 + 6 * 3 + 2);
    RGBQUAD cube[256];
    ScreenDither::ColourCube(cube);
    EXPECT_EQ(cube[10 + 36 * 1 + 6 * 3 + 2].rgbRed, 51);
    EXPECT_EQ(cube[10 + 36 * 1 + 6 * 3 + 2].rgbBlue, 153);
    EXPECT_EQ(cube[10 + 36 * 1 + 6 * 3 + 2].rgbGreen, 102);
    // Entries outside 10 to 225 are black. Neither byte can be negative, so a sum of 0 means both
    // are 0.
    EXPECT_EQ(cube[230].rgbRed + cube[9].rgbGreen, 0);
}

TEST(Palette, LoadsTripletsIntoQuadsAndRefusesAShortBlock)
{
    // The triplets start after four leading bytes and are stored blue, green, red. The three
    // channels follow different formulas, so a swapped channel or a wrong offset is noticed.
    std::vector<BYTE> block(4 + 768);
    for (int i = 0; i < 256; ++i) {
        block[size_t(4 + 3 * i)] = BYTE(i);
        block[size_t(5 + 3 * i)] = BYTE(255 - i);
        block[size_t(6 + 3 * i)] = BYTE(i / 2);
    }
    CMemFile file(block.data(), UINT(block.size()));
    Palette palette;
    palette.Load(&file);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = palette.GetColors()[i];
        ASSERT_EQ(c.rgbBlue, i);
        ASSERT_EQ(c.rgbGreen, 255 - i);
        ASSERT_EQ(c.rgbRed, i / 2);
        ASSERT_EQ(c.rgbReserved, 0);
    }

    std::string shown;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        shown = text;
        return IDOK;
    });
    // One byte less than the 772 needed, so the last triplet is incomplete.
    CMemFile shortFile(block.data(), UINT(block.size() - 1));
    try {
        palette.Load(&shortFile);
        ADD_FAILURE() << "a short block was taken";
    } catch (CUserException* e) {
        CExceptionGuard guard(e);
    }
    // The hook refers to the local string, so it is removed before the string goes out of scope;
    // the catch above makes sure this point is reached.
    SetMessageBoxHook({});
    EXPECT_EQ(shown, "Palette - RGBTRIPLE - premature EOF");
}

TEST(IdentityPalette, KeepsTheStaticColoursOfTheDisplay)
{
    RGBQUAD colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {BYTE(i), BYTE(i ^ 0x55), BYTE(255 - i), 0};
    HPALETTE palette = CreateIdentityPalette(colours, 256);
    PALETTEENTRY e[256], system[256];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, e), 256u);
    HDC screen = GetDC(nullptr);
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 256; ++i) {
        // The first ten and last ten entries hold the display's static colours and carry no flag.
        // The 236 between them take the given colours.
        bool fixed = i < 10 || i >= 246;
        EXPECT_EQ(e[i].peFlags, fixed ? 0 : PC_NOCOLLAPSE) << i;
        EXPECT_EQ(e[i].peRed, fixed ? system[i].peRed : colours[i].rgbRed) << i;
        EXPECT_EQ(e[i].peBlue, fixed ? system[i].peBlue : colours[i].rgbBlue) << i;
    }
    DeleteObject(palette);
    // Few colours: the system's stay everywhere.
    palette = CreateIdentityPalette(colours, 12);
    GetPaletteEntries(palette, 0, 256, e);
    // Entry 11 lies within the 12 given colours and outside the static range, yet it still shows
    // the system's red.
    EXPECT_EQ(e[11].peRed, system[11].peRed);
    EXPECT_EQ(e[11].peFlags, PC_NOCOLLAPSE);
    DeleteObject(palette);
}

TEST(ScreenPicture16M, SizesFlagsAndClear)
{
    // A size of 0 x 0 is raised to 1 x 1.
    WinGPicture16M tiny(0, 0, false);
    EXPECT_EQ(tiny.GetXSize(), 1);
    EXPECT_EQ(tiny.GetYSize(), 1);
    EXPECT_EQ(tiny.GetFlags() & 7, unsigned(Picture::k24Bit | Picture::kNoAlpha));
    WinGPicture16M own(5, 3, true);
    own.BitmapPicture::Clear(9, 8, 7, 0);
    int version = own.GetCurrentVersion();
    own.Clear();
    EXPECT_EQ(own.GetDataRow(2, 4)[0], 0);
    EXPECT_GT(own.GetCurrentVersion(), version);
}

TEST(ScreenPicture16M, CopiesRowsCountedFromTheBottomToTheSamePlaceInTheWindow)
{
    ScreenWindow window(40, 480);
    WinGPicture16M screen(40, 480, false);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 40; ++x) {
            // A row number up to 479 does not fit one byte, so its high part goes into the red
            // byte. Rows 0 and 256 would otherwise look alike.
            uint8_t* p = screen.GetDataRow(y, x);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(y >> 8);
        }
    // Unlocked: nothing reaches the window.
    screen.Blit(nullptr, 0, 0, nullptr);
    EXPECT_TRUE(window.Presented().empty());

    // The bottom ten rows, 0 to 9 with both ends included, become device rows 480 - 1 - 9 = 470 up
    // to but not including 480. Device row 469 is picture row 10, which has not been copied yet.
    CRectWithZOrder rows(0, 0, 39, 9, 0);
    screen.Lock(window.hwnd);
    screen.Blit(nullptr, 0, 0, nullptr, &rows);
    screen.Unlock();
    auto presented = window.Presented();
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].top, 470);
    EXPECT_EQ(presented[0].bottom, 480);
    EXPECT_EQ(window.Pixel(7, 479), ScreenPixel(screen, 7, 479));
    EXPECT_EQ(window.Pixel(7, 470), ScreenPixel(screen, 7, 470));
    EXPECT_NE(window.Pixel(7, 469), ScreenPixel(screen, 7, 469));

    // A paint message repaints from the section once it was shown.
    PAINTSTRUCT paint{};
    paint.hdc = GetDC(window.hwnd);
    paint.rcPaint = {0, 0, 40, 100};
    screen.BlitOnDC(&paint);
    ReleaseDC(window.hwnd, paint.hdc);
    EXPECT_EQ(window.Pixel(3, 50), ScreenPixel(screen, 3, 50));
}

TEST(ScreenPicture16M, DrawsTheBorderThePageAsksFor)
{
    ScreenWindow window(12, 10);
    WinGPicture16M screen(12, 10, false);
    const uint32_t grey = 0x808080, silver = 0xC0C0C0;
    // With three lines the top and left are silver and the right and bottom grey. The corner is
    // cut on the diagonal: in the top row silver reaches column 10, and only column 11 is grey. A
    // single line is grey all round.
    struct Case {
        int lines;
        std::vector<std::pair<POINT, uint32_t>> expect;
    } cases[] = {
        {0, {{{0, 0}, 0}, {{11, 9}, 0}}},
        {1, {{{0, 0}, grey}, {{0, 8}, grey}, {{11, 9}, grey}, {{1, 1}, 0}}},
        {3, {{{0, 0}, silver}, {{1, 1}, silver}, {{2, 5}, silver}, {{11, 9}, grey}, {{9, 7}, grey}, {{3, 3}, 0},
                {{10, 0}, silver}, {{11, 0}, grey}}},
    };
    for (const Case& c : cases) {
        // Each case starts from black, so no lines of the case before remain.
        screen.Clear();
        // The number of lines sits in the high word; the low word is filled to show that it has no
        // influence.
        SetWindowLong(window.hwnd, 12, (c.lines << 16) | 0x1234);
        screen.DrawMyBorder(window.hwnd);
        for (const auto& [at, colour] : c.expect)
            EXPECT_EQ(ScreenPixel(screen, at.x, at.y), colour) << c.lines << " lines at " << at.x << "," << at.y;
    }
}

// 8-bit screens expand through their colours on the way to the window; new colours show at the
// next copy.
TEST(ScreenPicture256, ExpandsThroughItsPalette)
{
    ScreenWindow window(16, 8);
    RGBQUAD colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {BYTE(i), BYTE(2 * i), BYTE(255 - i), 0};
    WinGPicture256 screen(16, 8, colours);
    EXPECT_EQ(screen.GetFlags() & 7, unsigned(Picture::kNoAlpha));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            *screen.GetDataRow(y, x) = uint8_t(16 * y + x);
    screen.Lock(window.hwnd);
    // Takes the rectangle of the first lock off the list, so that the next count covers the Blit
    // alone.
    auto blackened = window.Presented();
    ASSERT_EQ(blackened.size(), 1u) << "the first lock blackens the window";
    screen.Blit(nullptr, 0, 0, nullptr);
    screen.Unlock();
    EXPECT_EQ(window.Presented().size(), 1u);
    auto expect = [](const RGBQUAD& c) { return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue; };
    EXPECT_EQ(window.Pixel(3, 7), expect(colours[3]));
    // The top row of the window is picture row 7, where column 5 holds index 16 * 7 + 5 = 117.
    EXPECT_EQ(window.Pixel(5, 0), expect(colours[16 * 7 + 5]));

    for (auto& c : colours)
        c = {0, 0, 200, 0};
    // The pixels keep their indices and only the colours change. The window shows them after
    // another copy, where red 200 reads as 0xC80000.
    screen.SetPalette(colours);
    screen.Lock(window.hwnd);
    screen.Blit(nullptr, 0, 0, nullptr);
    screen.Unlock();
    EXPECT_EQ(window.Presented().size(), 1u) << "later locks leave the window alone";
    EXPECT_EQ(window.Pixel(9, 4), 0xC80000u);
    screen.Clear();
    EXPECT_EQ(*screen.GetDataRow(4, 9), 0);
}

TEST(ScreenPicture16Mon256, DithersIntoTheCubeOnTheWayOut)
{
    ScreenWindow window(8, 8);
    WinGPicture16Mon256 screen(8, 8, true);
    EXPECT_EQ(screen.GetFlags() & 7, unsigned(Picture::k24Bit | Picture::kNoAlpha));
    screen.Clear();
    EXPECT_EQ(screen.GetDataRow(3)[5], 10);
    RGBQUAD cube[256];
    ScreenDither::ColourCube(cube);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = screen.GetDataRow(y, x);
            p[0] = uint8_t(30 * x), p[1] = uint8_t(30 * y), p[2] = 25;
        }
    screen.Lock(window.hwnd);
    window.Presented();
    screen.Blit(nullptr, 0, 0, nullptr);
    screen.Unlock();
    EXPECT_EQ(window.Presented().size(), 1u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The cube entry is chosen with the picture's own x and y, rows counted from the
            // bottom, while the pixel is read at device row 7 - y. Dithering by device rows would
            // shift the pattern.
            const RGBQUAD& c = cube[ScreenDither::Index(x, y, 25, uint8_t(30 * y), uint8_t(30 * x))];
            ASSERT_EQ(window.Pixel(x, 7 - y), uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
        }
}

TEST(ScreenPicture, AFailedSectionIsReportedAndThrown)
{
    std::vector<std::string> shown;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    RGBQUAD colours[256]{};
    // A negative width makes the creation fail for both kinds. Each has to show its message and
    // throw from the constructor, which gives two equal texts at the end.
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0)
                WinGPicture256 screen(-4, 3, colours);
            else
                WinGPicture16Mon256 screen(-4, 3, false);
            ADD_FAILURE() << "no section, yet a picture";
        } catch (CUserException* e) {
            CExceptionGuard guard(e);
        }
    }
    SetMessageBoxHook({});
    EXPECT_EQ(shown, std::vector<std::string>(2, "WinGBitmap - can't create WinG Bitmap"));
}

// A frame composed on the screen reaches the window only where it changed: all of it at first,
// nothing on an unchanged tick, the old and the new place of a moved sprite.
TEST_F(ScreenComposition, PresentsOnlyWhatChanged)
{
    const int W = 64, H = 48;
    ScreenWindow window(W, H);
    WinGPicture16M screen(W, H, false);

    // A 10 x 8 sprite: a translucent ring around an opaque core, transparent corners.
    std::vector<uint8_t> data;
    for (int y = 0; y < 8; ++y) {
        std::vector<uint8_t> mask(10), bgr(30);
        for (int x = 0; x < 10; ++x) {
            // The distance to the nearest edge decides the mask: 0 is hidden, 1 is translucent and
            // the rest, 6 x 4 pixels, is opaque.
            int edge = std::min({x, 9 - x, y, 7 - y});
            mask[size_t(x)] = edge == 0 ? 255 : edge == 1 ? 100 : 0;
            bgr[size_t(3 * x)] = uint8_t(20 * x), bgr[size_t(3 * x + 1)] = uint8_t(30 * y), bgr[size_t(3 * x + 2)] = 200;
        }
        auto row = SpriteRowEncoder::TrueColor(mask, bgr);
        data.insert(data.end(), row.codes.begin(), row.codes.end());
        data.insert(data.end(), row.colors.begin(), row.colors.end());
    }
    ArchiveWriter w;
    WriteObjectPicture(w, {14, 0, 10, 8, 5, 4, "ball", nullptr, nullptr, 10, 8});
    Load(w);
    std::unique_ptr<ObjectPicture> ball(Next<ObjectPicture>());
    const unsigned char* cursor = data.data();
    ball->SetPixelData(nullptr, 1, &cursor, data.data() + data.size());
    // The reader must use up the rows exactly; stopping short or running on would mean that codes
    // and colours were read out of step.
    ASSERT_EQ(cursor, data.data() + data.size());

    // Given as left, top, right, bottom with both ends included; top is the larger number because
    // y grows upwards.
    CRect2 clip(0, H - 1, W - 1, 0);
    CPoint32 at{20, 20};
    CRect2 placed;
    // Runs one frame. It collects the changed rectangles, repaints background and sprite within
    // them, copies them to the window and empties the list. An unchanged tick leaves the list
    // empty, so nothing is drawn or shown.
    auto tick = [&](bool everything, CPoint32 to) {
        UpdateRectList list;
        if (everything)
            CRectWithZOrder::AddRectWithZOrder(&list, new CRectWithZOrder(0, 0, W - 1, H - 1, CRectWithZOrder::kBackground));
        if (to.x != at.x || to.y != at.y) {
            // The old place has to be listed before SetRects overwrites placed with the new one,
            // or the sprite's old image would stay on the window.
            CRectWithZOrder::AddRectWithZOrder(&list,
                new CRectWithZOrder(placed.left, placed.bottom, placed.right, placed.top, CRectWithZOrder::kBackground));
        }
        if (everything || to.x != at.x || to.y != at.y)
            ball->SetRects(&list, nullptr, &placed, to, 5, &clip, Picture::ChangedWhole);
        at = to;
        screen.BitmapPicture::Clear(0, 40, 0, 0, &list);
        ball->Blit(&screen, at.x, at.y, nullptr, 5, &list, &clip);
        CopyToWindow(screen, window.hwnd, list);
        CRectWithZOrder::KillAll(&list);
    };

    tick(true, at);
    EXPECT_EQ(Covered(window.Presented()).size(), size_t(W * H));
    tick(false, at);
    EXPECT_TRUE(window.Presented().empty()) << "an unchanged tick presents nothing";

    CRect2 before = placed;
    tick(false, {26, 23});
    // Converts inclusive rectangles counted from the bottom into RECTs: with H = 48, a bottom of
    // 16 and a top of 23 become top 24 and bottom 32, eight rows.
    std::vector<RECT> expected = {{before.left, H - 1 - before.top, before.right + 1, H - before.bottom},
        {placed.left, H - 1 - placed.top, placed.right + 1, H - placed.bottom}};
    EXPECT_EQ(Covered(window.Presented()), Covered(expected));
    // Comparing the whole window, beyond the presented parts, finds any change on the screen that
    // was left out of the list.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(window.Pixel(x, y), ScreenPixel(screen, x, y)) << x << "," << y;
    // The core of the sprite shows where it now stands; its old place shows the background.
    EXPECT_EQ(window.Pixel(26, H - 1 - 23), ScreenPixel(screen, 26, H - 1 - 23));
    // The background was cleared with green 40, which is 0x28 in the middle byte.
    EXPECT_EQ(window.Pixel(17, H - 1 - 18), 0x002800u);
}

} // namespace
