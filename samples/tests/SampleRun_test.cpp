// The sample project run by the main program's application on the headless display: the first
// page comes up in the frame window, and closing the window ends the run with 0.
#include "SampleRunFixture.h"

#include "DisplayInput.h"
#include "SamplePanel.h"
#include "SamplePictures.h"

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
#include <iterator>
#include <map>
#include <memory>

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

// Milliseconds since midnight, local time, as the log stamps its lines.
long DayMillis()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return ((t.wHour * 60L + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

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

// Counts the photograph's calculated events, which the filter worker sends.
class PhotographWatch : public CommonObjectBase {
public:
    PhotographWatch() { Request(Sample::kPhotographName); }
    bool HandleEvent(COEvent* e) override
    {
        if (e->code != Sample::kPhotographCalculated)
            return CommonObjectBase::HandleEvent(e);
        ++calculated;
        return true;
    }
    std::atomic<int> calculated{0};
};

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

// The sound track of a run, written by the WAV sound device: the left channel of the 16-bit
// stereo output, from the output's first block on, each sample at its time.
std::vector<int16_t> SoundTrack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t at = 44; at + 1 < bytes.size(); at += 4)
        left.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | bytes[at + 1] << 8));
    return left;
}

constexpr double kFramesPerMs = 44.1;
// A block of the mixer: 8192 bytes of 16-bit stereo.
constexpr long kBlock = 2048;

// The amplitude of one frequency over frames [from, from + count) (Goertzel, through a Hann
// window: without it a loud chime leaks into a low frequency's measure as much as a tenth of the
// tone there would give).
double Level(const std::vector<int16_t>& track, long from, long count, double hertz)
{
    double k = 2 * std::cos(2 * M_PI * hertz / 44100), s1 = 0, s2 = 0, weights = 0;
    for (long i = 0; i < count && from + i < long(track.size()); ++i) {
        double weight = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(count));
        double s0 = weight * track[size_t(from + i)] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        weights += weight;
    }
    return weights > 0 ? 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / weights : 0;
}

// The first frame in [from, to) where the frequency sounds above the level, in steps of 64
// frames; -1 when it never does.
long Onset(const std::vector<int16_t>& track, long from, long to, double hertz, double level)
{
    for (long at = std::max(from, 0L); at + 256 <= std::min(to, long(track.size())); at += 64)
        if (Level(track, at, 256, hertz) > level)
            return at;
    return -1;
}

// What the run's log says, in frames of the track: each page's start and close, and each sound
// stopped at once, in the log's order.
struct RunEvent {
    enum Kind { kStart, kClose, kStop } kind;
    std::string name;
    long frame;
};
struct RunLog {
    std::vector<RunEvent> events;
    std::vector<std::pair<std::string, long>> Of(RunEvent::Kind kind) const
    {
        std::vector<std::pair<std::string, long>> found;
        for (const RunEvent& e : events)
            if (e.kind == kind)
                found.emplace_back(e.name, e.frame);
        return found;
    }
};

// The log stamps its lines with the local time, in milliseconds since midnight; `originMs` is
// the track's first frame on that clock.
RunLog ReadRunLog(const std::string& home, double originMs)
{
    std::vector<std::pair<long, std::string>> lines;
    for (const auto& file : std::filesystem::directory_iterator(home + "/logs")) {
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) {
            int h, m, sec, ms;
            if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &sec, &ms) == 4)
                lines.emplace_back(((h * 60L + m) * 60 + sec) * 1000 + ms, line);
        }
    }
    RunLog log;
    auto named = [](const std::string& line, const char* what) {
        size_t at = line.find(what);
        if (at == std::string::npos)
            return std::string();
        std::string rest = line.substr(at + std::strlen(what));
        return rest.substr(0, rest.find_first_of(" \r"));
    };
    for (const auto& [ms, line] : lines) {
        long frame = std::lround((double(ms) - originMs) * kFramesPerMs);
        if (std::string page = named(line, "Starting Page "); !page.empty())
            log.events.push_back({RunEvent::kStart, page, frame});
        if (std::string page = named(line, "Closing Page "); !page.empty())
            log.events.push_back({RunEvent::kClose, page, frame});
        if (std::string sound = named(line, "Sound: "); line.find(" stopped at once") != std::string::npos)
            log.events.push_back({RunEvent::kStop, sound, frame});
    }
    return log;
}

// The pages' sounds, as the sample makes them: a chime of 880 Hz at 12000, Garden's tone of 220
// Hz at 3000, here in a group the settings turn down to half, and a click of 1760 Hz at 9000.
constexpr double kChimeHz = 880, kToneHz = 220, kClickHz = 1760;
constexpr double kToneLevel = 1500;

// A run of the sample through the main program's application with the WAV sound device, the
// collection in a sound folder of its own that the settings name, and Garden's tone group at half
// volume in the settings.
struct RecordedRun {
    std::vector<int16_t> track;
    RunLog log;
    std::vector<long> pressedAt; // frames
};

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

// Every page start has its chime, beginning within 3 blocks of it; the panel Welcome opens is a
// child page of Welcome's and starts without one.
void ExpectChimesAtPageStarts(const RecordedRun& run, const std::vector<std::string>& pages)
{
    std::vector<std::string> started;
    for (const auto& [page, frame] : run.log.Of(RunEvent::kStart)) {
        if (page == Sample::kPanel)
            continue;
        started.push_back(page);
        long onset = Onset(run.track, frame - 4 * kBlock, frame + 8 * kBlock, kChimeHz, 4000);
        EXPECT_GE(onset, frame - 3 * kBlock) << page << " chimes as it starts";
        EXPECT_LE(onset, frame + 3 * kBlock) << page << " chimes as it starts";
    }
    EXPECT_EQ(started, pages) << "the log names each page start";
}

// Garden's tone sounds from its start to its close, at the volume of its group; closing Garden
// stops it at once, and it is gone 3 blocks after that stop (the mixer may leave it in the two
// blocks after the one playing), up to Garden's next start.
void ExpectToneWhileGardenLasts(const RecordedRun& run)
{
    std::vector<long> starts, closes, stops;
    const std::vector<RunEvent>& events = run.log.events;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].name != "Garden")
            continue;
        if (events[i].kind == RunEvent::kStart)
            starts.push_back(events[i].frame);
        if (events[i].kind != RunEvent::kClose)
            continue;
        closes.push_back(events[i].frame);
        // The tone's stop belongs to Garden's close: it comes before any page starts again.
        for (size_t j = i + 1; j < events.size() && events[j].kind != RunEvent::kStart; ++j)
            if (events[j].kind == RunEvent::kStop && events[j].name == Sample::kTone) {
                stops.push_back(events[j].frame);
                break;
            }
    }
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(starts.size(), closes.size()) << "every Garden closed";
    ASSERT_EQ(stops.size(), closes.size()) << "each close of Garden stopped its tone at once";
    for (size_t i = 0; i < starts.size(); ++i) {
        // A slow machine may let the output run dry for a moment: that is silence, not the tone.
        int blocks = 0, sounding = 0;
        for (long at = starts[i] + 8 * kBlock; at + 2 * kBlock < closes[i]; at += kBlock, ++blocks) {
            double level = Level(run.track, at, kBlock, kToneHz);
            sounding += level > kToneLevel * 0.8;
            ASSERT_LT(level, kToneLevel * 1.2) << "the tone at the volume the settings give its group, at frame " << at;
        }
        EXPECT_GT(blocks, 10);
        EXPECT_GE(sounding, blocks * 9 / 10) << "the tone sounds while Garden lasts";
        long until = i + 1 < starts.size() ? starts[i + 1] : long(run.track.size());
        for (long at = stops[i] + 3 * kBlock; at + kBlock <= std::min(until, long(run.track.size())); at += kBlock / 4)
            ASSERT_LT(Level(run.track, at, kBlock, kToneHz), 150) << "the tone went with Garden, at frame " << at;
    }
}

TEST_F(HeadlessSampleRun, TheSoundTrackChimesAtEachPageStartAndHumsWhileGardenRuns)
{
    RecordedRun run = RecordRun(archive, folder, {}, Sample::kLeftAloneResult);
    ASSERT_GT(run.track.size(), 10 * 44100u) << "the track covers the run";
    ExpectChimesAtPageStarts(run, {"Welcome", "Garden", "Finale", "Farewell"});
    ExpectToneWhileGardenLasts(run);
}

// Garden left by its Back button: the tone is gone while Welcome shows again, and every press
// clicks.
TEST_F(HeadlessSampleRun, TheToneEndsWithGardenAndEveryPressClicks)
{
    RecordedRun run = RecordRun(archive, folder, {kRight, kLeft, kRight, kRight}, Sample::kLeftAloneResult);
    ExpectChimesAtPageStarts(run, {"Welcome", "Garden", "Welcome", "Garden", "Farewell"});
    ExpectToneWhileGardenLasts(run);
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
