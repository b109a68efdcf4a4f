// Numbered blocks of named shared memory under one base name: block n is the mapping
// "<base>_<n>", the root view "<base>" counts the blocks made so far, and the mutex
// "<base>Mutex" guards that count. Block numbers are never reused while the root exists.
#pragma once

#include "core/KwString.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <vector>

class ISharedBlockAllocator;

// Told once, from the allocator's constructor, where the header block (block 0) lies.
class ISharedRootClient {
public:
    virtual ~ISharedRootClient() = default;
    virtual void OnRootMapped(bool created, void* header, ISharedBlockAllocator* allocator) = 0;
};

struct SharedBlock {
    void* view = nullptr;
    int32_t number = 0;
    HANDLE mapping = nullptr;
};

class ISharedBlockAllocator {
public:
    virtual ~ISharedBlockAllocator() = default;
    virtual void* Allocate(unsigned size) = 0;
    virtual void FreeView(void* view) = 0;
    virtual int32_t GetBlockNumber(void* view) = 0;
    // Opens an existing block only: null when no process has it.
    virtual void* MapBlock(int32_t number, SharedBlock** block = nullptr) = 0;
    virtual void FreeBlock(SharedBlock* block) = 0;
};

class SharedBlockAllocator : public ISharedBlockAllocator {
public:
    SharedBlockAllocator(const KwString& baseName, ISharedRootClient* client, unsigned headerSize);
    ~SharedBlockAllocator() override;
    SharedBlockAllocator(const SharedBlockAllocator&) = delete;
    SharedBlockAllocator& operator=(const SharedBlockAllocator&) = delete;

    void* Allocate(unsigned size) override;
    void FreeView(void* view) override;
    int32_t GetBlockNumber(void* view) override;
    void* MapBlock(int32_t number, SharedBlock** block = nullptr) override;
    void FreeBlock(SharedBlock* block) override;

    KwString GetName() const { return baseName_; }
    bool HasMutex() const { return mutex_ != nullptr; }

private:
    // Waits at most ten seconds; a longer wait is logged and given up.
    bool TakeMutex();
    void Unmap(SharedBlock* block);
    KwString BlockName(int32_t number) const;

    KwString baseName_;
    HANDLE mutex_ = nullptr;
    SharedBlock root_;
    int32_t* rootData_ = nullptr;
    std::vector<SharedBlock*> blocks_;
};
