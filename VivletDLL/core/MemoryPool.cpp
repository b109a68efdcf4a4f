/*
 * Cuts requests off the front of chained arena blocks and counts the objects in them, not the
 * single pieces, so space comes back only when the count reaches zero. Alloc enters each new block
 * in the range map, and FreeArena takes the blocks out again. A pool destroyed with live objects
 * hands its chain and count to an OrphanArena; from then on FindOwner and FreeOrphan work from the
 * map alone, without the pool object.
 */
#include "core/MemoryPool.h"

#include "core/DObject.h"
#include "core/EngineServices.h"

#include "QXDebugMonitor.h"

#include "mfc/CException.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

// The arena of a pool deleted while objects lived in it: freed when the last of them goes.
struct OrphanArena {
    char* firstBlock;
    int32_t liveObjects;
};

// The value for one arena block; the map key is the block's start address, and end is exclusive.
struct Range {
    uintptr_t end;
    MemoryPool* pool;     // null once the pool object is gone
    OrphanArena* orphan;  // then the arena it left behind
};

// Guards the range map and the orphans' counts, but not a pool's own counters and offsets.
std::mutex g_rangeLock;
std::atomic<int> g_refusedReleases{0};

// A function-local static is built on first use, so pools set up during static initialisation find
// the map ready.
std::map<uintptr_t, Range>& Ranges()
{
    static std::map<uintptr_t, Range> ranges;
    return ranges;
}

// The link lives in the first bytes of the block itself, which is why objects start at kAlignment.
char*& NextBlock(char* block)
{
    return *reinterpret_cast<char**>(block);
}

// Zero counts as one byte, so an empty request still gets its own address: 0 gives 16, 17 gives
// 32.
size_t RoundUp(size_t size)
{
    size_t a = MemoryPool::kAlignment;
    return (std::max<size_t>(size, 1) + a - 1) / a * a;
}

} // namespace

// A fill offset equal to the block size means "full", so the first arena request fetches a block.
MemoryPool::MemoryPool(int blockSize)
    : m_liveObjects(0),
      m_bytesHandedOut(0),
      m_firstBlock(nullptr),
      m_currentBlock(nullptr),
      m_blockSize(blockSize),
      m_fillOffset(blockSize),
      m_blockAlloc(0),
      m_automaticDelete(0)
{
}

MemoryPool::~MemoryPool()
{
    if (m_liveObjects <= 0) {
        FreeArena();
        return;
    }
    std::lock_guard<std::mutex> hold(g_rangeLock);
    auto* orphan = new OrphanArena{m_firstBlock, m_liveObjects};
    // Every block of the chain points to the same orphan, so a release in any of them counts down
    // the one shared total.
    for (char* b = m_firstBlock; b; b = NextBlock(b)) {
        Range& range = Ranges()[reinterpret_cast<uintptr_t>(b)];
        range.pool = nullptr;
        range.orphan = orphan;
    }
}

void* MemoryPool::Alloc(size_t size, bool countAsObject)
{
    if (!m_blockAlloc)
        return AllocFromHeap(size);
    size_t rounded = RoundUp(size);
    // The size is tested first because RoundUp wraps for huge values. The link takes 16 bytes, so
    // a block size of 1024 serves at most 1008 bytes per request.
    if (size > static_cast<size_t>(m_blockSize) || rounded + kAlignment > static_cast<size_t>(m_blockSize))
        AfxThrowMemoryException();
    if (static_cast<size_t>(m_fillOffset) + rounded > static_cast<size_t>(m_blockSize)) {
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding.
        auto* block = static_cast<char*>(aligned_alloc(kAlignment, RoundUp(static_cast<size_t>(m_blockSize))));
        if (!block)
            AfxThrowMemoryException();
        NextBlock(block) = nullptr;
        if (m_currentBlock)
            NextBlock(m_currentBlock) = block;
        else
            m_firstBlock = block;
        m_currentBlock = block;
        m_fillOffset = kAlignment;
        std::lock_guard<std::mutex> hold(g_rangeLock);
        uintptr_t start = reinterpret_cast<uintptr_t>(block);
        Ranges()[start] = Range{start + static_cast<uintptr_t>(m_blockSize), this, nullptr};
    }
    char* result = m_currentBlock + m_fillOffset;
    m_fillOffset += static_cast<int32_t>(rounded);
    m_bytesHandedOut += static_cast<int32_t>(rounded);
    // Counted only once handed out: a refused request would keep the arena alive for good.
    if (countAsObject)
        ++m_liveObjects;
    return result;
}

// Uses the nothrow form so that running out of memory raises the MFC memory exception instead of
// std::bad_alloc.
void* MemoryPool::AllocFromHeap(size_t size)
{
    void* block = ::operator new(size, std::nothrow);
    if (!block)
        AfxThrowMemoryException();
    return block;
}

void MemoryPool::Free(void* block)
{
    if (!Contains(block)) {
        ::operator delete(block);
        return;
    }
    // Releasing the holder lifts the rule and counts down as usual. With the holder and one other
    // object the count is 2: releasing the other leaves 1, and a further release of anything but
    // the holder is refused.
    if (block == m_holder) {
        m_holder = nullptr;
    } else if (m_holder && m_liveObjects <= 1) {
        ++g_refusedReleases;
        QXDebugMonitor("VivletDLL_Error", "MemoryPool::Free - release refused: its arena's holder still lives");
        return;
    }
    if (m_liveObjects > 0 && --m_liveObjects == 0)
        FreeArena();
}

int MemoryPool::GetRefusedReleases()
{
    return g_refusedReleases.load();
}

// For test mains, which cannot depend on the engine: they look this up weakly.
extern "C" int VivletRefusedPoolReleases()
{
    return MemoryPool::GetRefusedReleases();
}

void MemoryPool::FreeArena()
{
    {
        // The ranges go before the memory does: once freed, an address may be reused by another
        // pool, whose new entry must not be erased here.
        std::lock_guard<std::mutex> hold(g_rangeLock);
        for (char* b = m_firstBlock; b; b = NextBlock(b))
            Ranges().erase(reinterpret_cast<uintptr_t>(b));
    }
    for (char* b = m_firstBlock; b;) {
        char* next = NextBlock(b);
        free(b);
        b = next;
    }
    m_firstBlock = nullptr;
    m_currentBlock = nullptr;
    m_bytesHandedOut = 0;
    // Marks the pool full again, so it can be used further and fetches a new block on the next
    // arena request.
    m_fillOffset = m_blockSize;
}

bool MemoryPool::Contains(const void* block) const
{
    auto address = reinterpret_cast<uintptr_t>(block);
    for (const char* b = m_firstBlock; b; b = *reinterpret_cast<char* const*>(b)) {
        auto start = reinterpret_cast<uintptr_t>(b);
        if (address >= start && address - start < static_cast<uintptr_t>(m_blockSize))
            return true;
    }
    return false;
}

int MemoryPool::GetBlockCount() const
{
    int count = 0;
    for (const char* b = m_firstBlock; b; b = *reinterpret_cast<char* const*>(b))
        ++count;
    return count;
}

MemoryPool* MemoryPool::FindOwner(const void* block, bool* orphan)
{
    auto address = reinterpret_cast<uintptr_t>(block);
    std::lock_guard<std::mutex> hold(g_rangeLock);
    auto& ranges = Ranges();
    // upper_bound finds the first range starting above the address, so the candidate is the one
    // before it. With ranges at 1000 and 5000, address 1200 finds 5000 and steps back to 1000.
    auto it = ranges.upper_bound(address);
    bool inside = it != ranges.begin() && address < (--it)->second.end;
    if (orphan)
        *orphan = inside && !it->second.pool;
    return inside ? it->second.pool : nullptr;
}

void MemoryPool::FreeOrphan(const void* block)
{
    auto address = reinterpret_cast<uintptr_t>(block);
    OrphanArena* orphan = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_rangeLock);
        auto& ranges = Ranges();
        auto it = ranges.upper_bound(address);
        // Also leaves when the range belongs to a living pool, whose orphan is null.
        if (it == ranges.begin() || address >= (--it)->second.end || !it->second.orphan)
            return;
        orphan = it->second.orphan;
        // Counted under the lock, so just one caller sees zero and goes on to free the arena. With
        // its ranges erased, no other thread can reach the orphan, and the freeing needs no lock.
        if (--orphan->liveObjects > 0)
            return;
        for (char* b = orphan->firstBlock; b; b = NextBlock(b))
            ranges.erase(reinterpret_cast<uintptr_t>(b));
    }
    for (char* b = orphan->firstBlock; b;) {
        char* next = NextBlock(b);
        free(b);
        b = next;
    }
    delete orphan;
}

int MemoryPool::GetProcessBlockCount()
{
    std::lock_guard<std::mutex> hold(g_rangeLock);
    return static_cast<int>(Ranges().size());
}

void MemoryPool::UseMemoryPoolOfProject(Project* project)
{
    DObject::UseMemoryPool(project ? EngineServices::Get().GetMemoryPool(project) : nullptr);
}
