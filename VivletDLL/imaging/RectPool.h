// The free-list pool behind the class-level allocation of the update rectangles.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

// Entries are handed out from blocks of `PerBlock` entries, each block also holding the link of
// the block chain. Released entries go onto a free list and are reused; blocks are returned only
// when the pool itself goes at library unload. A screen takes and gives back thousands of entries
// per frame, each in a few instructions: a spin lock guards them, cheaper than a mutex's calls.
template <size_t Size, size_t PerBlock>
class RectPool {
public:
    ~RectPool()
    {
        while (blocks_) {
            Block* next = blocks_->next;
            ::operator delete(blocks_);
            blocks_ = next;
        }
    }

    void* Take()
    {
        Guard lock(busy_);
        if (!free_)
            Grow();
        Entry* e = free_;
        free_ = e->next;
        ++inUse_;
        return e;
    }

    void Give(void* p)
    {
        if (!p)
            return;
        Guard lock(busy_);
        Entry* e = static_cast<Entry*>(p);
        e->next = free_;
        free_ = e;
        --inUse_;
    }

    size_t InUse()
    {
        Guard lock(busy_);
        return inUse_;
    }

private:
    class Guard {
    public:
        explicit Guard(std::atomic_flag& busy) : busy_(busy)
        {
            while (busy_.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Guard()
        {
            busy_.clear(std::memory_order_release);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic_flag& busy_;
    };

    union Entry {
        Entry* next;
        alignas(void*) unsigned char bytes[Size];
    };
    struct Block {
        Block* next;
        Entry entries[PerBlock];
    };

    void Grow()
    {
        Block* b = static_cast<Block*>(::operator new(sizeof(Block)));
        b->next = blocks_;
        blocks_ = b;
        for (size_t i = PerBlock; i-- > 0;) {
            b->entries[i].next = free_;
            free_ = &b->entries[i];
        }
    }

    std::atomic_flag busy_;
    Entry* free_ = nullptr;
    Block* blocks_ = nullptr;
    size_t inUse_ = 0;
};

// Class-level allocation of `Derived` from a pool of its own, blocks of `PerBlock` entries.
// Adds neither fields nor virtual functions.
template <class Derived, size_t PerBlock>
class PooledRect {
public:
    static void* operator new(size_t) { return Pool().Take(); }
    static void operator delete(void* p) { Pool().Give(p); }
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}

    // Called once at the end of a project's destruction; the pool keeps its blocks.
    static void CleanupPool() {}
    // Entries of the pool in use (for leak checks).
    static size_t PoolInUse() { return Pool().InUse(); }

private:
    static auto& Pool()
    {
        static RectPool<sizeof(Derived), PerBlock> pool;
        return pool;
    }
};
