// Any bytes as a key-map file: the table takes what fits, then names every assignment in every
// language into a buffer of the documented size.
#include "pages/Keyboard.h"

#include "core/LocString.h"
#include "mfc/CMemFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    Keyboard::ResetAllKeys();
    Keyboard::Read(&file);
    for (LocString::Language language : {LocString::English, LocString::German, LocString::French}) {
        LocString::SetLanguage(language);
        for (int i = 0; i < Keyboard::kEntries; ++i) {
            Keyboard::Entry e = Keyboard::GetEntry(i);
            char name[Keyboard::kNameSize + 1];
            name[Keyboard::kNameSize] = 0x55;
            Keyboard::GetKeyName(name, Keyboard::kNameSize, e.keyId, e.keySet);
            if (name[Keyboard::kNameSize] != 0x55 || std::strlen(name) >= Keyboard::kNameSize)
                std::abort();
        }
    }
    CMemFile out;
    Keyboard::Write(&out);
    if (out.GetLength() != 2 + 6 * Keyboard::kEntries)
        std::abort();
    return 0;
}
