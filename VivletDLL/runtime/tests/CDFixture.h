// A CD player over the fake drive and the manual sound clock: a disc of tracks given in seconds,
// notices delivered when the test polls, and the plays the drive saw as track and offset.
#pragma once

#include "runtime/CDAudio.h"
#include "runtime/CDAudioEntryPoints.h"

#include "FakeCdDrive.h"
#include "ManualAudio.h"

#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <vector>

constexpr DWORD Seconds(DWORD s) { return s * 75; }

struct Played {
    DWORD track;
    DWORD offset; // frames into the track
    DWORD to;     // frames into the track
    bool operator==(const Played&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Played& p)
{
    return out << "{" << p.track << ", " << p.offset << ", " << p.to << "}";
}

class CDTest : public testing::Test {
public:
    // Tracks of the given seconds; data lists the data tracks.
    void Insert(const std::vector<DWORD>& seconds, const std::vector<DWORD>& data = {})
    {
        std::vector<DWORD> frames;
        for (DWORD s : seconds)
            frames.push_back(Seconds(s));
        drive.Insert(frames, data);
        this->seconds = seconds;
    }

    // Lets the layer find ended plays and delivers every posted message.
    static void Deliver()
    {
        mciPollNotices();
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }

    // Moves the clock and delivers what became due.
    void Advance(DWORD ms)
    {
        clock.Advance(ms);
        Deliver();
    }

    // The plays since the last call.
    std::vector<Played> NewPlays()
    {
        std::vector<Played> out;
        const auto& plays = drive.Plays();
        for (; seen < plays.size(); ++seen) {
            DWORD track = 1;
            while (track < seconds.size() && plays[seen].from >= drive.TrackStart(track + 1))
                ++track;
            DWORD start = drive.TrackStart(track);
            out.push_back({ track, plays[seen].from - start, plays[seen].to - start });
        }
        return out;
    }

    // A whole track played from its start to its last frame.
    Played Whole(DWORD track) const { return { track, 0, Seconds(seconds[track - 1]) - 1 }; }

    ManualAudio clock;
    FakeCdDrive drive;
    std::vector<DWORD> seconds;
    size_t seen = 0;
};
