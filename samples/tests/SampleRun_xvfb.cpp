// The sample project in a real window on the SDL display (Xvfb under tools/test): the first page
// runs, and the window's close event ends the run with 0. Without a display it is skipped,
// except under CI, where it must run.
#include "SampleRunFixture.h"

#include "backends/DisplayBackend.h"

#include <SDL2/SDL.h>

namespace {

bool HasDisplay()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

class SdlSampleRun : public SampleRunFixture {};

TEST_F(SdlSampleRun, TheFirstPageRunsInARealWindowAndItsCloseEventEndsTheRunWithZero)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display";
    setenv("VIVLET_DISPLAY", "sdl", 1);
    setenv("VIVLET_AUDIO", "null", 1); // tests never play sound
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");

    ClosingTour tour(archive, folder, [](HWND frame) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = vivlet::DisplaySurfaceOf(frame);
        SDL_PushEvent(&close);
    });
    ASSERT_TRUE(tour.InitInstance());
    HWND frame = tour.GetFrame()->GetHwnd();
    ASSERT_NE(vivlet::DisplaySurfaceOf(frame), 0u);
    EXPECT_EQ(tour.Run(), 0);
    EXPECT_EQ(tour.closedOn, "Welcome");
    EXPECT_EQ(tour.GetPictures(), std::vector<std::string>{folder + "/1-Welcome.png"});
    EXPECT_EQ(tour.width, 640);
    EXPECT_EQ(tour.height, 480);
    EXPECT_FALSE(IsWindow(frame));
}

} // namespace
