// The sample's sounds, made from sine waves: stereo 16-bit samples at 44.1 kHz.
#include "SampleProject.h"

#include "WaveFiles.h"

#include <cmath>

namespace Sample {

namespace {

constexpr int kRate = 44100;

// A sine of the frequency, amplitude fading out over the length when `fade`, in both channels.
std::vector<int16_t> Sine(double hertz, int millis, double amplitude, bool fade)
{
    int frames = kRate * millis / 1000;
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        double gain = fade ? 1.0 - static_cast<double>(i) / frames : 1.0;
        auto s = static_cast<int16_t>(std::lround(amplitude * gain * std::sin(2 * M_PI * hertz * i / kRate)));
        samples.push_back(s);
        samples.push_back(s);
    }
    return samples;
}

} // namespace

std::vector<uint8_t> FormatWave()
{
    return WaveFiles::Wav(std::vector<int16_t>(64, 0), 2, kRate, 16);
}

std::vector<uint8_t> SoundCollection()
{
    // The tone is whole periods long, so that it loops without a crack.
    return WaveFiles::Collection({
        { kChime, Sine(880, 400, 12000, true), 0, 400 },
        { kTone, Sine(220, 1000, 3000, false), 0, 1000 },
        { kClick, Sine(1760, 30, 9000, true), 0, 30 },
    });
}

} // namespace Sample
