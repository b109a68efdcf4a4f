// Runs a project without a screen: `RunSample <archive> <picture folder> [seconds]`. Keeps a
// picture of every page shown, ends when the presentation ends or the time is up (50 seconds
// unless given), and exits with the value the run gave. On standard output: each picture written,
// one a line, then "not written: " and why for each picture that could not be written. Its log
// keeps the pages' starts and closes and the sounds stopped; when the sound goes to a WAV track
// (VIVLET_AUDIO=wav:PATH) it also names when the track's first frame played, for a check.
#include "SampleTour.h"

#include "TraceLogStd.h"
#include "backends/null/AudioNull.h"
#include "win32/Time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

vivlet::AudioWav* Track()
{
    return dynamic_cast<vivlet::AudioWav*>(&vivlet::Audio());
}

class RecordedTour : public SampleTour {
public:
    using SampleTour::SampleTour;
    BOOL InitInstance() override
    {
        BOOL started = SampleTour::InitInstance();
        // The log has started: from here on it keeps the detail lines too, among them the pages'
        // starts and closes.
        TraceLog::SetLogLevel(10);
        return started;
    }
    int Run() override
    {
        int result = SampleTour::Run();
        vivlet::AudioWav* track = Track();
        if (track && track->Origin().time_since_epoch().count() != 0) {
            // The device times its frames on the steady clock, the log on the local time.
            SYSTEMTIME t;
            GetLocalTime(&t);
            long now = ((t.wHour * 60L + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
            auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - track->Origin());
            TraceLog(1).Format(0, kTrackOriginLine, now - static_cast<long>(since.count()));
        }
        return result;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: RunSample <archive> <picture folder> [seconds]\n");
        return 2;
    }
    int seconds = argc == 4 ? std::atoi(argv[3]) : 50;
    if (seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "RunSample: seconds between 1 and 3600\n");
        return 2;
    }
    RecordedTour tour(argv[1], argv[2], std::chrono::seconds(seconds));
    int result = AfxWinMain(nullptr, nullptr, nullptr, 0);
    for (const std::string& picture : tour.GetPictures())
        std::printf("%s\n", picture.c_str());
    for (const std::string& unwritten : tour.GetUnwritten())
        std::printf("not written: %s\n", unwritten.c_str());
    std::printf("the run ended with %d\n", result);
    return result;
}
