// SDL's sound device as the layer loads it, on whatever sound the machine has.
#include "backends/AudioBackend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Standard error of the calls made while it lives, kept in a file of the test's home.
class CapturedErrors {
public:
    CapturedErrors() : m_path(std::string(std::getenv("VIVLET_HOME")) + "/stderr.txt")
    {
        std::fflush(stderr);
        m_saved = dup(2);
        int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
    }
    ~CapturedErrors() { Text(); }
    std::string Text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// Looking for a device, on a machine without a sound card as on one with, writes nothing of the
// sound system's own on standard error (ALSA wrote several lines there for every device it tried).
TEST(AudioSdl, LookingForTheDeviceLeavesStandardErrorToTheProgram)
{
    void* library = dlopen(AUDIO_SDL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Factory = vivlet::AudioBackend* (*)();
    auto create = reinterpret_cast<Factory>(dlsym(library, "VivletCreateSdlAudio"));
    ASSERT_NE(create, nullptr);
    std::unique_ptr<vivlet::AudioBackend> device(create());
    std::string errors;
    {
        CapturedErrors captured;
        if (device->Open(vivlet::AudioFormat {}))
            device->Close();
        errors = captured.Text();
    }
    EXPECT_EQ(errors.find("ALSA lib"), std::string::npos) << errors;
}

} // namespace
