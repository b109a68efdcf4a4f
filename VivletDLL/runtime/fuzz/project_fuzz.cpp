// Loads arbitrary bytes as a project archive through _AnimateLoad; a load that succeeds is
// unloaded again. Either way nothing of the archive may stay behind, and no release may have
// been refused (an object released twice). The mutator knows the archive's references.
#include "ProjectArchiveMutator.h"

#include "core/MemoryPool.h"
#include "runtime/AnimateEntryPoints.h"

#include "mfc/CException.h"
#include "win32/DynamicLibrary.h"
#include "win32/MessageBox.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A folder of its own for the archive file, so nothing lands in the user's home.
const std::string& ArchivePath()
{
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "vivlet-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        setenv("VIVLET_HOME", folder.c_str(), 0);
        SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return 1; });
        static const std::string remove = folder;
        std::atexit([] { std::filesystem::remove_all(remove); });
        return folder + "/fuzz.car";
    }();
    return path;
}

} // namespace

// The sample's page-class library, which the sample archive names, stays loaded between runs: the
// fuzzer keeps reading the coverage counters of every module it has seen, which an unloaded one
// no longer has.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ArchivePath();
    LoadLibraryA("SamplePages.dll");
    return 0;
}

// Every load, the mutator's too, leaves nothing behind.
static void LoadAndUnload(const uint8_t* data, size_t size)
{
    const std::string& path = ArchivePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
        static_cast<std::streamsize>(size));
    try {
        _AnimateUnload(_AnimateLoad(nullptr, path.c_str(), -1));
    } catch (CException* e) {
        e->Delete();
    }
    if (MemoryPool::GetRefusedReleases() != 0 || MemoryPool::GetProcessBlockCount() != 0)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadAndUnload(data, size);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    static ProjectArchiveMutator mutator(LoadAndUnload);
    return mutator.Mutate(data, size, maxSize, seed);
}
