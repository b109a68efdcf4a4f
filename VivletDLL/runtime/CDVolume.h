// The volume of the auxiliary audio devices that carry CD audio (CD audio outputs and aux
// inputs). The first user finds them and notes their volumes; when the last user goes, each gets
// its noted volume back, so a volume set for a run does not outlive it.
#pragma once

class CDVolume {
public:
    CDVolume();
    virtual ~CDVolume();
    CDVolume(const CDVolume&) = delete;
    CDVolume& operator=(const CDVolume&) = delete;

    // Percent (0 to 100) on both channels of every device with a volume; permanent: the new
    // volume is the one given back when the last user goes.
    static void SetVolume(short percent, int permanent);
    // The first device's volume in percent; 0 without devices or when it has no volume.
    static int GetVolume();
};
