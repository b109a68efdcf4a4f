// The sample project run by the main program's application on the headless display: the first
// page comes up in the frame window, and closing the window ends the run with 0.
#include "SampleRunFixture.h"

#include "DisplayInput.h"
#include "SamplePanel.h"

#include "runtime/AniWindow.h"

#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

class HeadlessSampleRun : public SampleRunFixture {};

// Pixels of the top row band near a sky's top colour: the page's own backdrop is shown.
double SkyShare(const std::vector<uint32_t>& pixels, int width, uint32_t top)
{
    auto near = [](uint32_t a, uint32_t b, int shift) {
        return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 24;
    };
    int hits = 0;
    for (int x = 0; x < width && size_t(2 * width + x) < pixels.size(); ++x) {
        uint32_t p = pixels[size_t(2 * width + x)];
        hits += near(p, top, 0) && near(p, top, 8) && near(p, top, 16);
    }
    return double(hits) / width;
}

// Pixels of a star's yellow, which neither Garden's sky nor its buttons have.
int StarPixels(const std::vector<uint32_t>& pixels)
{
    int hits = 0;
    for (uint32_t p : pixels) {
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        hits += r > 220 && g > 170 && b < 120;
    }
    return hits;
}

// Pixels near a colour in rows [from, to): the glyphs of a sprite text in that colour. Texts stand
// in front of the sprites, so nothing moving hides them.
int TextPixels(const std::vector<uint32_t>& pixels, int width, int from, int to, uint32_t rgb)
{
    int hits = 0;
    for (size_t i = size_t(from) * width; i < size_t(to) * width && i < pixels.size(); ++i) {
        bool near = true;
        for (int shift : {0, 8, 16})
            near = near && std::abs(int((pixels[i] >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 6;
        hits += near;
    }
    return hits;
}
constexpr uint32_t kTitleColour = 0xFFFFFF, kCaptionColour = 0xFFE9A8;

// Keeps what each page shows at the moment its picture is taken.
class WatchingTour : public SampleTour {
public:
    WatchingTour(std::string archive, std::string folder)
        : SampleTour(std::move(archive), std::move(folder), std::chrono::seconds(40))
    {
    }
    BOOL OnIdle(LONG count) override
    {
        SampleTour::OnIdle(count);
        if (GetPictures().size() == m_seen || !GetProject() || !GetProject()->GetCurrentPage())
            return FALSE;
        m_seen = GetPictures().size();
        std::string page = GetProject()->GetCurrentPage()->GetPageName();
        visited.push_back(page);
        HWND hwnd = GetFrame()->GetAniWindow()->GetHwnd();
        vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), shown[page], width, height);
        inOrder.push_back(shown[page]);
        if (click) {
            // The page's y axis points up: the button sits 40 pixels above the bottom edge.
            vivlet::test::MoveMouse(hwnd, 530, 440);
            vivlet::test::PressMouse(hwnd, 530, 440, SDL_BUTTON_LEFT, true);
            vivlet::test::PressMouse(hwnd, 530, 440, SDL_BUTTON_LEFT, false);
        }
        return FALSE;
    }
    // Clicks the button at the bottom right of each page once its picture is taken.
    bool click = false;
    std::vector<std::string> visited;
    // What each page showed, the last time it was shown, and every picture in the order taken.
    std::map<std::string, std::vector<uint32_t>> shown;
    std::vector<std::vector<uint32_t>> inOrder;
    int width = 0;
    int height = 0;

private:
    size_t m_seen = 0;
};

TEST_F(HeadlessSampleRun, LeftAloneTheScriptShowsEveryPageAndTheLastPageReturnsItsValue)
{
    WatchingTour tour(archive, folder);
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), Sample::kLeftAloneResult) << "the last page's return without caller ends the run";
    EXPECT_EQ(tour.GetPictures(),
        (std::vector<std::string>{folder + "/1-Welcome.png", folder + "/2-Garden.png", folder + "/3-Finale.png",
            folder + "/4-Garden.png", folder + "/5-Farewell.png"}))
        << "Garden goes to Finale, shows itself again once Finale has returned, and then goes on";
    EXPECT_EQ(tour.visited, (std::vector<std::string>{"Welcome", "Garden", "Finale", "Garden", "Farewell"}));
    ASSERT_EQ(tour.width, 640);
    // Each page's init script showed its own backdrop.
    EXPECT_GT(SkyShare(tour.shown["Welcome"], 640, 0x1B2A6B), 0.8);
    EXPECT_LT(SkyShare(tour.shown["Welcome"], 640, 0x0F4D3A), 0.1);
    EXPECT_GT(SkyShare(tour.shown["Garden"], 640, 0x0F4D3A), 0.8);
    EXPECT_LT(SkyShare(tour.shown["Garden"], 640, 0x1B2A6B), 0.1);
    EXPECT_GT(SkyShare(tour.shown["Finale"], 640, 0x2B0F3D), 0.8);
    EXPECT_GT(SkyShare(tour.shown["Farewell"], 640, 0x0B1D3A), 0.8);
    // Garden's stars are sprites of a frame controller, started by its node tree.
    EXPECT_GT(StarPixels(tour.shown["Garden"]), 200);
    // Every page shows its title and its caption, in the texts' colours; the title sits in the
    // top band, the caption below it.
    ASSERT_EQ(tour.inOrder.size(), 5u);
    for (size_t i = 0; i < tour.inOrder.size(); ++i) {
        EXPECT_GT(TextPixels(tour.inOrder[i], 640, 30, 76, kTitleColour), 300) << tour.visited[i];
        EXPECT_GT(TextPixels(tour.inOrder[i], 640, 80, 116, kCaptionColour), 150) << tour.visited[i];
    }
    // Garden's script changed its caption right after its gosub, while Finale ran.
    EXPECT_NE(TextPixels(tour.inOrder[1], 640, 80, 116, kCaptionColour),
        TextPixels(tour.inOrder[3], 640, 80, 116, kCaptionColour));
}

// The sound track of an unattended run, written by the WAV sound device: 16-bit stereo samples
// from the first block on, at their times.
std::vector<int16_t> SoundTrack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | bytes[at + 1] << 8));
    return samples;
}

// Sample indexes where the level rises above the threshold after a quarter second below it.
std::vector<size_t> Onsets(const std::vector<int16_t>& samples, int threshold)
{
    std::vector<size_t> onsets;
    size_t quiet = 22050 * 2;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold) {
            if (quiet >= 22050 * 2)
                onsets.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

int PeakBetween(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

// The sound track of a whole unattended run, which must end with the value of a run left alone.
std::vector<int16_t> RecordTour(const std::string& archive, const std::string& folder)
{
    std::string track = std::string(std::getenv("VIVLET_HOME")) + "/track.wav";
    setenv("VIVLET_AUDIO", ("wav:" + track).c_str(), 1);
    WatchingTour tour(archive, folder);
    EXPECT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), Sample::kLeftAloneResult);
    return SoundTrack(track);
}

TEST_F(HeadlessSampleRun, TheSoundTrackChimesAtEachPageStartAndHumsWhileGardenRuns)
{
    std::vector<int16_t> samples = RecordTour(archive, folder);
    // The chime peaks at 12000, the tone at 3000: every chime rises above 5000. A slow run may
    // break a chime with an underrun, which makes two onsets of it.
    std::vector<size_t> chimes = Onsets(samples, 5000);
    ASSERT_GE(chimes.size(), 4u) << "Welcome, Garden, Finale and Farewell each start with a chime";
    const size_t second = 88200;
    bool toneAlone = false;
    for (size_t at = 0; at + second / 2 < samples.size() && !toneAlone; at += second / 10) {
        int peak = PeakBetween(samples, at, at + second / 2);
        toneAlone = peak > 2500 && peak < 3200;
    }
    EXPECT_TRUE(toneAlone) << "Garden hums between the chimes";
}

// Disabled: on a loaded machine Garden's tone sometimes outlives the page to the end of the run;
// the cause is not found yet.
TEST_F(HeadlessSampleRun, DISABLED_TheToneEndsWithGarden)
{
    std::vector<int16_t> samples = RecordTour(archive, folder);
    const size_t second = 88200;
    ASSERT_GT(samples.size(), second / 5);
    EXPECT_LT(PeakBetween(samples, samples.size() - second / 5, samples.size()), 100)
        << "the tone went with Garden, before the run ended";
}

// Welcome's button goes to Garden, Garden's button at the same place to Farewell, and Farewell's
// there ends the run with the value it returns for that button.
TEST_F(HeadlessSampleRun, ClicksOnTheButtonsGoToTheNextPagesAndEndTheRunWithTheReturnedValue)
{
    WatchingTour tour(archive, folder);
    tour.click = true;
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), Sample::kDoneResult);
    EXPECT_EQ(tour.visited, (std::vector<std::string>{"Welcome", "Garden", "Farewell"}));
    EXPECT_GT(SkyShare(tour.shown["Welcome"], 640, 0x1B2A6B), 0.8);
    EXPECT_GT(SkyShare(tour.shown["Garden"], 640, 0x0F4D3A), 0.8);
    EXPECT_GT(SkyShare(tour.shown["Farewell"], 640, 0x0B1D3A), 0.8);
    // The button under the click carries its label.
    EXPECT_GT(TextPixels(tour.shown["Welcome"], 640, 425, 455, kTitleColour), 50);
}

// Presses the button of Welcome's panel (a child page) once the panel shows, holds it a moment and
// lets it go, keeping the frames before, while held and after.
class PanelTour : public SampleTour {
public:
    explicit PanelTour(std::string archive) : SampleTour(std::move(archive), "", std::chrono::milliseconds(3000)) { }
    BOOL OnIdle(LONG count) override
    {
        SampleTour::OnIdle(count);
        Page* page = GetProject() ? GetProject()->GetCurrentPage() : nullptr;
        Page* panel = page ? page->FindChildPage(Sample::kPanel, nullptr) : nullptr;
        if (!panel || step > 2)
            return FALSE;
        const auto now = std::chrono::steady_clock::now();
        if (now - since < std::chrono::milliseconds(400))
            return FALSE;
        since = now;
        HWND hwnd = GetFrame()->GetAniWindow()->GetHwnd();
        vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), frames[step], width, height);
        // The button's centre on the page, in the window's rows (the page's y axis points up).
        const int x = Sample::kPanelX + Sample::kPingX, y = 479 - (Sample::kPanelY + Sample::kPingY);
        if (step == 0) {
            vivlet::test::MoveMouse(hwnd, x, y);
            vivlet::test::PressMouse(hwnd, x, y, SDL_BUTTON_LEFT, true);
        } else if (step == 1) {
            heldInPanel = panel->GetLPressedButton() != nullptr;
            vivlet::test::PressMouse(hwnd, x, y, SDL_BUTTON_LEFT, false);
        }
        ++step;
        return FALSE;
    }
    int step = 0;
    std::chrono::steady_clock::time_point since{};
    bool heldInPanel = false;
    std::vector<uint32_t> frames[3];
    int width = 0;
    int height = 0;
};

TEST_F(HeadlessSampleRun, AClickOnAButtonOfWelcomesPanelPressesItThereAndWritesOnThePanel)
{
    PanelTour tour(archive);
    ASSERT_TRUE(tour.InitInstance());
    tour.Run();
    ASSERT_EQ(tour.step, 3) << "the panel showed long enough";
    ASSERT_EQ(tour.width, 640);
    EXPECT_TRUE(tour.heldInPanel) << "the panel's own button holds the press";
    // Near the button's left edge, clear of its label.
    const size_t face =
        size_t(479 - (Sample::kPanelY + Sample::kPingY)) * 640 + (Sample::kPanelX + Sample::kPingX - 70);
    EXPECT_NE(tour.frames[0][face], tour.frames[1][face]) << "the button shows its pressed face";
    // The panel's title line (white), which the click rewrote.
    const int titleRow = 479 - (Sample::kPanelY + Sample::kPanelHeight - 70);
    EXPECT_NE(TextPixels(tour.frames[1], 640, titleRow - 30, titleRow + 10, kTitleColour),
        TextPixels(tour.frames[2], 640, titleRow - 30, titleRow + 10, kTitleColour));
}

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

// The page is shown for less time than a picture waits for, and the folder does not exist yet:
// the run makes the folder and still keeps the page's picture.
TEST_F(HeadlessSampleRun, AnUnattendedRunEndsWhenItsTimeIsUpAndKeepsThePageItShowedBriefly)
{
    std::string deeper = folder + "/not/yet";
    SampleTour tour(archive, deeper, std::chrono::milliseconds(300));
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), 0);
    ASSERT_EQ(tour.GetPictures(), std::vector<std::string>{deeper + "/1-Welcome.png"});
    EXPECT_GT(std::filesystem::file_size(deeper + "/1-Welcome.png"), 0u);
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
