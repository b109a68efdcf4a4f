// Any INI text reads without harm; what was read writes back unchanged, and edits keep it readable.
#include "win32/ProfileFile.h"

#include <cstdlib>

// Returning normally means the input passed. A broken rule calls abort, which the fuzzer records
// as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string fault;
    ProfileFile file = ProfileFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), fault);
    std::string text = file.Serialize();
    ProfileFile again = ProfileFile::Parse(text, fault);
    // The comparison is with the first serialized text and not with the input, because writing may
    // make mixed line ends uniform.
    if (again.Serialize() != text)
        std::abort();
    for (const auto& section : file.SectionNames()) {
        for (const auto& key : file.KeyNames(section).value_or(std::vector<std::string>{}))
            if (!file.Value(section, key))
                std::abort();
        // The value must be readable at once, whether or not the section already had such a key.
        file.Set(section, "fuzz", "value");
        if (file.Value(section, "fuzz") != "value")
            std::abort();
    }
    if (!file.SectionNames().empty())
        file.RemoveSection(file.SectionNames().front());
    return 0;
}
