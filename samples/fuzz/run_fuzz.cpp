// Runs arbitrary bytes as a project archive the way the main program does: loads it and, when the
// load succeeds, runs it headless for a moment beside the sample's data files and page library,
// then closes the window and unloads it. No release may have been refused (an object released
// twice). The mutator knows the archive's references: it learns them from a load alone.
#include "ProjectArchiveMutator.h"
#include "SampleProject.h"
#include "SampleTour.h"

#include "core/MemoryPool.h"
#include "runtime/AnimateEntryPoints.h"

#include "mfc/CException.h"

#include "win32/DynamicLibrary.h"
#include "win32/MessageBox.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A folder of its own holding the sample, whose archive each input replaces.
const std::string& ArchivePath()
{
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "vivlet-run-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        setenv("VIVLET_HOME", folder.c_str(), 0);
        setenv("VIVLET_DISPLAY", "headless", 1);
        SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return 1; });
        if (!Sample::WriteSampleProject(folder))
            std::abort();
        // The sample's page library stays loaded between runs: the fuzzer keeps reading the
        // coverage counters of every module it has seen, which an unloaded one no longer has.
        LoadLibraryA("SamplePages.dll");
        static const std::string remove = folder;
        std::atexit([] { std::filesystem::remove_all(remove); });
        return folder + "/" + Sample::kArchiveName;
    }();
    return path;
}

} // namespace

// Writing the sample takes a while: it is done before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ArchivePath();
    return 0;
}

static void WriteArchive(const uint8_t* data, size_t size)
{
    std::ofstream(ArchivePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteArchive(data, size);
    SampleTour tour(ArchivePath(), "", std::chrono::milliseconds(100));
    if (tour.InitInstance())
        tour.Run();
    else
        tour.ExitInstance();
    if (MemoryPool::GetRefusedReleases() != 0)
        std::abort();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    static ProjectArchiveMutator mutator([](const uint8_t* bytes, size_t length) {
        WriteArchive(bytes, length);
        try {
            _AnimateUnload(_AnimateLoad(nullptr, ArchivePath().c_str(), -1));
        } catch (CException* e) {
            e->Delete();
        }
        if (MemoryPool::GetRefusedReleases() != 0)
            std::abort();
    });
    return mutator.Mutate(data, size, maxSize, seed);
}
