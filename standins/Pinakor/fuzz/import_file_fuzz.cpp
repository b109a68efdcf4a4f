// Import files as setup's "Imports" folder may hold them: any bytes parse or are refused.
#include "../ImportFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImportFile file;
    if (file.Parse(std::string(reinterpret_cast<const char*>(data), size))) {
        file.Get("Name");
        file.GetAll("File");
        file.GetInt("error", 0);
    }
    return 0;
}
