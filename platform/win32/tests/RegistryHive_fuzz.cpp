// Any hive text reads without harm, and what was read writes back to a text that reads the same.
#include "win32/RegistryHive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string fault;
    RegistryHive hive = RegistryHive::Parse(std::string_view(reinterpret_cast<const char*>(data), size), fault);
    std::string text = hive.Serialize();
    RegistryHive again = RegistryHive::Parse(text, fault);
    if (!fault.empty() || again.Serialize() != text)
        std::abort();
    return 0;
}
