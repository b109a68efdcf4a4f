/*
 * Maps numeric handle values to shared objects and gives out the process-wide wait lock. AddHandle
 * stores a reference under a fresh value, ObjectFromHandle returns another reference to it, and
 * CloseHandle removes the stored one, so an object in use outlives its handle. The table has its
 * own lock, separate from the wait lock, held only for the lookup or change itself.
 */
#include "win32/KernelObject.h"

#include "win32/LastError.h"
#include "win32/Process.h"
#include "win32/Thread.h"

#include <unordered_map>

// By default an object can never be taken; waitable kinds override this.
KernelObject::Take KernelObject::TryTake(DWORD)
{
    return Take::No;
}

void KernelObject::Untake(DWORD)
{
}

bool KernelObject::ChangesOutside() const
{
    return false;
}

namespace {

std::mutex& WaitMutex()
{
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static std::mutex waitMutex;
    return waitMutex;
}

struct HandleTable {
    std::mutex lock;
    uintptr_t next = 0x1000;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Handles()
{
    // Never destroyed: threads and exit handlers may close handles while the process ends.
    static HandleTable* table = new HandleTable;
    return *table;
}

} // namespace

std::unique_lock<std::mutex> LockWaits()
{
    return std::unique_lock<std::mutex>(WaitMutex());
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    uintptr_t value = table.next;
    // Values run 0x1000, 0x1004, 0x1008 and leave the low two bits clear.
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle)
{
    // These two handles have no table entry of their own here, so they are resolved before the
    // lookup.
    if (handle == GetCurrentProcess())
        return CurrentProcessObject();
    if (handle == GetCurrentThread())
        return CurrentThreadObject();
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

void SetLastErrorInvalidHandle()
{
    SetLastError(ERROR_INVALID_HANDLE);
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        HandleTable& table = Handles();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moving the reference out first keeps the object alive past the erase and the end of the
        // guard.
        object = std::move(found->second);
        table.objects.erase(found);
    }
    // The last reference may go here, outside the table lock: an object's destructor may
    // close files or take other locks.
    object.reset();
    return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
    DWORD, BOOL, DWORD options)
{
    if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess() || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Duplicating the current-thread handle thus yields a table handle that names that thread from
    // any other thread.
    auto object = ObjectFromHandle(source);
    if (!object)
        return FALSE;
    *target = AddHandle(object);
    // The source closes only after the new handle holds its reference, so the object survives.
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}
