// Checks of a sound track that a run of the sample wrote through the WAV sound device, against
// what the run's log says of it: a chime as each page starts, Garden's tone while Garden runs.
// The sample's tests use them on their recorded runs; the program sample_track_check on the track
// of an unattended run (tools/check-sample-sound).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SoundTrackCheck {

constexpr double kFramesPerMs = 44.1;
// A block of the mixer: 8192 bytes of 16-bit stereo.
constexpr long kBlock = 2048;

// The pages' sounds, as the sample makes them: a chime of 880 Hz at 12000, Garden's tone of 220
// Hz at 3000 (at the full volume of its group), and a click of 1760 Hz at 9000.
constexpr double kChimeHz = 880, kToneHz = 220, kClickHz = 1760;
constexpr double kFullToneLevel = 3000;

// Milliseconds since midnight, local time, as the log stamps its lines.
long DayMillis();

// The sound track of a run, written by the WAV sound device: the left channel of the 16-bit
// stereo output, from the output's first block on, each sample at its time.
std::vector<int16_t> SoundTrack(const std::string& path);

// The amplitude of one frequency over frames [from, from + count).
double Level(const std::vector<int16_t>& track, long from, long count, double hertz);

// The first frame in [from, to) where the frequency sounds above the level, in steps of 64
// frames; -1 when it never does.
long Onset(const std::vector<int16_t>& track, long from, long to, double hertz, double level);

// What the run's log says, in frames of the track: each page's start and close, and each sound
// stopped at once, in the log's order.
struct RunEvent {
    enum Kind { kStart, kClose, kStop } kind;
    std::string name;
    long frame;
};
struct RunLog {
    std::vector<RunEvent> events;
    std::vector<std::pair<std::string, long>> Of(RunEvent::Kind kind) const;
};

// The logs of the home's log folder, read against the track's first frame, `originMs` on the
// log's clock (milliseconds since midnight, local time). The log keeps those lines at level 10.
RunLog ReadRunLog(const std::string& home, double originMs);

// Where the track's first frame lies on the log's clock, from the line an unattended run writes
// into its log when it recorded a track (kTrackOriginLine); false when the logs hold none.
bool ReadTrackOrigin(const std::string& home, double& originMs);

struct RecordedRun {
    std::vector<int16_t> track;
    RunLog log;
    std::vector<long> pressedAt; // frames
};

// Every page start has its chime, beginning within 3 blocks of it; the panel Welcome opens is a
// child page of Welcome's and starts without one. `pages`: the pages the log names as started.
void ExpectChimesAtPageStarts(const RecordedRun& run, const std::vector<std::string>& pages);

// Garden's tone sounds from its start to its close at `toneLevel` (the volume of its group);
// closing Garden stops it at once, and it is gone 3 blocks after that stop (the mixer may leave
// it in the two blocks after the one playing), up to Garden's next start.
void ExpectToneWhileGardenLasts(const RecordedRun& run, double toneLevel);

} // namespace SoundTrackCheck
