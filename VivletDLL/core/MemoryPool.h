// An arena of large fixed-size blocks, handed out front to back and given back as a whole when
// its last counted object is released. Every arena block is entered in a process-wide map of
// address ranges, so a release always reaches the pool its block came from.
#pragma once

#include <cstddef>
#include <cstdint>

class Project;

class MemoryPool {
public:
    // Arena blocks begin with the link to the next block; objects follow at this offset, each
    // at a multiple of it.
    static constexpr int kAlignment = 16;

    explicit MemoryPool(int blockSize);
    // Frees the arena when no counted object is left in it (what remains are raw bytes, which go
    // with the arena). Otherwise the objects stay where they are, and the arena goes when the
    // last of them is released (FreeOrphan).
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // size bytes from the arena (from the heap while block allocation is off); a counted
    // request keeps the arena alive until it is released.
    void* Alloc(size_t size, bool countAsObject);
    // An arena block counts down (the last one frees the arena); any other block goes back to
    // the heap.
    void Free(void* block);
    void SetBlockAlloc(int on) { m_blockAlloc = on; }
    int GetBlockAlloc() const { return m_blockAlloc; }
    void SetAutomaticDelete(int on) { m_automaticDelete = on; }
    // The object whose life holds the arena (a project's own block): until it is released, a
    // release that would empty the arena is refused and logged on "VivletDLL_Error". Only an
    // object released twice gets there, and freeing the arena then would pull it from under the
    // holder and everything it still reads.
    void SetHolder(const void* block) { m_holder = block; }
    bool Contains(const void* block) const;

    int GetLiveObjects() const { return m_liveObjects; }
    int GetBytesHandedOut() const { return m_bytesHandedOut; }
    int GetBlockSize() const { return m_blockSize; }
    const char* GetFirstBlock() const { return m_firstBlock; }
    int GetBlockCount() const;

    // A heap block; the memory exception when there is none.
    static void* AllocFromHeap(size_t size);
    // Installs the pool of the project (DObject::UseMemoryPool), or uninstalls for null.
    static void UseMemoryPoolOfProject(Project* project);
    // The pool whose arena holds block, or null. Blocks left in the arena of a deleted pool
    // report orphan = true.
    static MemoryPool* FindOwner(const void* block, bool* orphan);
    // The release of an object left in the arena of a deleted pool; the last one frees the arena.
    static void FreeOrphan(const void* block);
    // Arena blocks held by all pools of the process, those of deleted pools included.
    static int GetProcessBlockCount();
    // Releases the holder rule refused in this process so far.
    static int GetRefusedReleases();

private:
    void FreeArena();

    int32_t m_liveObjects;
    int32_t m_bytesHandedOut;
    char* m_firstBlock;
    char* m_currentBlock;
    int32_t m_blockSize;
    int32_t m_fillOffset;
    int32_t m_blockAlloc;
    int32_t m_automaticDelete;
    const void* m_holder = nullptr;
};
