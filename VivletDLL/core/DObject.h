// Class-level allocation of pooled engine objects. While a pool is installed, objects come from
// its arena; a release goes back to whatever pool the block came from, and a heap block to the
// heap. Installing a pool takes the allocator lock and keeps it until the pool is uninstalled,
// so a whole archive load runs under it.
#pragma once

#include <cstddef>

class MemoryPool;

class DObject {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);

    static void SetBlockAlloc(int on);
    static int GetBlockAlloc();
    static void SetAutomaticDelete(int on);
    // Installs pool (taking the lock and keeping it), or uninstalls with null (leaving it).
    static void UseMemoryPool(MemoryPool* pool);
    static MemoryPool* GetCurrentMemoryPool();
    // Raw bytes from the installed pool, not counted as an object: they go with the arena.
    static void* Alloc(size_t size);
    static void SetMemSaved(int saved);
    static int MemSaved();

    // Deletes an object through its virtual destructor; nothing for null.
    template <class T> static void Kill(T* object) { delete object; }
};

// Class-level allocation of the project object: allocating one creates and installs a fresh
// pool, so everything read after it lands in the project's arena.
class EObject {
public:
    static constexpr int kProjectBlockSize = 65000;

    static void* operator new(size_t size);
    static void operator delete(void* block);
};
