/*
 * Provides global memory from the C heap, with a locked map from block address to requested size.
 * Allocation adds an entry, reallocation replaces it and freeing removes it. The map is also how a
 * handle is recognised, so an address inside a block or from plain malloc is refused.
 */
#include "win32/GlobalMemory.h"

#include "win32/LastError.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Blocks {
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> sizes;
};

Blocks& TheBlocks()
{
    static Blocks* blocks = new Blocks;
    return *blocks;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Asks for at least one byte, since malloc(0) may return null. The map still records 0, which
    // GlobalSize reports.
    void* block = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    blocks.sizes[block] = bytes;
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags)
{
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    auto found = blocks.sizes.find(memory);
    if (found == blocks.sizes.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SIZE_T old = found->second;
    // The lock is held across the move: another thread may be given the old address at once, and
    // must not record it until the old entry is gone.
    void* block = std::realloc(memory, bytes ? bytes : 1);
    // On failure realloc leaves the old block intact, so its entry stays too.
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Clears just the added part: growing from 10 to 16 zeroes bytes 10 to 15.
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(static_cast<char*>(block) + old, 0, bytes - old);
    // Erase first: when the block did not move, both entries have the same key, and erasing last
    // would lose the new size.
    blocks.sizes.erase(found);
    blocks.sizes[block] = bytes;
    return block;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    if (!blocks.sizes.count(memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return memory;
}

BOOL GlobalUnlock(HGLOBAL)
{
    // The lock count does not matter when blocks never move; FALSE means "no longer locked".
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory)
{
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    auto found = blocks.sizes.find(memory);
    return found == blocks.sizes.end() ? 0 : found->second;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (!memory)
        return nullptr;
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> guard(blocks.lock);
    auto found = blocks.sizes.find(memory);
    if (found == blocks.sizes.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    blocks.sizes.erase(found);
    std::free(memory);
    return nullptr;
}
