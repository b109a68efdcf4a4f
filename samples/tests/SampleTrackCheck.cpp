// Checks the sound track of an unattended run of the sample, left alone (tools/run headless with
// VIVLET_AUDIO=wav:TRACK): `sample_track_check HOME TRACK`, HOME the run's VIVLET_HOME, whose log
// names the pages' starts and closes and when the track began. Passes when every page chimes as
// it starts and Garden's tone sounds, at the full volume of its group, while Garden runs.
#include "SampleProject.h"
#include "SoundTrackCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string g_home, g_track;

using namespace SoundTrackCheck;

TEST(UnattendedSampleRun, TheTrackChimesAtEachPageStartAndHumsWhileGardenRuns)
{
    double originMs = 0;
    ASSERT_TRUE(ReadTrackOrigin(g_home, originMs)) << "the run's log in " << g_home << "/logs names when the track began";
    RecordedRun run{SoundTrack(g_track), ReadRunLog(g_home, originMs), {}};
    ASSERT_GT(run.track.size(), 10 * 44100u) << "the track " << g_track << " covers the run";
    ExpectChimesAtPageStarts(run, {"Welcome", "Garden", "Finale", "Farewell"});
    ExpectToneWhileGardenLasts(run, kFullToneLevel);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample_track_check HOME TRACK\n");
        return 2;
    }
    g_home = argv[1];
    g_track = argv[2];
    return RUN_ALL_TESTS();
}
