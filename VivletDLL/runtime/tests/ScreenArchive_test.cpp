// A project archive with a sprite set, its sprite data file beside it, a true-colour screen in an
// animation window on the headless display, and clicks that reach a handler hooked into it.
#include "ImageFiles.h"
#include "ProjectFixture.h"
#include "ScreenDataFiles.h"
#include "SpriteSetRecords.h"

#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/BaseObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "backends/headless/DisplayHeadless.h"
#include "core/DWndClient.h"
#include "core/DummyWindow.h"
#include "imaging/ObjectPicture.h"
#include "win32/Windows.h"

#include "DisplayInput.h"

#include <gtest/gtest.h>

namespace {

// Takes two small sprites the whole way from an archive and a data file to window pixels, and
// mouse presses the way back to the objects hit. The pixels follow a colour formula, so the window
// can be checked without a stored picture. The screen lives in an inner block, since the sprite
// set's load count is checked while it is active and again once it is gone. A second test loads
// sprite set records of older versions.
constexpr int W = 80, H = 60;

class Clicks : public DWndClient {
public:
    explicit Clicks(AniWindow* window) : DWndClient(window)
    {
        // Hooks the button-down message alone, so the releases that the test also sends add no
        // points.
        GetDummyWindow()->SetOnMessage(WM_LBUTTONDOWN, &Clicks::OnDown);
    }
    DWndClient* GetThis() override { return this; }
    long OnDown(WPARAM, LPARAM lParam, bool& handled)
    {
        // The casts to short keep the sign: a low word of 0xFFFF is recorded as -1, not 65535.
        points.push_back({ static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) });
        handled = true;
        return 0;
    }
    std::vector<std::pair<int, int>> points;
};

// Pixel (x, y from the top) of a sprite image.
uint32_t Colour(int x, int y)
{
    // Pixel 2, 3 is 0x283C63: red 40, green 60, blue 99. For the 8 x 8 images red and green reach
    // 140 at most, so no channel spills into the next and no pixel is the white of the background.
    return static_cast<uint32_t>((x * 20) << 16 | (y * 20) << 8 | 99);
}

ImageFiles::Pixels Image(int side)
{
    ImageFiles::Pixels p{ side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 3) };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t c = Colour(x, y);
            p.At(x, y)[0] = static_cast<uint8_t>(c);
            p.At(x, y)[1] = static_cast<uint8_t>(c >> 8);
            p.At(x, y)[2] = static_cast<uint8_t>(c >> 16);
        }
    return p;
}

class ScreenArchive : public ProjectFixture {};

TEST_F(ScreenArchive, SpritesFromSpriteDataShowInTheWindowAndClicksReachTheHooks)
{
    // "ball": 8 x 8 opaque rows; "ring": 8 x 8 with a transparent middle column run.
    ScreenDataFiles::KwcRecord ball;
    ball.flags = 1;
    ball.format = 1;
    ball.width = ball.height = 8;
    ball.image = ImageFiles::Png(Image(8));
    ScreenDataFiles::KwcRecord ring = ball;
    ring.flags = 3;
    for (int row = 0; row < 8; ++row)
        ring.mask.insert(ring.mask.end(), { 0x01, 0x00, 0xC1, 0x02, 0x00 }); // 3 opaque, 2 clear, 3 opaque
    // The size is 192 bytes for the ball's 64 pixels and 184 for the ring, whose 8 rows each have
    // 5 mask bytes and 6 opaque pixels of 3 bytes: 376 in all.
    Write(ScreenDataFiles::Kwc(8 * 8 * 3 + 8 * (5 + 6 * 3), { ball, ring }), "toys.KWC");

    ProjectSpec spec;
    spec.spriteSets = [](ArchiveWriter& w) {
        BaseObjectRecord set;
        // The data name matches the file toys.KWC; the other name is the one IsNamed is asked for.
        // The picture names ball and ring are what Pic looks up.
        set.dataName = "toys";
        set.name = "Toys";
        ObjectPictureRecord frame;
        frame.width = frame.height = 8;
        frame.hotX = frame.hotY = 4;
        frame.name = "ball";
        frame.flags = 6; // true-colour rows without alpha
        set.pictures.push_back(frame);
        frame.name = "ring";
        frame.flags = 4; // true-colour rows with mask codes
        set.pictures.push_back(frame);
        WriteBaseObject(w, set);
    };
    Project* project = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->GetBaseObjectList().GetCount(), 1);
    auto* set = static_cast<BaseObject*>(project->GetBaseObjectList().GetHead());
    EXPECT_TRUE(set->IsNamed("Toys"));
    ASSERT_NE(set->Pic("ball"), nullptr);

    RECT rect{ 0, 0, W, H };
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    Clicks clicks(&window);
    {
        // The screen's destructor runs at the end of this block, which takes the load count from 1
        // back to 0.
        LiveScreen16M screen(project, W, H, nullptr);
        ASSERT_EQ(screen.Activate(&project->GetBaseObjectList(), "", nullptr), 0);
        EXPECT_EQ(set->GetLoadCounter(), 1);
        auto* ball = new ActiveObject(&screen, 1);
        ball->SetSequence(new FixedSequence(set->Pic("ball"), ball));
        ball->SetPath(new ImmediatePath(CPoint32{ 20, 30 }));
        ball->SetFlags(ActiveObject::kHitTestPixels);
        auto* ring = new ActiveObject(&screen, 2);
        ring->SetSequence(new FixedSequence(set->Pic("ring"), ring));
        ring->SetPath(new ImmediatePath(CPoint32{ 50, 30 }));
        ring->SetFlags(ActiveObject::kHitTestPixels);
        screen.Update(window.GetHwnd(), animTimeGetTime());
        vivlet::test::DispatchPending();

        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(window.GetHwnd()), pixels, w, h));
        auto shown = [&](int x, int yUp) { return pixels[static_cast<size_t>((H - 1 - yUp) * w + x)] & 0xFFFFFF; };
        // Sprite pixel (px, py from the top) lies at x - 4 + px, y - 4 + (7 - py) counted upward.
        for (int py = 0; py < 8; ++py)
            for (int px = 0; px < 8; ++px) {
                // The ball stands at 20, 30 with hotspot 4, 4, so it covers x 16 to 23 and rows 26
                // to 33; its top row, py 0, is row 33. The ring starts at x 46, and its clear
                // columns 3 and 4 show the background at x 49 and 50.
                EXPECT_EQ(shown(16 + px, 26 + 7 - py), Colour(px, py)) << px << "," << py;
                uint32_t ringPixel = px == 3 || px == 4 ? 0xFFFFFF : Colour(px, py);
                EXPECT_EQ(shown(46 + px, 26 + 7 - py), ringPixel) << px << "," << py;
            }

        // Clicks: window coordinates are top-down, the screen's bottom-up.
        vivlet::test::PressMouse(window.GetHwnd(), 21, H - 1 - 31, SDL_BUTTON_LEFT, true);
        vivlet::test::PressMouse(window.GetHwnd(), 21, H - 1 - 31, SDL_BUTTON_LEFT, false);
        vivlet::test::PressMouse(window.GetHwnd(), 50, H - 1 - 30, SDL_BUTTON_LEFT, true);
        vivlet::test::PressMouse(window.GetHwnd(), 50, H - 1 - 30, SDL_BUTTON_LEFT, false);
        vivlet::test::DispatchPending();
        ASSERT_EQ(clicks.points.size(), 2u);
        auto [x0, y0] = clicks.points[0];
        EXPECT_EQ(screen.GetObjectAt(x0, H - 1 - y0), ball);
        auto [x1, y1] = clicks.points[1];
        EXPECT_EQ(screen.GetObjectAt(x1, H - 1 - y1), nullptr) << "the ring's clear middle is not hit";
    }
    EXPECT_EQ(set->GetLoadCounter(), 0) << "the screen unloads its sprite sets";
}

TEST_F(ScreenArchive, OldSpriteSetRecordsHaveNoNames)
{
    // The record has both names filled in each time, and the version decides which of them the
    // loaded set has: 3 gives neither, 6 the set's name only, 10 the data name as well.
    for (short version : { 3, 6, 10 }) {
        SCOPED_TRACE(version);
        ProjectSpec spec;
        spec.spriteSets = [version](ArchiveWriter& w) {
            BaseObjectRecord set;
            set.version = version;
            set.dataName = "data";
            set.name = "Set";
            WriteBaseObject(w, set);
        };
        Project* project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        auto* set = static_cast<BaseObject*>(project->GetBaseObjectList().GetHead());
        EXPECT_EQ(set->IsNamed("Set"), version >= 5);
        EXPECT_EQ(set->GetDataName() != nullptr, version >= 10);
    }
}

} // namespace
