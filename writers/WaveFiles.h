// Writers of sound files for tests and the sample: WAV files of PCM samples, and wave
// collections with their directory and 204-byte wave headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace WaveFiles {

// A RIFF WAVE file of 16-bit (or, with bits 8, unsigned 8-bit) PCM samples.
std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, int channels = 2, int rate = 44100, int bits = 16);

struct CollectedWave {
    std::string name;
    std::vector<int16_t> samples; // in 16-bit form; stored as signed bytes (value / 255) when eightBit
    char language = 0;
    uint32_t lengthValue = 0; // the directory's length value: the wave's playing time in ms
    bool eightBit = false;
    bool followsHeader = false;
};

// A wave collection: count, directory, then each header followed by its samples.
std::vector<uint8_t> Collection(const std::vector<CollectedWave>& waves);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace WaveFiles
