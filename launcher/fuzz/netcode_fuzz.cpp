// Stored password texts come from INI files: any text decodes or raises, nothing else.
#include "NetCodeCodec.h"
#include "core/KwStreamException.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        NetCodeCodec::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (KwStreamException&) {
    } catch (KwStreamException*) {
    }
    return 0;
}
