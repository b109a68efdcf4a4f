// The sample project run by the main program's application on the headless display: the first
// page comes up in the frame window, and closing the window ends the run with 0.
#include "SampleMarks.h"
#include "SampleRunFixture.h"
#include "SoundTrackCheck.h"

#include "DisplayInput.h"
#include "SamplePanel.h"
#include "SamplePictures.h"
#include "SampleScripts.h"

#include "ElementCommandRecords.h"
#include "PageElementRecords.h"
#include "PageRecords.h"
#include "ProjectRecords.h"
#include "ScriptRecords.h"

#include "commonobject/CommonObjectBase.h"
#include "imaging/PDibPicture.h"
#include "imaging/PicRotate.h"
#include "imaging/PicScale.h"
#include "runtime/AniWindow.h"

#include "core/QXRegistry.h"

#include "TraceLogStd.h"

#include "backends/null/AudioNull.h"
#include "win32/MessageBox.h"
#include "win32/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

namespace {

using namespace SoundTrackCheck;

class HeadlessSampleRun : public SampleRunFixture {};

// An unattended run without pictures that hands the page current at each idle to a watcher.
class WatchedTour : public SampleTour {
public:
    WatchedTour(std::string archive, std::chrono::milliseconds limit, std::function<void(Page*)> watch)
        : SampleTour(std::move(archive), "", limit)
        , m_watch(std::move(watch))
    {
    }
    BOOL OnIdle(LONG count) override
    {
        BOOL more = SampleTour::OnIdle(count);
        m_watch(GetProject() ? GetProject()->GetCurrentPage() : nullptr);
        return more;
    }

private:
    std::function<void(Page*)> m_watch;
};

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

// Pixels near a colour in rows [from, to), columns [left, right) (all when not given): the glyphs
// of a sprite text in that colour. Texts stand in front of the sprites, so nothing moving hides
// them.
int TextPixels(const std::vector<uint32_t>& pixels, int width, int from, int to, uint32_t rgb, int left = 0,
    int right = -1)
{
    int hits = 0;
    for (size_t i = size_t(from) * width; i < size_t(to) * width && i < pixels.size(); ++i) {
        int column = int(i % size_t(width));
        if (column < left || (right >= 0 && column >= right))
            continue;
        bool near = true;
        for (int shift : {0, 8, 16})
            near = near && std::abs(int((pixels[i] >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 6;
        hits += near;
    }
    return hits;
}
constexpr uint32_t kTitleColour = 0xFFFFFF, kCaptionColour = 0xFFE9A8;

constexpr int kLeft = 110, kRight = 530;

// The photograph scaled to half its size with quality and turned by 30 degrees: what the main
// program's chain makes of it.
std::unique_ptr<PDibPicture> FilteredPhotograph()
{
    ImageFiles::Pixels pixels = Sample::Photograph(Sample::kPhotographWidth, Sample::kPhotographHeight);
    PDibPicture photo(24, pixels.width, pixels.height, 1, 1);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            std::memcpy(photo.GetDataRow(y, x), pixels.At(x, pixels.height - 1 - y), 3);
            *photo.GetMaskRow(y, x) = 0;
        }
    PDibPicture* scaled = nullptr;
    PicScale().Scale(&photo, &scaled, Sample::kPhotographWidth / 2, (Sample::kPhotographHeight + 1) / 2);
    std::unique_ptr<PDibPicture> keepScaled(scaled);
    PDibPicture* turned = nullptr;
    if (!scaled || PicRotate().Rotate(scaled, &turned, 30.0) != 0)
        return nullptr;
    return std::unique_ptr<PDibPicture>(turned);
}

// Share of the opaque pixels of the filtered photograph that the frame shows in their colours,
// centred on the photograph's place (the page's y axis points up).
double PhotographShare(PDibPicture& expected, const std::vector<uint32_t>& frame, int width, int height)
{
    int left = Sample::kPhotographX - expected.GetXSize() / 2;
    int bottom = Sample::kPhotographY - expected.GetYSize() / 2;
    int opaque = 0, same = 0;
    for (int y = 0; y < expected.GetYSize(); ++y)
        for (int x = 0; x < expected.GetXSize(); ++x) {
            if (*expected.GetMaskRow(y, x) != 0)
                continue;
            int column = left + x, row = height - 1 - (bottom + y);
            if (column < 0 || column >= width || row < 0 || row >= height || frame.size() < size_t(width) * height)
                continue;
            ++opaque;
            const uint8_t* bgr = expected.GetDataRow(y, x);
            uint32_t shown = frame[size_t(row) * width + column];
            same += std::abs(int(shown & 0xFF) - bgr[0]) <= 2 && std::abs(int((shown >> 8) & 0xFF) - bgr[1]) <= 2
                && std::abs(int((shown >> 16) & 0xFF) - bgr[2]) <= 2;
        }
    return opaque > 1000 ? double(same) / opaque : 0;
}

// Keeps what each page shows at the moment its picture is taken.
class WatchingTour : public SampleTour {
public:
    // The sample ends by itself in about 18 seconds; the limit only ends a run that hangs, past any
    // load's pace.
    WatchingTour(std::string archive, std::string folder)
        : SampleTour(std::move(archive), std::move(folder), std::chrono::seconds(150))
    {
    }
    BOOL OnIdle(LONG count) override
    {
        SampleTour::OnIdle(count);
        if (!GetProject() || !GetProject()->GetCurrentPage())
            return FALSE;
        if (m_photograph && m_watch.calculated.load() > 0 && photographShare < 0.98
            && std::strcmp(GetProject()->GetCurrentPage()->GetPageName(), "Farewell") == 0) {
            HWND hwnd = GetFrame()->GetAniWindow()->GetHwnd();
            int w = 0, h = 0;
            if (vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), photographed, w, h))
                photographShare = std::max(photographShare, PhotographShare(*m_photograph, photographed, w, h));
        }
        if (GetPictures().size() == m_seen)
            return FALSE;
        m_seen = GetPictures().size();
        // The picture's own page and frame: a page that went before its picture was due keeps
        // its last frame, and the next page is already showing.
        const std::string& page = GetLastPicturePage();
        visited.push_back(page);
        shown[page] = GetLastPictureFrame();
        width = GetLastPictureWidth();
        height = GetLastPictureHeight();
        inOrder.push_back(shown[page]);
        HWND hwnd = GetFrame()->GetAniWindow()->GetHwnd();
        if (!presses.empty()) {
            // The page's y axis points up: the buttons sit 40 pixels above the bottom edge.
            int x = presses.front();
            presses.erase(presses.begin());
            vivlet::test::MoveMouse(hwnd, x, 440);
            pressedAt.push_back(DayMillis());
            vivlet::test::PressMouse(hwnd, x, 440, SDL_BUTTON_LEFT, true);
            vivlet::test::PressMouse(hwnd, x, 440, SDL_BUTTON_LEFT, false);
        }
        return FALSE;
    }
    // Once a page's picture is taken, presses the button at the next of these places across the
    // bottom, and notes when.
    std::vector<int> presses;
    std::vector<long> pressedAt;
    std::vector<std::string> visited;
    // What each page showed, the last time it was shown, and every picture in the order taken.
    std::map<std::string, std::vector<uint32_t>> shown;
    std::vector<std::vector<uint32_t>> inOrder;
    int width = 0;
    int height = 0;
    // Once the photograph was calculated, the frames of the last page, until one shows it: the
    // best share of its pixels seen.
    std::vector<uint32_t> photographed;
    double photographShare = 0;

private:
    size_t m_seen = 0;
    PhotographWatch m_watch;
    std::unique_ptr<PDibPicture> m_photograph = FilteredPhotograph();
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
    // Once the filter worker has calculated it, the last page shows the photograph through the
    // main program's chain, at its place.
    EXPECT_GT(tour.photographShare, 0.98);
    // Welcome's bubble shows its two lines of white text, one in each half of the bubble (its face
    // alone has no white).
    const int bubbleTop = 479 - (Sample::kBubbleY + Sample::kBubbleHeight / 2);
    const int bubbleLeft = Sample::kBubbleX - Sample::kBubbleWidth / 2;
    for (int half : {0, 1})
        EXPECT_GT(TextPixels(tour.shown["Welcome"], 640, bubbleTop + half * Sample::kBubbleHeight / 2,
                      bubbleTop + (half + 1) * Sample::kBubbleHeight / 2, kTitleColour, bubbleLeft,
                      bubbleLeft + Sample::kBubbleWidth),
            100)
            << "line " << half + 1 << " of the bubble";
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
    // Finale's note, written in RTF by its script: its own colour, the gold word and the link.
    const int noteTop = 480 - 1 - Sample::kNoteY;
    const std::vector<uint32_t>& finale = tour.shown["Finale"];
    EXPECT_GT(TextPixels(finale, 640, noteTop, noteTop + 100, Sample::kNoteColour), 300);
    EXPECT_GT(TextPixels(finale, 640, noteTop, noteTop + 100, Sample::kNoteGold), 60);
    EXPECT_GT(TextPixels(finale, 640, noteTop, noteTop + 100, Sample::kNoteLink), 20);
    EXPECT_EQ(TextPixels(tour.shown["Garden"], 640, noteTop, noteTop + 100, Sample::kNoteGold), 0);
}

// Garden's tone here plays in a group the settings turn down to half.
constexpr double kToneLevel = kFullToneLevel / 2;

// A run of the sample through the main program's application with the WAV sound device, the
// collection in a sound folder of its own that the settings name, and Garden's tone group at half
// volume in the settings.
RecordedRun RecordRun(const std::string& archive, const std::string& folder, std::vector<int> presses, int result)
{
    std::string home = std::getenv("VIVLET_HOME");
    std::string sounds = home + "/sounds";
    std::filesystem::create_directories(sounds);
    std::filesystem::rename(home + "/" + Sample::kSoundCollection, sounds + "/" + Sample::kSoundCollection);
    QXRegistry settings("VURuzided", nullptr);
    settings.SetString("Locations", "Sound", sounds.c_str());
    settings.SetInt("Sound", "Sound2", 64);
    vivlet::AudioWav device(home + "/track.wav");
    vivlet::UseAudioBackend(&device);
    WatchingTour tour(archive, folder);
    tour.presses = std::move(presses);
    EXPECT_TRUE(tour.InitInstance());
    // The log has started: from now on it keeps the lines of pages starting and closing.
    TraceLog::SetLogLevel(10);
    EXPECT_EQ(tour.Run(), result);
    vivlet::UseAudioBackend(nullptr);
    TraceLog::SetLogLevel(5);
    // The device placed each block at its time on the steady clock since its first sample; the
    // log and the presses went by the local time. One reading of both clocks maps the one onto the
    // other.
    EXPECT_NE(device.Origin().time_since_epoch().count(), 0) << "the output played";
    auto since = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - device.Origin());
    double originMs = double(DayMillis()) - since.count();
    RecordedRun run{SoundTrack(home + "/track.wav"), ReadRunLog(home, originMs), {}};
    for (long ms : tour.pressedAt)
        run.pressedAt.push_back(std::lround((double(ms) - originMs) * kFramesPerMs));
    return run;
}

TEST_F(HeadlessSampleRun, TheSoundTrackChimesAtEachPageStartAndHumsWhileGardenRuns)
{
    RecordedRun run = RecordRun(archive, folder, {}, Sample::kLeftAloneResult);
    ASSERT_GT(run.track.size(), 10 * 44100u) << "the track covers the run";
    ExpectChimesAtPageStarts(run, {"Welcome", "Garden", "Finale", "Farewell"});
    ExpectToneWhileGardenLasts(run, kToneLevel);
}

// Garden left by its Back button: the tone is gone while Welcome shows again, and every press
// clicks.
TEST_F(HeadlessSampleRun, TheToneEndsWithGardenAndEveryPressClicks)
{
    RecordedRun run = RecordRun(archive, folder, {kRight, kLeft, kRight, kRight}, Sample::kLeftAloneResult);
    ExpectChimesAtPageStarts(run, {"Welcome", "Garden", "Welcome", "Garden", "Farewell"});
    ExpectToneWhileGardenLasts(run, kToneLevel);
    ASSERT_EQ(run.pressedAt.size(), 4u);
    // Each press clicks, then goes to another page: its click starts between the press and 3
    // blocks after that page's start.
    std::vector<std::pair<std::string, long>> starts = run.log.Of(RunEvent::kStart);
    for (long press : run.pressedAt) {
        auto next = std::find_if(starts.begin(), starts.end(), [&](const auto& start) { return start.second >= press; });
        ASSERT_NE(next, starts.end()) << "the press at frame " << press << " went to a page";
        long onset = Onset(run.track, press - kBlock, next->second + 6 * kBlock, kClickHz, 3000);
        EXPECT_GE(onset, press - kBlock) << "a click at the press at frame " << press;
        EXPECT_LE(onset, next->second + 3 * kBlock) << "a click at the press at frame " << press;
    }
}

// Welcome's button goes to Garden, Garden's button at the same place to Farewell, and Farewell's
// there ends the run with the value it returns for that button.
TEST_F(HeadlessSampleRun, ClicksOnTheButtonsGoToTheNextPagesAndEndTheRunWithTheReturnedValue)
{
    WatchingTour tour(archive, folder);
    tour.presses = {kRight, kRight, kRight};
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
// lets it go, keeping the frames before, while held and after; then closes the frame. Its limit
// only ends a run whose panel never showed long enough.
class PanelTour : public SampleTour {
public:
    explicit PanelTour(std::string archive) : SampleTour(std::move(archive), "", std::chrono::seconds(30)) { }
    BOOL OnIdle(LONG count) override
    {
        SampleTour::OnIdle(count);
        if (step > 2) {
            if (GetFrame())
                DestroyWindow(GetFrame()->GetHwnd());
            return FALSE;
        }
        Page* page = GetProject() ? GetProject()->GetCurrentPage() : nullptr;
        Page* panel = page ? page->FindChildPage(Sample::kPanel, nullptr) : nullptr;
        if (!panel)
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

// A picture of the same name that someone put in the folder is kept as it is, not written over.
TEST_F(HeadlessSampleRun, APictureAlreadyInTheFolderIsKeptAndNotWrittenOver)
{
    std::ofstream(folder + "/1-Welcome.png") << "mine";
    SampleTour tour(archive, folder, std::chrono::milliseconds(300));
    ASSERT_TRUE(tour.InitInstance());
    testing::internal::CaptureStderr();
    EXPECT_EQ(tour.Run(), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(tour.GetPictures().empty());
    std::ifstream in(folder + "/1-Welcome.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
    EXPECT_NE(said.find("1-Welcome.png is not written"), std::string::npos) << said;
}

// The sample written with its panel's super page set to Welcome, whose start opens the panel: the
// panel's start would open a panel inside the panel, and so on without end. The panel opened
// inside its own start is refused, and the run goes on to its time limit.
TEST_F(HeadlessSampleRun, APanelWhoseSuperPageOpensItRunsUntilItsTimeIsUp)
{
    std::vector<ArchiveWriter::Mark> marks;
    const std::string home = std::getenv("VIVLET_HOME");
    ASSERT_TRUE(Sample::WriteSampleProject(home, marks));
    std::string bytes;
    {
        std::ifstream in(archive, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Welcome is the first page description, the panel the second. The panel's super page is the
    // null reference followed by those of its empty edit and radio lists and its key set 255.
    std::vector<const ArchiveWriter::Mark*> pages;
    for (const ArchiveWriter::Mark& mark : marks)
        if (mark.className == "DynaPage")
            pages.push_back(&mark);
    ASSERT_GE(pages.size(), 3u);
    size_t superPage = 0;
    for (const ArchiveWriter::Mark& mark : marks)
        if (mark.className.empty() && mark.offset > pages[1]->offset && mark.offset < pages[2]->offset
            && mark.offset + 7 <= bytes.size() && bytes.compare(mark.offset, 6, std::string(6, '\0')) == 0
            && bytes[mark.offset + 6] == '\xFF') {
            superPage = mark.offset;
            break;
        }
    ASSERT_NE(superPage, 0u);
    bytes[superPage] = static_cast<char>(pages[0]->index & 0xFF);
    bytes[superPage + 1] = static_cast<char>(pages[0]->index >> 8);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    SampleTour tour(archive, folder, std::chrono::milliseconds(1500));
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), 0);
}

// The project under a folder whose name is accented ("Projekt-é") or outside the code page
// ("Проект"), named by its absolute path or, as the launcher names it, by "Data\\QXGal.car" beside
// the program from another working folder: it loads, its first page shows, and its sounds, found
// beside it, play. Each run ends by its time limit a few seconds in.
TEST_F(HeadlessSampleRun, AProjectUnderAnAccentedFolderLoadsAndSounds)
{
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string elsewhere = home + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::filesystem::path before = std::filesystem::current_path();
    const char* programDir = std::getenv("VIVLET_PROGRAM_DIR");
    const std::string programBefore = programDir ? programDir : "";
    for (const char* name : {"Projekt-\xC3\xA9", "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82"}) {
        for (bool launcherArchive : {false, true}) {
            SCOPED_TRACE(std::string(name) + (launcherArchive ? ", the launcher's archive" : ", by its path"));
            const std::string project = home + "/" + name + (launcherArchive ? "/app" : "/project");
            const std::string data = launcherArchive ? project + "/Data" : project;
            std::filesystem::create_directories(data);
            ASSERT_TRUE(Sample::WriteSampleProject(data));
            std::string archive = data + "/" + Sample::kArchiveName;
            if (launcherArchive) {
                std::filesystem::rename(archive, data + "/QXGal.car");
                setenv("VIVLET_PROGRAM_DIR", project.c_str(), 1);
                std::filesystem::current_path(elsewhere);
                archive = HostApp::ResolveArchive("Data\\QXGal.car");
            }
            const std::string pictures = project + "/pictures", track = project + "/track.wav";
            vivlet::AudioWav device(track);
            vivlet::UseAudioBackend(&device);
            SampleTour tour(archive, pictures, std::chrono::seconds(3));
            ASSERT_TRUE(tour.InitInstance());
            EXPECT_EQ(tour.Run(), 0) << "-1: the project could not be loaded";
            vivlet::UseAudioBackend(nullptr);
            std::filesystem::current_path(before);
            if (programBefore.empty())
                unsetenv("VIVLET_PROGRAM_DIR");
            else
                setenv("VIVLET_PROGRAM_DIR", programBefore.c_str(), 1);
            EXPECT_EQ(tour.GetPictures(), std::vector<std::string>{pictures + "/1-Welcome.png"});
            std::vector<int16_t> sound = SoundTrack(track);
            EXPECT_GE(Onset(sound, 0, static_cast<long>(sound.size()), kChimeHz, 3000), 0)
                << "Welcome's chime, from the collection beside the project";
        }
    }
}

// The sample changed so that Farewell's script, after its wait, goes to Farewell again instead of
// returning its value: a page that starts again. Each new Farewell is made while the one before
// still lives and shows its own photograph under the name the one before gave its own; the one
// before deletes its photograph as it goes, which no sprite of the new page shows. The run goes
// from Farewell to Farewell, every four seconds, until its time is up.
TEST_F(HeadlessSampleRun, AFarewellThatGoesToItselfStartsAgainUntilTheTimeIsUp)
{
    Sample::ScriptCommands script(archive);
    // Farewell is the last page, and its wait the last of the waits, followed by the call that
    // returns the value; the last goto before it is Garden's Next, which goes to Farewell.
    constexpr size_t none = static_cast<size_t>(-1);
    size_t wait = none, go = none;
    for (size_t i = 0; i < script.Commands().size(); ++i)
        if (script.ClassOf(i) == "DynaWait")
            wait = i;
    ASSERT_NE(wait, none);
    for (size_t i = 0; i < wait; ++i)
        if (script.ClassOf(i) == "DynaGoto")
            go = i;
    ASSERT_NE(go, none);
    ASSERT_EQ(script.ClassOf(wait + 1), "DynaCall");
    const std::vector<uint8_t> changed = script.Copied(wait + 1, go);
    ASSERT_FALSE(changed.empty());
    ASSERT_TRUE(Sample::SaveArchive(archive, changed));

    // Counts the Farewell pages it finds current as it idles.
    int farewells = 0;
    Page* last = nullptr;
    WatchedTour tour(archive, std::chrono::seconds(30), [&](Page* page) {
        if (page && page != last && std::strcmp(page->GetPageName(), "Farewell") == 0)
            ++farewells;
        last = page;
    });
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), 0);
    EXPECT_GE(farewells, 2) << "Farewell started again";
}

// A project of two pages on the sample's page library and files: its first page, of the class of
// the sample's last page, adds the sample's photograph to the project, to be deleted with the page,
// and its script goes at once to a page whose script shows the photograph by its name. The first
// page ends while the second shows its photograph; the photograph stays with the second page,
// which draws it until the run's time is up.
std::vector<uint8_t> PhotographViewerArchive()
{
    ProjectSpec spec;
    spec.name = "Viewer";
    spec.firstPage = "Photographer";
    spec.libraryNames = {"SamplePages.dll"};
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec photographer;
        photographer.name = "Photographer";
        photographer.className = "SampleFarewellPage";
        photographer.project = project;
        photographer.colorMode = 2;
        photographer.initSeq = [](ArchiveWriter& aw) {
            WriteDynaSeq(aw, [&] { WriteDynaJump(aw, "DynaGoto", "Viewer"); });
        };
        WriteDynaPage(w, photographer);
        DynaPageSpec viewer;
        viewer.name = "Viewer";
        viewer.project = project;
        viewer.colorMode = 2;
        viewer.objects = [](ArchiveWriter& aw) {
            DynaObjectSpec photo;
            photo.name = "Photo";
            photo.seqName = Sample::kPhotographName;
            photo.x = Sample::kPhotographX;
            photo.y = Sample::kPhotographY;
            photo.zOrder = Sample::kPhotographZ;
            WriteDynaObject(aw, photo);
        };
        viewer.initSeq = [](ArchiveWriter& aw) {
            WriteDynaSeq(aw, [&] { WriteSourceNameCommand(aw, "DynaObjectCom", "Photo", 3, 2); });
        };
        WriteDynaPage(w, viewer);
    };
    return WriteProjectArchive(spec);
}

TEST_F(HeadlessSampleRun, APageShowingThePhotographOfThePageBeforeItDrawsItUntilTheTimeIsUp)
{
    ASSERT_TRUE(Sample::SaveArchive(archive, PhotographViewerArchive()));
    // Counts the idles that find the viewer current, its photograph under its name.
    int viewing = 0;
    WatchedTour tour(archive, std::chrono::milliseconds(1500), [&](Page* page) {
        if (page && std::strcmp(page->GetPageName(), "Viewer") == 0
            && page->GetProject()->Pic(Sample::kPhotographName, page->GetScreen(), 0))
            ++viewing;
    });
    ASSERT_TRUE(tour.InitInstance());
    EXPECT_EQ(tour.Run(), 0);
    EXPECT_GT(viewing, 0) << "the viewer showed the photograph";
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
