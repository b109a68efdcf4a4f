/*
 * Makes, opens and closes numbered shared memory blocks and keeps a private list of those this
 * process has mapped. The constructor takes the mutex, maps the root, makes or opens block 0 and
 * hands its address to the client. Allocate draws the next number from the root, MapBlock opens a
 * block by number, and the two free calls drop only this process's mapping. The mutex is taken
 * again by calls made while it is held, so it must be recursive.
 */
#include "SharedBlockAllocator.h"

#include "TraceLogStd.h"
#include "win32/FileMapping.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/Mutex.h"
#include "win32/Wait.h"

#include <algorithm>

namespace {

// How often a waiter for the mutex says in the log that it still waits.
constexpr DWORD kMutexWaitNote = 3000;
// Every block is made this much larger than asked; the extra bytes are never used.
constexpr unsigned kBlockSlack = 4;

void* MapWhole(HANDLE mapping)
{
    return MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
}

// Takes over the result of a TakeMutex call that has already run; with held false it releases
// nothing, so a failed wait needs no special case at the end of a scope.
class MutexHold {
public:
    MutexHold(HANDLE mutex, bool held) : mutex_(mutex), held_(held) {}
    ~MutexHold() { Release(); }
    void Release()
    {
        if (held_)
            ReleaseMutex(mutex_);
        held_ = false;
    }
    bool Held() const { return held_; }

private:
    HANDLE mutex_;
    bool held_;
};

} // namespace

SharedBlockAllocator::SharedBlockAllocator(const KwString& baseName, ISharedRootClient* client, unsigned headerSize)
    : baseName_(baseName)
{
    KwString mutexName = baseName_ + "Mutex";
    mutex_ = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, mutexName);
    if (!mutex_)
        mutex_ = CreateMutexA(nullptr, FALSE, mutexName);
    if (!mutex_)
        return;
    MutexHold hold(mutex_, TakeMutex());
    if (!hold.Held())
        return;
    root_.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, baseName_);
    root_.view = root_.mapping ? MapWhole(root_.mapping) : nullptr;
    if (!root_.view)
        return;
    rootData_ = static_cast<int32_t*>(root_.view);
    // A fresh mapping is zero-filled, so a count of 0 means that no process has drawn block 0 yet.
    // The client is called with the mutex still held, which keeps another process's constructor
    // from opening a half-written header.
    if (rootData_[0] == 0) {
        rootData_[1] = -1;
        // The record pool asks for 8 bytes: that is 12 here and 16 with the slack in Allocate,
        // just enough for the four 32-bit words it writes.
        void* header = Allocate(headerSize + 4);
        if (header)
            client->OnRootMapped(true, header, this);
        return;
    }
    void* header = MapBlock(0);
    // The client takes the settings lock now; it must not wait for that under this mutex.
    hold.Release();
    if (header)
        client->OnRootMapped(false, header, this);
}

SharedBlockAllocator::~SharedBlockAllocator()
{
    if (!mutex_)
        return;
    bool held = TakeMutex();
    for (SharedBlock* block : blocks_) {
        Unmap(block);
        delete block;
    }
    blocks_.clear();
    Unmap(&root_);
    if (held)
        ReleaseMutex(mutex_);
    CloseHandle(mutex_);
}

bool SharedBlockAllocator::TakeMutex()
{
    // The mutex goes with a holder that dies, so a holder that keeps it lives (a slow disk, a
    // stopped process): it is waited for, as the settings lock waits, and the wait is logged.
    for (DWORD waited = 0;; waited += kMutexWaitNote) {
        DWORD result = WaitForSingleObject(mutex_, kMutexWaitNote);
        // An abandoned mutex is owned by the waiter too, so it counts as taken and must be
        // released like any other.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
            return true;
        if (result != WAIT_TIMEOUT) {
            TraceLog(1).Format(0, "SharedBlockAllocator: no access to \"%sMutex\" (error %lu)", (const char*)baseName_,
                static_cast<unsigned long>(GetLastError()));
            return false;
        }
        // At the first timeout waited is still 0, so the log says 3 s, then 6 s.
        TraceLog(1).Format(1, "SharedBlockAllocator: waits for \"%sMutex\", held by a living process, for %lu s",
            (const char*)baseName_, static_cast<unsigned long>((waited + kMutexWaitNote) / 1000));
    }
}

// Copes with a half-opened block and clears both fields, so a second call does nothing. The
// SharedBlock itself is left to the caller, since root_ is a member and not made with new.
void SharedBlockAllocator::Unmap(SharedBlock* block)
{
    if (block->view)
        UnmapViewOfFile(block->view);
    if (block->mapping)
        CloseHandle(block->mapping);
    block->view = nullptr;
    block->mapping = nullptr;
}

KwString SharedBlockAllocator::BlockName(int32_t number) const
{
    KwString name;
    name.Format("%s_%ld", (const char*)baseName_, static_cast<long>(number));
    return name;
}

void* SharedBlockAllocator::Allocate(unsigned size)
{
    if (!mutex_ || !rootData_)
        return nullptr;
    int32_t number;
    {
        MutexHold hold(mutex_, TakeMutex());
        if (!hold.Held())
            return nullptr;
        // The number is used up even if the mapping below fails: a gap may remain, but no number
        // is given out twice.
        number = rootData_[0]++;
    }
    auto* block = new SharedBlock;
    block->number = number;
    block->mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size + kBlockSlack,
        BlockName(number));
    block->view = block->mapping ? MapWhole(block->mapping) : nullptr;
    if (!block->view) {
        Unmap(block);
        delete block;
        return nullptr;
    }
    MutexHold hold(mutex_, TakeMutex());
    blocks_.push_back(block);
    return block->view;
}

void* SharedBlockAllocator::MapBlock(int32_t number, SharedBlock** out)
{
    if (!mutex_)
        return nullptr;
    MutexHold hold(mutex_, TakeMutex());
    if (!hold.Held())
        return nullptr;
    auto* block = new SharedBlock;
    block->number = number;
    block->mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, BlockName(number));
    block->view = block->mapping ? MapWhole(block->mapping) : nullptr;
    if (!block->view) {
        Unmap(block);
        delete block;
        return nullptr;
    }
    blocks_.push_back(block);
    if (out)
        *out = block;
    return block->view;
}

void SharedBlockAllocator::FreeView(void* view)
{
    if (!mutex_)
        return;
    MutexHold hold(mutex_, TakeMutex());
    auto found = std::find_if(blocks_.begin(), blocks_.end(), [&](SharedBlock* b) { return b->view == view; });
    if (found == blocks_.end())
        return;
    Unmap(*found);
    delete *found;
    blocks_.erase(found);
}

void SharedBlockAllocator::FreeBlock(SharedBlock* block)
{
    if (!mutex_)
        return;
    MutexHold hold(mutex_, TakeMutex());
    // The pointer is looked up before it is followed, so one that is not in the list is never
    // dereferenced.
    auto found = std::find(blocks_.begin(), blocks_.end(), block);
    if (found == blocks_.end())
        return;
    Unmap(block);
    delete block;
    blocks_.erase(found);
}

int32_t SharedBlockAllocator::GetBlockNumber(void* view)
{
    if (!mutex_)
        return 0;
    MutexHold hold(mutex_, TakeMutex());
    for (SharedBlock* block : blocks_)
        if (block->view == view)
            return block->number;
    // 0 is also the header block's number, so only a caller asking about another block, as
    // AddBlock does, can read it as not found.
    return 0;
}
