// Any atom table file reads without harm, and what was read writes back to the same entries.
#include "win32/AtomTable.h"

#include <cstdlib>
#include <string>

using namespace vivlet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<AtomEntry> entries = ParseAtomTable(std::string(reinterpret_cast<const char*>(data), size));
    std::string text = FormatAtomTable(entries);
    if (FormatAtomTable(ParseAtomTable(text)) != text)
        std::abort();
    return 0;
}
