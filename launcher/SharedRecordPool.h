// SharedRecordPool: slots for SettingsRecords in a chain of shared blocks, with the SettingsLock
// in the chain's header block (block 0: first data block, lock counter, the holder's thread and
// process).
//
// A data block is 70700 bytes: the number of the next data block (0 = last), the highest slot
// in use (-1 = none), the slot count (1), then the slots of 70688 bytes: a record and an in-use
// byte. The lock guards the chain and every record.
#pragma once

#include "SettingsLock.h"
#include "SettingsRecord.h"
#include "SharedBlockAllocator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SharedRecordPool : public ISharedRootClient {
public:
    static constexpr unsigned kBlockSize = 70700;
    static constexpr unsigned kSlotSize = 70688;
    static constexpr unsigned kSlotsOffset = 12;

    explicit SharedRecordPool(const KwString& baseName);
    ~SharedRecordPool() override;
    SharedRecordPool(const SharedRecordPool&) = delete;
    SharedRecordPool& operator=(const SharedRecordPool&) = delete;

    void OnRootMapped(bool created, void* header, ISharedBlockAllocator* allocator) override;

    // False when the root, the header or a block of the chain could not be had.
    bool Usable() const { return lock_ && !broken_; }
    // Null when no slot could be had.
    SettingsRecord* AllocateRecord();
    void FreeRecord(SettingsRecord* record);
    // The caller holds the lock.
    bool First(SettingsRecord*& record);
    bool Next(SettingsRecord*& record);

    bool Lock() { return lock_ && lock_->Lock(); }
    void Unlock() { lock_->Unlock(); }
    SettingsLock* GetLock() { return lock_.get(); }

private:
    struct BlockHeader {
        int32_t nextBlock;
        int32_t highestUsedSlot;
        int32_t slotCount;
    };
    static BlockHeader* Header(unsigned char* block) { return reinterpret_cast<BlockHeader*>(block); }
    static unsigned char* Slot(unsigned char* block, int index) { return block + kSlotsOffset + kSlotSize * index; }
    static unsigned char& InUse(unsigned char* block, int index) { return Slot(block, index)[sizeof(SettingsRecord)]; }

    int32_t AddBlock();
    // Maps the blocks other processes appended to the chain; false for a broken chain.
    bool MapAppended();
    SettingsRecord* TakeFreeSlot(unsigned char* block);

    std::string holdersFile_;
    std::unique_ptr<SharedBlockAllocator> allocator_;
    ISharedBlockAllocator* client_ = nullptr;
    int32_t* firstBlock_ = nullptr;
    std::unique_ptr<SettingsLock> lock_;
    std::vector<unsigned char*> blocks_;
    size_t cursor_ = 0;
    int slotIndex_ = 0;
    bool broken_ = false;
};
