#include "core/DObject.h"
#include "core/MemoryPool.h"
#include "core/SchemaVersionRegistry.h"

#include "mfc/CException.h"
#include "mfc/CArchive.h"
#include "mfc/CMemFile.h"
#include "mfc/CObject.h"

#include "ArchiveWriter.h"
#include "ForkedProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

template <size_t N> struct Pooled : CObject, DObject {
    char payload[N];
};
using Small = Pooled<24>;
using Big = Pooled<40000>;

// Installs a pool with block allocation on for the life of the scope.
struct Installed {
    explicit Installed(MemoryPool& pool)
    {
        DObject::UseMemoryPool(&pool);
        DObject::SetBlockAlloc(1);
    }
    ~Installed() { DObject::UseMemoryPool(nullptr); }
};

bool Aligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % MemoryPool::kAlignment == 0;
}

TEST(MemoryPool, ObjectsLieInTheInstalledPoolsBlocks)
{
    MemoryPool pool(EObject::kProjectBlockSize);
    Small* first;
    Small* second;
    {
        Installed installed(pool);
        first = new Small;
        second = new Small;
    }
    EXPECT_EQ(reinterpret_cast<const char*>(first), pool.GetFirstBlock() + MemoryPool::kAlignment);
    EXPECT_TRUE(pool.Contains(first) && pool.Contains(second));
    EXPECT_TRUE(Aligned(first) && Aligned(second));
    EXPECT_EQ(pool.GetLiveObjects(), 2);
    EXPECT_EQ(pool.GetBlockCount(), 1);

    // Released with no pool installed: each goes back to its own pool, the last frees the arena.
    DObject::Kill(first);
    EXPECT_EQ(pool.GetLiveObjects(), 1);
    DObject::Kill(second);
    EXPECT_EQ(pool.GetLiveObjects(), 0);
    EXPECT_EQ(pool.GetFirstBlock(), nullptr);
    DObject::Kill(static_cast<Small*>(nullptr));
}

TEST(MemoryPool, BlockLimitsAndCounts)
{
    MemoryPool pool(EObject::kProjectBlockSize);
    pool.SetBlockAlloc(1);
    const int largest = (EObject::kProjectBlockSize - MemoryPool::kAlignment) / MemoryPool::kAlignment * MemoryPool::kAlignment;
    void* whole = pool.Alloc(largest, true);
    EXPECT_EQ(static_cast<char*>(whole), pool.GetFirstBlock() + MemoryPool::kAlignment);
    bool thrown = false;
    try {
        pool.Alloc(largest + 1, true);
    } catch (CMemoryException* e) {
        CExceptionGuard guard(e);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(pool.GetLiveObjects(), 1) << "a refused request is not counted";
    pool.Free(whole);
    EXPECT_EQ(pool.GetFirstBlock(), nullptr) << "the last live object frees the arena";

    // Two requests of 40000 bytes take two blocks; the rest of the first stays unused.
    void* a = pool.Alloc(40000, true);
    void* b = pool.Alloc(40000, true);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    EXPECT_EQ(static_cast<char*>(a), pool.GetFirstBlock() + MemoryPool::kAlignment);
    void* raw = pool.Alloc(10, false);
    EXPECT_TRUE(Aligned(raw));
    EXPECT_EQ(pool.GetLiveObjects(), 2);
    pool.Free(a);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    pool.Free(b);
    EXPECT_EQ(pool.GetBlockCount(), 0);
    EXPECT_EQ(pool.GetBytesHandedOut(), 0);
}

TEST(MemoryPool, BlockAllocationOffGivesHeapBlocks)
{
    MemoryPool pool(EObject::kProjectBlockSize);
    DObject::UseMemoryPool(&pool);
    EXPECT_EQ(DObject::GetBlockAlloc(), 0);
    Small* heap = new Small;
    EXPECT_FALSE(pool.Contains(heap));
    EXPECT_EQ(pool.GetLiveObjects(), 0);
    DObject::SetBlockAlloc(1);
    DObject::SetAutomaticDelete(1);
    Small* pooled = new Small;
    // A heap block released while a pool is installed goes to the heap, counts unchanged.
    delete heap;
    EXPECT_EQ(pool.GetLiveObjects(), 1);
    DObject::SetAutomaticDelete(0);
    delete pooled;
    EXPECT_EQ(pool.GetLiveObjects(), 0);
    DObject::UseMemoryPool(nullptr);
    EXPECT_EQ(DObject::GetBlockAlloc(), 0);
}

TEST(MemoryPool, EveryReleaseFindsItsOwner)
{
    MemoryPool first(EObject::kProjectBlockSize);
    MemoryPool second(EObject::kProjectBlockSize);
    Small* fromFirst;
    Small* keepFirst;
    Big* fromSecond;
    {
        Installed installed(first);
        fromFirst = new Small;
        keepFirst = new Small;
    }
    Small* heap = new Small;
    {
        Installed installed(second);
        fromSecond = new Big;
        // Another pool installed: the block still goes back to the first pool.
        delete fromFirst;
        EXPECT_EQ(first.GetLiveObjects(), 1);
        EXPECT_EQ(second.GetLiveObjects(), 1);
        // A heap block with a pool installed goes to the heap.
        delete heap;
        EXPECT_EQ(second.GetLiveObjects(), 1);
    }
    delete fromSecond;
    EXPECT_EQ(second.GetFirstBlock(), nullptr);
    delete keepFirst;
    EXPECT_EQ(first.GetFirstBlock(), nullptr);
}

TEST(MemoryPool, ObjectsOfADeletedPoolNeverReachTheHeapAndTheLastFreesTheArena)
{
    auto* pool = new MemoryPool(1024);
    Small* leftover;
    Small* second;
    {
        Installed installed(*pool);
        leftover = new Small;
        second = new Small;
    }
    Small* third;
    {
        Installed installed(*pool);
        third = new Small;
    }
    delete leftover;
    int blocks = MemoryPool::GetProcessBlockCount();
    delete pool;
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), blocks) << "objects still live in the arena";
    bool orphan = false;
    EXPECT_EQ(MemoryPool::FindOwner(second, &orphan), nullptr);
    EXPECT_TRUE(orphan);
    delete second;
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), blocks);
    // The last object of the deleted pool takes its arena with it; its address is asked about
    // afterwards, never read (through a copy the compiler does not follow).
    const volatile auto thirdAt = reinterpret_cast<std::uintptr_t>(third);
    delete third;
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), blocks - 1);
    EXPECT_EQ(MemoryPool::FindOwner(reinterpret_cast<void*>(thirdAt), &orphan), nullptr);
    EXPECT_FALSE(orphan);

    MemoryPool rawOnly(1024);
    rawOnly.SetBlockAlloc(1);
    rawOnly.Alloc(100, false);
    EXPECT_EQ(rawOnly.GetBlockCount(), 1);
}

// While the object that holds the arena (a project) lives, a release that would empty the arena
// is refused and counted: only an object released twice gets there. The holder's own release,
// last or not, counts down as any other.
TEST(MemoryPool, TheArenaOutlivesAReleaseTooManyWhileItsHolderLives)
{
    MemoryPool pool(1024);
    pool.SetBlockAlloc(1);
    void* holder = pool.Alloc(64, true);
    pool.SetHolder(holder);
    void* object = pool.Alloc(24, true);
    pool.Free(holder);
    EXPECT_EQ(pool.GetBlockCount(), 1);
    pool.Free(object);
    EXPECT_EQ(pool.GetBlockCount(), 0) << "balanced releases empty the arena";

    // The refusal counts against the test that sees it, so it happens in a child.
    EXPECT_TRUE(RunInChildren(1, [](int) {
        MemoryPool child(1024);
        child.SetBlockAlloc(1);
        void* project = child.Alloc(64, true);
        child.SetHolder(project);
        void* twice = child.Alloc(24, true);
        child.Free(twice);
        const int refused = MemoryPool::GetRefusedReleases();
        child.Free(twice);
        if (MemoryPool::GetRefusedReleases() != refused + 1 || child.GetBlockCount() != 1
            || child.GetLiveObjects() != 1)
            return 1;
        child.Free(project);
        return child.GetBlockCount() == 0 ? 0 : 2;
    }));
}

TEST(MemoryPool, InstallHoldsTheAllocatorLockUntilUninstall)
{
    MemoryPool pool(EObject::kProjectBlockSize);
    DObject::UseMemoryPool(&pool);
    DObject::UseMemoryPool(&pool); // installing it again changes nothing
    std::atomic<bool> allocated{false};
    std::thread other([&allocated] {
        delete new Small;
        allocated = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(allocated);
    // An uninstall from a thread that holds no install is refused.
    std::thread stray([] { DObject::UseMemoryPool(nullptr); });
    stray.join();
    EXPECT_EQ(DObject::GetCurrentMemoryPool(), &pool);
    DObject::UseMemoryPool(nullptr);
    other.join();
    EXPECT_TRUE(allocated);
    EXPECT_EQ(DObject::GetCurrentMemoryPool(), nullptr);
}

short g_wordA = 7;
short g_wordB = 3;
SchemaVersionRegistry g_registerA(&g_wordA);
SchemaVersionRegistry g_registerB(&g_wordB);

TEST(SchemaVersionRegistry, ResetAllSetsEveryWordToMinusOne)
{
    short unloaded = 5;
    {
        SchemaVersionRegistry temporary(&unloaded);
        SchemaVersionRegistry::ResetAll();
        EXPECT_EQ(unloaded, -1);
    }
    unloaded = 5;
    g_wordA = 7;
    SchemaVersionRegistry::ResetAll();
    EXPECT_EQ(g_wordA, -1);
    EXPECT_EQ(g_wordB, -1);
    EXPECT_EQ(unloaded, 5);
}

// Objects of one class in one archive: version 1 (at or below threshold 2) carries the word
// before every object, version 3 only before the first.
TEST(SchemaVersionRegistry, WordPrecedesObjectsByTheThresholdRule)
{
    for (short version : {1, 3}) {
        ArchiveWriter w;
        for (int i = 0; i < 3; ++i) {
            w.Schema("Thing", version, 2);
            w.Int(100 + i);
        }
        std::vector<BYTE> bytes = w.Bytes();
        EXPECT_EQ(bytes.size(), version == 1 ? 18u : 14u);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        short word = -1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(SchemaVersionRegistry::Read(ar, word, 2, 1, 3), version);
            int value = 0;
            ar >> value;
            EXPECT_EQ(value, 100 + i);
        }
    }
}

TEST(SchemaVersionRegistry, WordOutsideTheRangeIsRefused)
{
    for (short bad : {0, 4}) {
        ArchiveWriter w;
        w.Short(bad);
        std::vector<BYTE> bytes = w.Bytes();
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        short word = -1;
        bool refused = false;
        try {
            SchemaVersionRegistry::Read(ar, word, 2, 1, 3);
        } catch (CNotSupportedException* e) {
            CExceptionGuard guard(e);
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(word, bad);
    }
}

} // namespace
