// The sample project run by the main program's application on the headless display: the first
// page comes up in the frame window, and closing the window ends the run with 0.
#include "SampleRunFixture.h"

#include "DisplayInput.h"

#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class HeadlessSampleRun : public SampleRunFixture {};

TEST_F(HeadlessSampleRun, TheFirstPageRunsInTheFrameAndClosingTheWindowEndsTheRunWithZero)
{
    ClosingTour tour(archive, folder, [](HWND frame) { vivlet::test::WindowEvent(frame, SDL_WINDOWEVENT_CLOSE); });
    ASSERT_TRUE(tour.InitInstance());
    HWND frame = tour.GetFrame()->GetHwnd();
    EXPECT_EQ(tour.Run(), 0);
    EXPECT_EQ(tour.GetPictures(), std::vector<std::string>{folder + "/1-Welcome.png"});
    EXPECT_GT(std::filesystem::file_size(folder + "/1-Welcome.png"), 0u);
    EXPECT_EQ(tour.closedOn, "Welcome");
    EXPECT_EQ(tour.width, 640);
    EXPECT_EQ(tour.height, 480);
    EXPECT_FALSE(IsWindow(frame)) << "the frame destroyed itself on close";
    EXPECT_EQ(tour.GetProject(), nullptr) << "the project is unloaded";
}

TEST_F(HeadlessSampleRun, AnUnattendedRunEndsWhenItsTimeIsUp)
{
    SampleTour tour(archive, folder, std::chrono::milliseconds(300));
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), 0);
    EXPECT_TRUE(tour.GetPictures().empty()) << "the page did not run long enough for its picture";
}

TEST_F(HeadlessSampleRun, AMissingArchiveEndsTheRunWithMinusOneAndSaysSo)
{
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    HostApp app(folder + "/missing.car");
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.Run(), -1);
    SetMessageBoxHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing.car"), std::string::npos);
}

} // namespace
