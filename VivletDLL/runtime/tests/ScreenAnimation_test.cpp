// Sprites moving along the simple paths on a true-colour and on a palette screen, frame by frame
// with a fixed clock: every pixel of the screen and of the window against a composition made here
// from the sprite bitmaps and the path formulas.
#include "ProjectFixture.h"
#include "ScreenDataFiles.h"

#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/LiveScreen256.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "backends/headless/DisplayHeadless.h"
#include "imaging/PDibPicture.h"
#include "win32/Windows.h"

#include "DisplayInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

// Drives four sprites on a live screen through seventeen frames of a clock set by hand, and works
// out each frame a second time without the runtime. Compose paints the expected frame from the
// byte and path formulas; Run holds it against the screen's picture, the areas presented and,
// through CheckWindow, the window's pixels. Frames keep row 0 at the bottom, while the window
// counts rows from the top. Both tests go through Run and differ in bytes per pixel and palette.
constexpr int W = 96, H = 64;

// The hotspot is the sprite pixel that lies on the path position, counted from the bottom left; a
// higher z is painted later and covers a lower one.
struct SpriteSpec {
    int width, height, hotX, hotY;
    short z;
    uint8_t seed;
};

// The value of a sprite pixel: three bytes for true colour, an index (never the background 255)
// for the palette screen.
uint8_t SpriteByte(const SpriteSpec& s, int x, int y, int channel)
{
    // Neighbouring pixels differ by 13 or 29, so a sprite drawn one pixel off shows up. Seed 4 at
    // x 5, y 5, channel 2 gives 28 + 65 + 145 + 122 = 360, stored as 110.
    return static_cast<uint8_t>((s.seed * 7 + x * 13 + y * 29 + channel * 61) % 250);
}

std::unique_ptr<PDibPicture> MakeSprite(const SpriteSpec& s, int bytes)
{
    auto p = std::make_unique<PDibPicture>(bytes * 8, s.width, s.height, 1, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < bytes; ++c)
                p->GetDataRow(y, x)[c] = SpriteByte(s, x, y, c);
    p->SetHotspot(s.hotX, s.hotY);
    return p;
}

// Where each path puts its sprite at time t, by the formulas of the paths.
struct Mover {
    SpriteSpec sprite;
    bool straight;
    // Speed is in pixels per second along the longer axis. A mover that is not straight rests at
    // x0, y0 and uses none of the other numbers.
    int x0, y0, x1, y1, speed;
    unsigned long start;

    CPoint32 At(unsigned long t) const
    {
        if (!straight)
            return { x0, y0 };
        // The subtraction is unsigned, so t must not lie before start. The first mover at 1125 has
        // gone 125 * 40 / 1000 = 5 pixels: x is 4 + 5 = 9 and y is 6 + 24 * 5 / 76 = 7.
        long long d = static_cast<long long>(t - start) * speed / 1000;
        long long dx = x1 - x0, dy = y1 - y0;
        // The longer axis sets the pace and the other follows in proportion. With equal start and
        // end, d >= 0 holds at once, so the end is returned before a division by zero.
        if (std::abs(dx) >= std::abs(dy)) {
            if (d >= std::abs(dx))
                return { x1, y1 };
            return { static_cast<int>(x0 + (dx < 0 ? -d : d)), static_cast<int>(y0 + dy * d / std::abs(dx)) };
        }
        if (d >= std::abs(dy))
            return { x1, y1 };
        // Division cuts toward zero on a falling path too: the second mover at 2000 has d = 25, so
        // x is 70 - 250 / 48 = 65 and y is 50 - 25 = 25.
        return { static_cast<int>(x0 + dx * d / std::abs(dy)), static_cast<int>(y0 + (dy < 0 ? -d : d)) };
    }
};

using Frame = std::vector<uint8_t>;

Frame Compose(const std::vector<Mover>& movers, unsigned long t, int bytes)
{
    // 255 in each byte is white in true colour and index 255 on the palette screen, the background
    // in both.
    Frame frame(static_cast<size_t>(W * H * bytes), 255);
    std::vector<const Mover*> order;
    for (const Mover& m : movers)
        order.push_back(&m);
    // The first and fourth mover share z 5; the stable sort leaves them in list order, which is
    // also the order in which Run creates their objects.
    std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a->sprite.z < b->sprite.z; });
    for (const Mover* m : order) {
        CPoint32 p = m->At(t);
        for (int y = 0; y < m->sprite.height; ++y)
            for (int x = 0; x < m->sprite.width; ++x) {
                int sx = p.x - m->sprite.hotX + x, sy = p.y - m->sprite.hotY + y;
                // Clipping goes pixel by pixel: the fourth mover ends at 100, 70, wholly outside
                // the screen, and then adds nothing.
                if (sx < 0 || sy < 0 || sx >= W || sy >= H)
                    continue;
                for (int c = 0; c < bytes; ++c)
                    frame[static_cast<size_t>((sy * W + sx) * bytes + c)] = SpriteByte(m->sprite, x, y, c);
            }
    }
    return frame;
}

Frame ScreenFrame(BitmapPicture* picture, int bytes)
{
    Frame frame(static_cast<size_t>(W * H * bytes));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < bytes; ++c)
                frame[static_cast<size_t>((y * W + x) * bytes + c)] = picture->GetDataRow(y, x)[c];
    return frame;
}

// Pixels (x, row from the bottom) that differ between two frames.
std::set<std::pair<int, int>> Changes(const Frame& a, const Frame& b, int bytes)
{
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < W * H; ++i)
        if (!std::equal(a.begin() + i * bytes, a.begin() + (i + 1) * bytes, b.begin() + i * bytes))
            out.insert({ i % W, i / W });
    return out;
}

// Turns the presented rectangles into the frames' bottom-up pixels: window row 0 becomes row 63.
// The set counts a pixel once even where rectangles overlap, which the size checks in Run need.
std::set<std::pair<int, int>> Presented(HWND hwnd)
{
    std::set<std::pair<int, int>> out;
    for (const RECT& r : vivlet::HeadlessDisplay()->TakePresented(vivlet::DisplaySurfaceOf(hwnd)))
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.insert({ x, H - 1 - y });
    return out;
}

class ScreenAnimation : public ProjectFixture {
protected:
    // Runs the movers for a number of frames on the screen and checks every frame.
    void Run(LiveScreen& screen, AniWindow& window, int bytes, const std::vector<RGBQUAD>* palette)
    {
        std::vector<Mover> movers = {
            { { 12, 10, 2, 3, 5, 1 }, true, 4, 6, 80, 30, 40, 1000 },
            { { 9, 14, 0, 0, 9, 2 }, true, 70, 50, 60, 2, 25, 1000 },
            { { 16, 8, 8, 4, 7, 3 }, false, 40, 30, 0, 0, 0, 0 },
            { { 6, 6, 0, 0, 5, 4 }, true, 90, 0, 100, 70, 60, 1000 }, // partly off screen
        };
        // The clock is fixed before the paths first ask it.
        animSetTime(1000);
        // The sequences get raw pointers, so this vector has to keep the bitmaps alive through all
        // the frames.
        std::vector<std::unique_ptr<PDibPicture>> pictures;
        for (const Mover& m : movers) {
            pictures.push_back(MakeSprite(m.sprite, bytes));
            auto* object = new ActiveObject(&screen, m.sprite.z);
            object->SetSequence(new FixedSequence(pictures.back().get(), object));
            if (m.straight)
                object->SetPath(new StraightPath(m.start, m.speed, m.x0, m.y0, m.x1, m.y1));
            else
                object->SetPath(new ImmediatePath(CPoint32{ m.x0, m.y0 }));
        }
        vivlet::test::DispatchPending();
        // What the window presented before the first update is taken and dropped, so that the
        // first frame's count covers that update alone.
        Presented(window.GetHwnd());
        Frame previous;
        for (unsigned long t = 1000; t <= 3000; t += 125) {
            SCOPED_TRACE(t);
            animSetTime(t);
            screen.Update(window.GetHwnd(), animTimeGetTime());
            vivlet::test::DispatchPending();
            Frame expected = Compose(movers, t, bytes);
            Frame actual = ScreenFrame(screen.GetPicture(), bytes);
            auto wrong = Changes(actual, expected, bytes);
            ASSERT_TRUE(wrong.empty()) << wrong.size() << " pixels differ, first at " << wrong.begin()->first << ","
                                       << wrong.begin()->second << " is " << int(actual[(wrong.begin()->second * W + wrong.begin()->first) * bytes]) << " not " << int(expected[(wrong.begin()->second * W + wrong.begin()->first) * bytes]);
            auto presented = Presented(window.GetHwnd());
            if (previous.empty()) {
                EXPECT_EQ(presented.size(), static_cast<size_t>(W * H)) << "the first frame shows everything";
            } else {
                // Both directions count: a changed pixel that is not presented would leave the
                // window stale, while copying too much trips the limit of 3072 pixels.
                auto changes = Changes(previous, expected, bytes);
                for (const auto& p : changes)
                    ASSERT_TRUE(presented.count(p)) << "changed pixel " << p.first << "," << p.second << " not shown";
                EXPECT_LT(presented.size(), static_cast<size_t>(W * H / 2)) << "only changed areas are copied";
            }
            CheckWindow(window.GetHwnd(), expected, bytes, palette);
            previous = expected;
        }
        animSetTime(0);
    }

    void CheckWindow(HWND hwnd, const Frame& expected, int bytes, const std::vector<RGBQUAD>* palette)
    {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), pixels, w, h));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* e = &expected[static_cast<size_t>(((H - 1 - y) * W + x) * bytes)];
                uint32_t want;
                if (palette) {
                    const RGBQUAD& c = (*palette)[e[0]];
                    want = uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
                } else {
                    // True-colour bytes are stored blue, green, red, so the third one goes to the
                    // top of the 0xRRGGBB value.
                    want = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
                }
                ASSERT_EQ(pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF, want) << x << "," << y;
            }
    }
};

RECT Client()
{
    return RECT{ 0, 0, W, H };
}

TEST_F(ScreenAnimation, TrueColourScreenMovesSpritesAlongTheirPaths)
{
    RECT rect = Client();
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    LiveScreen16M screen(nullptr, W, H, nullptr);
    ASSERT_EQ(screen.Activate(nullptr, "", nullptr), 0);
    Run(screen, window, 3, nullptr);
}

TEST_F(ScreenAnimation, PaletteScreenMovesSpritesAlongTheirPaths)
{
    ScreenDataFiles::Kwa kwa;
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i) {
        kwa.palette[i] = { static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2) };
        // The same entry as in the file, for CheckWindow to look up: index 10 is blue 10, green
        // 245, red 5, so the window must show 0x05F50A. Blue alone differs for each index, so no
        // two share a colour.
        colours[i] = RGBQUAD{ static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 0 };
    }
    Write(ScreenDataFiles::KwaFile(kwa), "palette.KWA");
    Project* project = Load(Write(WriteProjectArchive(ProjectSpec{})));
    ASSERT_NE(project, nullptr);

    RECT rect = Client();
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    LiveScreen256 screen(project, W, H, nullptr);
    ASSERT_EQ(screen.Activate(nullptr, "palette", nullptr), 0);
    EXPECT_FALSE(screen.HasAlphaTables());
    Run(screen, window, 1, &colours);
}

} // namespace
