/*
 * Puts a WAV recording and the log of the same run on one time axis, frames of the track, and
 * checks the one against the other. The log's clock times become frames through the origin that
 * ReadTrackOrigin finds, so it has to be read before ReadRunLog is called. The two Expect
 * functions then walk the logged events and measure with Level how loud one frequency is near
 * them. Failures are reported through GoogleTest, so they belong inside a running test.
 */
#include "SoundTrackCheck.h"

#include "SamplePanel.h"
#include "SampleProject.h"
#include "SampleTour.h"

#include "win32/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace SoundTrackCheck {

long DayMillis()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // 01:02:03.004 gives (62 * 60 + 3) * 1000 + 4 = 3723004.
    return ((t.wHour * 60L + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

std::vector<int16_t> SoundTrack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    // Starts past 44 header bytes and steps by a stereo frame of 4 bytes, taking the first two,
    // low byte first. The low byte is made unsigned so that its sign does not spill over the high
    // one: F0 FF gives 240 - 256 = -16. A file that cannot be read gives an empty track.
    for (size_t at = 44; at + 1 < bytes.size(); at += 4)
        left.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | bytes[at + 1] << 8));
    return left;
}

// Goertzel, through a Hann window: without it a loud chime leaks into a low frequency's measure
// as much as a tenth of the tone there would give.
double Level(const std::vector<int16_t>& track, long from, long count, double hertz)
{
    // `from` must not be negative; frames past the track's end are left out, and their weights
    // with them.
    double k = 2 * std::cos(2 * M_PI * hertz / 44100), s1 = 0, s2 = 0, weights = 0;
    for (long i = 0; i < count && from + i < long(track.size()); ++i) {
        double weight = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(count));
        double s0 = weight * track[size_t(from + i)] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        weights += weight;
    }
    // A sine of amplitude A leaves a magnitude of about A * weights / 2, so doubling and dividing
    // by the weights gives A back. Rounding can push the power just below zero, which the square
    // root must not see.
    return weights > 0 ? 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / weights : 0;
}

long Onset(const std::vector<int16_t>& track, long from, long to, double hertz, double level)
{
    // The frame returned is the start of a window of 256 frames (5.8 ms), so the sound itself may
    // begin a little later. A window has to fit whole before `to` and the track's end.
    for (long at = std::max(from, 0L); at + 256 <= std::min(to, long(track.size())); at += 64)
        if (Level(track, at, 256, hertz) > level)
            return at;
    return -1;
}

std::vector<std::pair<std::string, long>> RunLog::Of(RunEvent::Kind kind) const
{
    std::vector<std::pair<std::string, long>> found;
    for (const RunEvent& e : events)
        if (e.kind == kind)
            found.emplace_back(e.name, e.frame);
    return found;
}

namespace {

// Every stamped line of the home's logs, with its time (milliseconds since midnight).
std::vector<std::pair<long, std::string>> LogLines(const std::string& home)
{
    std::vector<std::pair<long, std::string>> lines;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(home + "/logs", error)) {
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) {
            int h, m, sec, ms;
            if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &sec, &ms) == 4)
                lines.emplace_back(((h * 60L + m) * 60 + sec) * 1000 + ms, line);
        }
    }
    // Stable, so that lines stamped with the same millisecond keep the order they were read in;
    // the search for a tone's stop after its page's close relies on that order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return lines;
}

} // namespace

RunLog ReadRunLog(const std::string& home, double originMs)
{
    RunLog log;
    // The word after the marker, up to a blank or carriage return; empty when the line lacks the
    // marker.
    auto named = [](const std::string& line, const char* what) {
        size_t at = line.find(what);
        if (at == std::string::npos)
            return std::string();
        std::string rest = line.substr(at + std::strlen(what));
        return rest.substr(0, rest.find_first_of(" \r"));
    };
    for (const auto& [ms, line] : LogLines(home)) {
        // A line stamped 1000 ms after the origin lands on frame 44100; one from before the track
        // began gets a negative frame.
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

bool ReadTrackOrigin(const std::string& home, double& originMs)
{
    // The format's fixed text before its first '%' finds the place in the line, and sscanf reads
    // the number from there.
    const std::string lead(kTrackOriginLine, std::strchr(kTrackOriginLine, '%'));
    for (const auto& [ms, line] : LogLines(home)) {
        size_t at = line.find(lead);
        long origin = 0;
        if (at != std::string::npos && std::sscanf(line.c_str() + at, kTrackOriginLine, &origin) == 1) {
            originMs = double(origin);
            return true;
        }
    }
    return false;
}

void ExpectChimesAtPageStarts(const RecordedRun& run, const std::vector<std::string>& pages)
{
    std::vector<std::string> started;
    for (const auto& [page, frame] : run.log.Of(RunEvent::kStart)) {
        if (page == Sample::kPanel)
            continue;
        started.push_back(page);
        // The search reaches further than the 3 blocks (139 ms) allowed, so a chime somewhat early
        // or late is reported with its frame.
        long onset = Onset(run.track, frame - 4 * kBlock, frame + 8 * kBlock, kChimeHz, 4000);
        EXPECT_GE(onset, frame - 3 * kBlock) << page << " chimes as it starts";
        EXPECT_LE(onset, frame + 3 * kBlock) << page << " chimes as it starts";
    }
    EXPECT_EQ(started, pages) << "the log names each page start";
}

void ExpectToneWhileGardenLasts(const RecordedRun& run, double toneLevel)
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
    // The loop below pairs the three lists by index, so unequal counts must end the check here.
    ASSERT_FALSE(starts.empty());
    ASSERT_EQ(starts.size(), closes.size()) << "every Garden closed";
    ASSERT_EQ(stops.size(), closes.size()) << "each close of Garden stopped its tone at once";
    for (size_t i = 0; i < starts.size(); ++i) {
        // A slow machine may let the output run dry for a moment: that is silence, not the tone.
        int blocks = 0, sounding = 0;
        // Leaves out the first 8 blocks and the last stretch before the close, where the tone may
        // be starting or ending.
        for (long at = starts[i] + 8 * kBlock; at + 2 * kBlock < closes[i]; at += kBlock, ++blocks) {
            double level = Level(run.track, at, kBlock, kToneHz);
            // At a tone level of 3000, a block above 2400 counts as sounding, and one of 3600 or
            // more fails at once.
            sounding += level > toneLevel * 0.8;
            ASSERT_LT(level, toneLevel * 1.2) << "the tone at the volume the settings give its group, at frame " << at;
        }
        EXPECT_GT(blocks, 10);
        EXPECT_GE(sounding, blocks * 9 / 10) << "the tone sounds while Garden lasts";
        long until = i + 1 < starts.size() ? starts[i + 1] : long(run.track.size());
        // Steps of a quarter block make the windows overlap, so a remnant at the faint edge of one
        // window falls nearer the middle of another.
        for (long at = stops[i] + 3 * kBlock; at + kBlock <= std::min(until, long(run.track.size())); at += kBlock / 4)
            ASSERT_LT(Level(run.track, at, kBlock, kToneHz), 150) << "the tone went with Garden, at frame " << at;
    }
}

} // namespace SoundTrackCheck
