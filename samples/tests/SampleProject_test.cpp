// The sample project as the engine reads it: its pages, the sprite set with its node trees, and
// sprites drawn from its sprite data with their clear edges.
#include "SamplePictures.h"
#include "SampleProject.h"

#include "pages/DynaObject.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/BaseObject.h"
#include "runtime/FrameCtrl.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "imaging/Font.h"
#include "imaging/ObjectPicture.h"

#include "backends/DisplayBackend.h"
#include "win32/Windows.h"

#include "DisplayInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The fixture writes the sample project to disk and loads it for each test, and the tests compare
// what the engine holds or draws with the tables and pictures in the Sample namespace. The drawing
// tests open a window with a live screen on it, add objects, and read the finished frame back as
// pixels. The page test instead runs the project's own pages in a window until they change.
// Animation time is set by hand before each update or run, so expected positions and page changes
// follow from the ticks a test chooses.
constexpr int W = 640, H = 480;

class SampleProject : public testing::Test {
protected:
    // A failed ASSERT here returns early; the test body is then skipped, but TearDown still runs.
    void SetUp() override
    {
        // VIVLET_HOME must be set before the tests start, since a std::string cannot be built from
        // a null pointer.
        std::string home = std::getenv("VIVLET_HOME");
        ASSERT_TRUE(Sample::WriteSampleProject(home, W, H));
        project = _AnimateLoad(nullptr, (home + "/" + Sample::kArchiveName).c_str(), -1);
        ASSERT_NE(project, nullptr);
        // The tests rely on the sprite set being the first base object in the list; the first test
        // checks that by name.
        set = static_cast<BaseObject*>(project->GetBaseObjectList().GetHead());
    }
    void TearDown() override
    {
        // Deletions that objects have put off are carried out while the project still exists, so
        // unloading comes last.
        ActiveObject::FlushDeferredDeletes();
        // Puts the clock back, so that the next test does not begin at the time this one reached.
        animSetTime(0);
        _AnimateUnload(project);
    }

    Project* project = nullptr;
    // Points into the project's list and is not owned here; it is of no use once the project is
    // unloaded.
    BaseObject* set = nullptr;
};

TEST_F(SampleProject, HoldsItsPagesPicturesAndNodeTrees)
{
    EXPECT_STREQ(project->GetFirstPageName(), Sample::kPages[0]);
    ASSERT_NE(set, nullptr);
    for (const char* name : Sample::kPages) {
        DynaPage* page = project->GetPage(name);
        ASSERT_NE(page, nullptr) << name;
        EXPECT_EQ(page->GetXSize(), W);
        EXPECT_EQ(page->GetYSize(), H);
        std::vector<Sample::PageObject> sprites = Sample::PageObjects(name, W, H);
        // The equal count together with the lookup by name below catches surplus objects as well
        // as absent ones.
        ASSERT_EQ(page->QueryDynamicObjects()->size(), sprites.size()) << name;
        for (const Sample::PageObject& sprite : sprites) {
            auto found = page->QueryDynamicObjects()->find(sprite.name);
            ASSERT_NE(found, page->QueryDynamicObjects()->end()) << name << " " << sprite.name;
            auto* object = static_cast<DynaObject*>(found->second);
            EXPECT_STREQ(object->GetSeqName(nullptr), sprite.shows);
            EXPECT_EQ(object->GetDelay(), sprite.delay);
            // A sprite may show either a single picture or a node tree, so being found as one of
            // the two is enough.
            EXPECT_TRUE(set->Pic(sprite.shows) || set->Frames(sprite.shows)) << sprite.shows << " is in the sprite set";
        }
        EXPECT_FALSE(page->QueryDynamicButtons()->empty()) << name;
    }
    EXPECT_TRUE(set->IsNamed(Sample::kSpriteSet));
    EXPECT_STREQ(project->GetPage("Farewell")->GetClassNameA(), "SampleFarewellPage");
    EXPECT_NE(project->GetPageConstructor("SampleFarewellPage"), nullptr) << "the page-class library is loaded";
    // The glyphs are looked up between this Load and the Unload below.
    set->Load(project);
    for (const Sample::FontLook& look : Sample::kFonts) {
        Font* font = project->SearchFont(look.name);
        ASSERT_NE(font, nullptr) << look.name;
        ObjectPicture* glyph = font->GetGlyph('A', 0);
        ASSERT_NE(glyph, nullptr) << look.name;
        // Glyph pictures are named by prefix and hexadecimal character code, and 'A' is 0x41. The
        // pointers are compared, so an equal copy of the picture would not pass.
        EXPECT_EQ(glyph, set->Pic((std::string(look.prefix) + "41").c_str())) << "the glyph is a frame of the set";
        // Seven letters must come out wider than two pixel sizes: at size 20, more than 40 pixels.
        EXPECT_GT(font->GetLength("Welcome"), look.pixelSize * 2) << look.name;
    }
    set->Unload();
    // These lookups run after Unload, so they also show that pictures are still found by name
    // then.
    for (const char* picture : {"sky_welcome", "sky_garden", "sky_finale", "ball0", "ball7", "bubble3", "star5",
             "next", "next_over", "next_down", "done_down"})
        EXPECT_NE(set->Pic(picture), nullptr) << picture;
    for (const char* tree : {"Spinner", "Twinkle", "Tour", "Bubble0", "Bubble4", "Parade", "Hum"})
        EXPECT_NE(set->Frames(tree), nullptr) << tree;
}

TEST_F(SampleProject, SpritesDrawOverTheBackgroundWithClearCornersAndMoveOnTheirPaths)
{
    RECT rect{0, 0, W, H};
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    {
        // The inner block ends the screen's life before the window's, and before TearDown flushes
        // deletions and unloads the project.
        LiveScreen16M screen(project, W, H, nullptr);
        ASSERT_EQ(screen.Activate(&project->GetBaseObjectList(), "", nullptr), 0);
        auto place = [&](const char* picture, int x, int y, short z) {
            auto* object = new ActiveObject(&screen, z);
            object->SetSequence(new FixedSequence(set->Pic(picture), object));
            object->SetPath(new ImmediatePath(CPoint32{x, y}));
        };
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        // Pending messages are dispatched between the update and the read. The result is returned
        // as a copy, because the next call overwrites the shared buffer. A lambda that returns a
        // value cannot use ASSERT, hence EXPECT on the read.
        auto frame = [&](unsigned long time) {
            animSetTime(time);
            screen.Update(window.GetHwnd(), time);
            vivlet::test::DispatchPending();
            EXPECT_TRUE(vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(window.GetHwnd()), pixels, w, h));
            return pixels;
        };
        // Frame rows run top down while positions count up from the bottom: yUp 100 is row 480 - 1
        // - 100 = 379. The mask drops the top byte, leaving the three colour channels.
        auto at = [&](const std::vector<uint32_t>& shown, int x, int yUp) {
            return shown[static_cast<size_t>((H - 1 - yUp) * w + x)] & 0xFFFFFF;
        };
        place("sky_welcome", W / 2, H / 2, 0);
        std::vector<uint32_t> sky = frame(1000);
        place("ball0", 100, 100, 5);
        // No path is set on this object, unlike those from place, so its movement has to come from
        // the node tree.
        auto* tour = new ActiveObject(&screen, 6);
        tour->SetSequence(new NodeSequence(1000, set->Frames("Tour"), tour));
        // Taken at the same time as the sky frame, so differences come from the added objects and
        // not from elapsed time.
        std::vector<uint32_t> withBall = frame(1000);

        uint32_t centre = at(withBall, 100, 100);
        EXPECT_GT((centre >> 16) & 0xFF, centre & 0xFF) << "the orange ball, not the blue sky";
        EXPECT_NE(centre, at(sky, 100, 100));
        // The ball's square reaches 28 pixels out; its corners are clear and show the sky.
        EXPECT_EQ(at(withBall, 100 - 27, 100 - 27), at(sky, 100 - 27, 100 - 27));
        // Both probes lie inside the square but outside a circle of radius 28: (73, 73) is about
        // 38 pixels from the centre and (126, 126) about 37.
        EXPECT_EQ(at(withBall, 100 + 26, 100 + 26), at(sky, 100 + 26, 100 + 26));

        CPoint32 start = tour->GetNewPosition();
        // Ten updates, 100 apart. No frame is read, as only the position matters here.
        for (unsigned long t = 1100; t <= 2000; t += 100) {
            animSetTime(t);
            screen.Update(window.GetHwnd(), t);
        }
        CPoint32 later = tour->GetNewPosition();
        EXPECT_TRUE(later.x != start.x || later.y != start.y) << "the touring ball travels along its path";
    }
}

// Garden's script goes on past its gosub at once; its wait after the gosub counts on Garden's
// timers, which stand still while Finale runs and catch up when Finale returns. So Garden moves on
// to Farewell at the time its script gives from its start, not that long after the return.
TEST_F(SampleProject, AGosubLeavesTheCallersScriptGoingAndItsTimersCatchUpOnReturn)
{
    // Also the tolerance below, because a page change is noticed only on a tick boundary.
    constexpr unsigned long kTick = 16;
    RECT rect{0, 0, W, H};
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    unsigned long time = 1000;
    animSetTime(time);
    ASSERT_NE(Page::CreatePage(&window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Garden", "",
                  project->GetCurrentPageSlot(), nullptr, true),
        nullptr);
    // The engine time at which the page of that name became current, or 0.
    auto until = [&](const char* name) -> unsigned long {
        // The limit is 2000 ticks of 16, or 32000 units of engine time, so a page that never comes
        // ends in 0 instead of a hang.
        for (int i = 0; i < 2000 && project->GetCurrentPage(); ++i) {
            // Tested before time advances, so a page that is already current returns the present
            // time.
            if (std::string(project->GetCurrentPage()->GetPageName()) == name)
                return time;
            animSetTime(time += kTick);
            // The current page is fetched anew on each turn, since Run may have replaced it.
            project->GetCurrentPage()->Run();
        }
        return 0;
    };
    const unsigned long start = time;
    // These three calls share one clock and must stay in this order; the second "Garden" means the
    // return only because Finale has been reached first.
    const unsigned long finale = until("Finale");
    const unsigned long back = until("Garden");
    const unsigned long farewell = until("Farewell");
    ASSERT_TRUE(finale && back && farewell);
    EXPECT_NEAR(double(finale - start), Sample::kPageMillis, kTick);
    EXPECT_NEAR(double(back - finale), Sample::kPageMillis, kTick);
    EXPECT_NEAR(double(farewell - start), 2 * Sample::kPageMillis + Sample::kBackMillis, kTick);
    // The page is deleted while its window and project still exist.
    project->GetCurrentPage()->Delete();
}

// Every picture drawn over the sky shows the picture's own pixels, soft edges blended with the sky
// behind them: the sprite data's rows, masks and colours belong together.
TEST_F(SampleProject, EveryPictureAndGlyphShowsItsOwnPixelsBlendedOverTheSky)
{
    // A screen larger than the pages, so that every picture but the skies finds room on it.
    constexpr int SW = 1024, SH = 768;
    RECT rect{0, 0, SW, SH};
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    LiveScreen16M screen(project, SW, SH, nullptr);
    ASSERT_EQ(screen.Activate(&project->GetBaseObjectList(), "", nullptr), 0);
    std::vector<uint32_t> sky, shown;
    int w = 0, h = 0;
    // Returns void so that ASSERT can be used; a failure leaves only the lambda, not the test.
    auto frame = [&](std::vector<uint32_t>& pixels) {
        animSetTime(1000);
        screen.Update(window.GetHwnd(), 1000);
        vivlet::test::DispatchPending();
        ASSERT_TRUE(vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(window.GetHwnd()), pixels, w, h));
    };
    auto* back = new ActiveObject(&screen, 0);
    back->SetSequence(new FixedSequence(set->Pic("sky_garden"), back));
    back->SetPath(new ImmediatePath(CPoint32{SW / 2, SH / 2}));
    // The bare background is kept as the reference for blending, so the expected values also hold
    // where the sky picture does not reach.
    frame(sky);

    // The pictures side by side in rows, from the top of the page down.
    struct Placed {
        // Points into the images vector, which must not grow once placing has begun.
        const Sample::Image* image;
        int left, top;
    };
    std::vector<Sample::Image> images = Sample::Pictures(W, H);
    for (const Sample::FontLook& look : Sample::kFonts) {
        Sample::GlyphSet glyphs = Sample::Glyphs(look.prefix, look.pixelSize);
        EXPECT_GT(glyphs.glyphs.size(), 90u) << look.name;
        images.insert(images.end(), glyphs.glyphs.begin(), glyphs.glyphs.end());
    }
    std::vector<Placed> placed;
    int x = 0, top = 0, rowHeight = 0;
    for (const Sample::Image& image : images) {
        // Leaves out the full-width skies, which would not fit beside the others.
        if (image.width >= W)
            continue;
        // Starts a new row when the picture would cross the right edge: at x 980 a width of 60
        // would end at 1040, past 1024. The row drops by the tallest picture in the one before, so
        // no two pictures overlap.
        if (x + image.width > SW) {
            x = 0;
            top += rowHeight;
            rowHeight = 0;
        }
        ASSERT_LE(top + image.height, SH) << "the pictures fit the screen";
        placed.push_back({&image, x, top});
        auto* object = new ActiveObject(&screen, 5);
        object->SetSequence(new FixedSequence(set->Pic(image.name.c_str()), object));
        // Positions count from the bottom; the hotspot lies at the picture's (hotX, hotY) from
        // its bottom left.
        object->SetPath(new ImmediatePath(CPoint32{x + image.hotX, SH - top - image.height + image.hotY}));
        x += image.width;
        rowHeight = std::max(rowHeight, image.height);
    }
    frame(shown);
    // The comparison below uses SW as the row length of the frame, so the width read back has to
    // match it.
    ASSERT_EQ(w, SW);

    for (const Placed& p : placed) {
        const Sample::Image& image = *p.image;
        int wrong = 0;
        for (int iy = 0; iy < image.height; ++iy)
            for (int ix = 0; ix < image.width; ++ix) {
                size_t at = static_cast<size_t>(p.top + iy) * SW + p.left + ix;
                size_t own = static_cast<size_t>(iy) * image.width + ix;
                // The mask counts transparency: 0 shows the picture alone, 255 only what lies
                // behind.
                int a = image.mask[own];
                for (int c = 0; c < 3; ++c) {
                    int behind = (sky[at] >> (8 * c)) & 0xFF;
                    // With mask 64, own value 200 and 100 behind: (191 * 200 + 64 * 100) / 255 =
                    // 174. Channel 0 is blue in both the picture's bytes and the frame's lowest
                    // byte.
                    int expected = ((255 - a) * image.bgr[own * 3 + c] + a * behind) / 255;
                    // A difference of one is allowed for rounding. Wrong channels are counted, so
                    // a bad picture gives one failure with its name instead of thousands.
                    wrong += std::abs(int((shown[at] >> (8 * c)) & 0xFF) - expected) > 1;
                }
            }
        EXPECT_EQ(wrong, 0) << image.name;
    }
}

} // namespace
