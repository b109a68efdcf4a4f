/*
 * Reserves address space with mmap and switches its pages between usable and inaccessible with
 * mprotect. A map from base address to size, guarded by one mutex, records the reservations;
 * commits and decommits must fall inside a single entry, and a release removes the whole entry.
 */
#include "win32/VirtualMemory.h"

#include "win32/LastError.h"

#include <map>
#include <mutex>
#include <sys/mman.h>

namespace {

struct Reservations {
    std::mutex lock;
    std::map<char*, size_t> sizes;
};

Reservations& TheReservations()
{
    static Reservations* reservations = new Reservations;
    return *reservations;
}

int Protection(DWORD protect)
{
    // Any other protection value gives no access.
    return protect == PAGE_READWRITE ? PROT_READ | PROT_WRITE : protect == PAGE_READONLY ? PROT_READ : PROT_NONE;
}

// True when [address, address + size) lies inside one reservation.
bool Reserved(char* address, size_t size)
{
    Reservations& reservations = TheReservations();
    // The caller must hold the lock. upper_bound finds the first base above address, so the entry
    // before it is the only one that can contain address.
    auto after = reservations.sizes.upper_bound(address);
    if (after == reservations.sizes.begin())
        return false;
    auto found = std::prev(after);
    // The second test refuses a size larger than the reservation even if address + size wraps
    // round.
    return address + size <= found->first + found->second && size <= found->second;
}

} // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
    if (size == 0 || !(type & (MEM_RESERVE | MEM_COMMIT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Reservations& reservations = TheReservations();
    std::lock_guard<std::mutex> guard(reservations.lock);
    if (type & MEM_RESERVE) {
        void* base = mmap(nullptr, size, (type & MEM_COMMIT) ? Protection(protect) : PROT_NONE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        reservations.sizes[static_cast<char*>(base)] = size;
        return base;
    }
    const size_t page = 4096;
    // mprotect needs a page-aligned start, so the range grows downwards: address 0x12345 with size
    // 0x100 becomes start 0x12000 and length 0x445.
    char* start = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~(page - 1));
    size_t length = static_cast<size_t>(static_cast<char*>(address) + size - start);
    if (!address || !Reserved(start, length) || mprotect(start, length, Protection(protect)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return address;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type)
{
    Reservations& reservations = TheReservations();
    std::lock_guard<std::mutex> guard(reservations.lock);
    char* base = static_cast<char*>(address);
    if (type == MEM_RELEASE) {
        auto found = reservations.sizes.find(base);
        if (found == reservations.sizes.end() || size != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        munmap(base, found->second);
        reservations.sizes.erase(found);
        return TRUE;
    }
    if (type == MEM_DECOMMIT && Reserved(base, size) && mprotect(base, size, PROT_NONE) == 0) {
        // Drops the contents, so these private anonymous pages read as zero when committed again.
        madvise(base, size, MADV_DONTNEED);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
