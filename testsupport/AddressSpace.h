// Child processes held to a small address space, for tests of what an operation may cost in
// memory. Sanitizers reserve shadow memory far beyond any such limit: those tests skip under them.
#pragma once

#include "Sanitizers.h"

#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

// Holds this process to `bytes` of address space; false when that could not be set.
inline bool LimitAddressSpace(rlim_t bytes)
{
    rlimit limit { bytes, bytes };
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Every thread of a program that holds itself to a limit allocates from the allocator's first
// arena, which grows only by asking for address space. A second arena reserves 64 MB up front and
// grows into that reserve without asking, so a limit set after some thread made one would allow
// more than it says: a thread whose arena is refused memory goes on in another arena.
inline const int kAllocatorUsesOneArena = mallopt(M_ARENA_MAX, 1);

// Holds this process to the address space it has now and `more` bytes besides.
inline bool LimitAddressSpaceToHeldAnd(rlim_t more)
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages > 0 && LimitAddressSpace(rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + more);
}
