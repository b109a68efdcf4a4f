// Object-stream loading over arbitrary bytes: it must end in objects or a CException, never in
// a crash, a leak or a read outside the input.
#include "../tests/ArchiveTestClasses.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        ReadAll(std::vector<BYTE>(data, data + size));
    } catch (CException* e) {
        e->Delete();
    }
    TestObject::DeleteAll();
    return 0;
}
