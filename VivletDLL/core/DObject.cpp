/*
 * Sends allocations to the installed pool, or to MemoryPool's heap path when none is installed,
 * and sends a release to wherever the block belongs. The allocation functions share one lock,
 * which UseMemoryPool leaves held on the installing thread until the matching call with null, so
 * other threads that allocate or release wait meanwhile. EObject builds on this by creating and
 * installing a pool together with its object.
 */
#include "core/DObject.h"

#include "core/MemoryPool.h"

#include "win32/Thread.h"

#include <atomic>
#include <mutex>

namespace {

// Recursive because the installing thread already holds it when its own allocations lock it again.
std::recursive_mutex g_allocatorLock;
MemoryPool* g_installedPool = nullptr;
// The thread that installed pools and how many installs it still holds the lock for.
std::atomic<DWORD> g_installer{0};
int g_installs = 0;
int g_memSaved = 0;

using Hold = std::lock_guard<std::recursive_mutex>;

} // namespace

void* DObject::operator new(size_t size)
{
    Hold hold(g_allocatorLock);
    return g_installedPool ? g_installedPool->Alloc(size, true) : MemoryPool::AllocFromHeap(size);
}

// The block's owner decides, not the installed pool, so a block can still be released after
// another pool was installed.
void DObject::operator delete(void* block)
{
    if (!block)
        return;
    Hold hold(g_allocatorLock);
    bool orphan = false;
    if (MemoryPool* owner = MemoryPool::FindOwner(block, &orphan))
        owner->Free(block);
    else if (orphan)
        MemoryPool::FreeOrphan(block);
    else
        ::operator delete(block);
}

void* DObject::Alloc(size_t size)
{
    Hold hold(g_allocatorLock);
    return g_installedPool ? g_installedPool->Alloc(size, false) : MemoryPool::AllocFromHeap(size);
}

void DObject::SetBlockAlloc(int on)
{
    Hold hold(g_allocatorLock);
    if (g_installedPool)
        g_installedPool->SetBlockAlloc(on);
}

int DObject::GetBlockAlloc()
{
    Hold hold(g_allocatorLock);
    return g_installedPool ? g_installedPool->GetBlockAlloc() : 0;
}

void DObject::SetAutomaticDelete(int on)
{
    Hold hold(g_allocatorLock);
    if (g_installedPool)
        g_installedPool->SetAutomaticDelete(on);
}

void DObject::UseMemoryPool(MemoryPool* pool)
{
    if (pool) {
        g_allocatorLock.lock();
        if (pool == g_installedPool) {
            // Installing the same pool again gives the extra lock back, so one call with null
            // still undoes it.
            g_allocatorLock.unlock();
            return;
        }
        g_installedPool = pool;
        g_installer = GetCurrentThreadId();
        ++g_installs;
        return;
    }
    // An uninstall without an install of this thread to match is refused: it must not leave a
    // lock it does not hold. Only the installing thread can pass, and it holds the lock.
    if (g_installer != GetCurrentThreadId())
        return;
    g_installedPool = nullptr;
    // The bookkeeping is settled before the unlock, since another thread may install its pool
    // right after it.
    if (--g_installs == 0)
        g_installer = 0;
    g_allocatorLock.unlock();
}

MemoryPool* DObject::GetCurrentMemoryPool()
{
    Hold hold(g_allocatorLock);
    return g_installedPool;
}

void DObject::SetMemSaved(int saved)
{
    g_memSaved = saved;
}

int DObject::MemSaved()
{
    return g_memSaved;
}

void* EObject::operator new(size_t size)
{
    // The pool is installed before the allocation so that the object's own block comes from it
    // too. If that fails, the pool is uninstalled, which gives the lock back, and then deleted.
    auto* pool = new MemoryPool(kProjectBlockSize);
    DObject::UseMemoryPool(pool);
    pool->SetBlockAlloc(1);
    try {
        void* block = DObject::operator new(size);
        pool->SetHolder(block);
        return block;
    } catch (...) {
        DObject::UseMemoryPool(nullptr);
        delete pool;
        throw;
    }
}

void EObject::operator delete(void* block)
{
    DObject::operator delete(block);
    MemoryPool* pool = DObject::GetCurrentMemoryPool();
    if (!pool)
        return;
    pool->SetBlockAlloc(0);
    delete pool;
    DObject::UseMemoryPool(nullptr);
}
