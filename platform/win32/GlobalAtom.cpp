#include "win32/GlobalAtom.h"

#include "win32/AtomTable.h"
#include "win32/LastError.h"

#include <cstring>

using namespace vivlet;

namespace {

SharedAtomTable& Atoms()
{
    static auto* table = new SharedAtomTable("atoms", true);
    return *table;
}

} // namespace

ATOM GlobalAddAtomA(LPCSTR name)
{
    return Atoms().Add(name);
}

ATOM GlobalFindAtomA(LPCSTR name)
{
    return Atoms().Find(name);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    return Atoms().Delete(atom) ? 0 : atom;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    if (!Atoms().Name(atom, name)) {
        buffer[0] = 0;
        return 0;
    }
    size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

size_t vivlet::GlobalDeleteAtomsExtending(const std::string& prefix)
{
    return Atoms().DeleteExtending(prefix);
}
