/*
 * Hands out settings records in shared memory, so that processes using the same base name find one
 * another's records. Block 0 is a header with the first record block's number and the words of the
 * settings lock; each record block holds one slot and the next block's number, and 0 ends the
 * chain. OnRootMapped builds or walks the chain, AllocateRecord extends it, and First and Next
 * read it. blocks_ lists the mapped blocks in chain order.
 */
#include "SharedRecordPool.h"

#include "win32/RuntimeFolder.h"

#include <cstring>

static_assert(sizeof(SettingsRecord) + 8 == SharedRecordPool::kSlotSize);
// One slot fills the block behind its header, which is why the slot loops below go no further than
// index 0.
static_assert(SharedRecordPool::kSlotsOffset + SharedRecordPool::kSlotSize == SharedRecordPool::kBlockSize);

SharedRecordPool::SharedRecordPool(const KwString& baseName)
{
    // The lock's holders file lies beside the header's mapping, in the runtime folder.
    std::string folder = RuntimeFolder();
    if (!folder.empty())
        holdersFile_ = folder + "/" + RuntimeObjectName("mapping", std::string(baseName) + "_0") + ".holders";
    // The allocator's constructor calls OnRootMapped before it returns, so holdersFile_ must be
    // set by now; allocator_ is still empty during that call, hence client_.
    allocator_ = std::make_unique<SharedBlockAllocator>(baseName, this, 8);
}

SharedRecordPool::~SharedRecordPool()
{
    // The lock points into the header block, which the allocator unmaps, so it goes first.
    lock_.reset();
    allocator_.reset();
}

void SharedRecordPool::OnRootMapped(bool created, void* header, ISharedBlockAllocator* allocator)
{
    client_ = allocator;
    auto* words = static_cast<int32_t*>(header);
    firstBlock_ = words;
    auto* owner = reinterpret_cast<uint32_t*>(words + 2);
    // The header's last word, beside the holder's thread, names the holder's process; the two
    // lie at offset 8 of a mapping's start, 8-byte aligned.
    lock_ = std::make_unique<SettingsLock>(words + 1, owner, holdersFile_);
    if (created) {
        // The header drew number 0, so a record block's number is above it and a result of 0 means
        // failure.
        int32_t first = AddBlock();
        *firstBlock_ = first;
        broken_ = first == 0;
        *owner = 0;
        words[3] = 0;
        --words[1];
        return;
    }
    if (!lock_->Lock()) {
        broken_ = true;
        return;
    }
    for (int32_t number = *firstBlock_; number != 0;) {
        auto* block = static_cast<unsigned char*>(client_->MapBlock(number));
        if (!block && blocks_.empty()) {
            // The chain's first block went with the last process that had it open, and with it
            // every record: a process keeps its record only with the whole chain mapped. The
            // chain starts anew with the next record.
            *firstBlock_ = 0;
            break;
        }
        // A gap further on hides the blocks behind it, so the pool is marked broken and the chain
        // is left as it is.
        if (!block) {
            broken_ = true;
            break;
        }
        blocks_.push_back(block);
        number = Header(block)->nextBlock;
    }
    lock_->Unlock();
}

// Leaves the linking to the caller: the block is in blocks_ at once, but other processes find it
// only when its number is stored in the chain.
int32_t SharedRecordPool::AddBlock()
{
    auto* block = static_cast<unsigned char*>(client_->Allocate(kBlockSize));
    if (!block)
        return 0;
    std::memset(block, 0, kBlockSize);
    Header(block)->slotCount = 1;
    Header(block)->highestUsedSlot = -1;
    blocks_.push_back(block);
    return client_->GetBlockNumber(block);
}

bool SharedRecordPool::MapAppended()
{
    if (broken_)
        return false;
    // With no block mapped yet, the chain another process may have begun starts at the header.
    int32_t next = blocks_.empty() ? *firstBlock_ : Header(blocks_.back())->nextBlock;
    while (next != 0) {
        auto* block = static_cast<unsigned char*>(client_->MapBlock(next));
        if (!block) {
            broken_ = true;
            return false;
        }
        blocks_.push_back(block);
        next = Header(block)->nextBlock;
    }
    return true;
}

SettingsRecord* SharedRecordPool::TakeFreeSlot(unsigned char* block)
{
    BlockHeader* header = Header(block);
    // slotCount lies in shared memory; a block with a value other than 1 offers no slot.
    int count = header->slotCount == 1 ? 1 : 0;
    for (int i = 0; i < count; ++i)
        if (!InUse(block, i)) {
            InUse(block, i) = 1;
            if (header->highestUsedSlot < i)
                header->highestUsedSlot = i;
            return reinterpret_cast<SettingsRecord*>(Slot(block, i));
        }
    return nullptr;
}

// Tries the blocks already mapped, then those other processes have appended, and makes a new one
// only when no slot is free in either.
SettingsRecord* SharedRecordPool::AllocateRecord()
{
    if (!Usable())
        return nullptr;
    SettingsLockHold hold(*lock_);
    for (unsigned char* block : blocks_)
        if (SettingsRecord* record = TakeFreeSlot(block))
            return record;
    size_t mapped = blocks_.size();
    if (!MapAppended())
        return nullptr;
    for (size_t i = mapped; i < blocks_.size(); ++i)
        if (SettingsRecord* record = TakeFreeSlot(blocks_[i]))
            return record;
    // Read before AddBlock, which appends to blocks_; afterwards back() would be the new block,
    // and it would be linked to itself.
    unsigned char* last = blocks_.empty() ? nullptr : blocks_.back();
    int32_t number = AddBlock();
    if (number == 0)
        return nullptr;
    if (last)
        Header(last)->nextBlock = number;
    else
        *firstBlock_ = number;
    return TakeFreeSlot(blocks_.back());
}

void SharedRecordPool::FreeRecord(SettingsRecord* record)
{
    if (!Usable())
        return;
    SettingsLockHold hold(*lock_);
    for (unsigned char* block : blocks_) {
        BlockHeader* header = Header(block);
        for (int i = 0; i <= header->highestUsedSlot && i < 1; ++i) {
            if (reinterpret_cast<unsigned char*>(record) != Slot(block, i))
                continue;
            InUse(block, i) = 0;
            // Freeing slot 0 lowers the mark from 0 to -1; the block stays in the chain for a
            // later record.
            while (header->highestUsedSlot >= 0 && !InUse(block, header->highestUsedSlot))
                --header->highestUsedSlot;
            return;
        }
    }
}

bool SharedRecordPool::First(SettingsRecord*& record)
{
    if (!Usable() || !MapAppended())
        return false;
    cursor_ = 0;
    slotIndex_ = 0;
    return Next(record);
}

bool SharedRecordPool::Next(SettingsRecord*& record)
{
    while (cursor_ < blocks_.size()) {
        unsigned char* block = blocks_[cursor_];
        int highest = Header(block)->highestUsedSlot < 1 ? Header(block)->highestUsedSlot : 0;
        for (; slotIndex_ <= highest; ++slotIndex_)
            if (InUse(block, slotIndex_)) {
                // The index moves past the returned slot: at 1 with highest 0, the next call goes
                // on to the next block.
                record = reinterpret_cast<SettingsRecord*>(Slot(block, slotIndex_++));
                return true;
            }
        ++cursor_;
        slotIndex_ = 0;
    }
    return false;
}
