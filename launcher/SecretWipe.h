// Secrets (passwords, the network code, their encodings) are wiped before their memory goes
// back: every byte is written through a volatile pointer, so that the writes stay although
// nothing reads them afterwards.
#pragma once

#include <cstddef>

inline void WipeBytes(void* bytes, size_t length)
{
    volatile unsigned char* p = static_cast<unsigned char*>(bytes);
    while (length--)
        *p++ = 0;
}

// A string or a vector of bytes, wiped and emptied.
template <class Container>
void Wipe(Container& secret)
{
    WipeBytes(secret.data(), secret.size() * sizeof(*secret.data()));
    secret.clear();
}
