/*
 * Checks that an object read from an archive gets a single owner. Scope objects form a chain
 * through g_scope, and the innermost one holds the claims and references that the read functions
 * record. Owning reads go through Claim, non-owning ones through Remember. With no scope open both
 * do nothing, so reads still work but duplicate owners pass unnoticed.
 */
#include "core/ArchiveOwnership.h"

#include "mfc/CException.h"

namespace {

ArchiveOwnership::Scope* g_scope = nullptr;

} // namespace

void ArchiveOwnership::Remember(CObject* object)
{
    // The set's insert succeeds once per object, which keeps repeats out of the ordered list.
    if (object && g_scope && g_scope->m_referenced.insert(object).second)
        g_scope->m_references.push_back(object);
}

// An object of a class nobody asked for is refused, but it was read: the load takes it with the
// others that nobody owns.
CObject* ArchiveOwnership::ReadOfClassName(CArchive& ar, const char* className)
{
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    CObject* object = ar.ReadObject(cls);
    if (object && !cls) {
        Remember(object);
        AfxThrowArchiveException(CArchiveException::badClass);
    }
    return object;
}

// Scopes must close in reverse order of opening. An inner scope starts with empty claims and does
// not consult the outer one's.
ArchiveOwnership::Scope::Scope() : m_outer(g_scope)
{
    g_scope = this;
}

ArchiveOwnership::Scope::~Scope()
{
    g_scope = m_outer;
}

ArchiveOwnership::Scope* ArchiveOwnership::Current()
{
    return g_scope;
}

void ArchiveOwnership::Claim(CArchive& ar, const CObject* object)
{
    if (!object || !g_scope)
        return;
    // The unfinished test comes first, so an object refused for it is not entered among the
    // claims.
    if (ar.IsUnfinished(object) || !g_scope->m_claims.insert(object).second)
        AfxThrowArchiveException(CArchiveException::badIndex);
}

CObject* ArchiveOwnership::ReadUnclaimed(CArchive& ar, const CRuntimeClass* cls)
{
    return ar.ReadObject(cls);
}

CObject* ArchiveOwnership::ReadOwned(CArchive& ar, const CRuntimeClass* cls)
{
    CObject* object = ReadUnclaimed(ar, cls);
    Claim(ar, object);
    return object;
}

CObject* ArchiveOwnership::ReadOwned(CArchive& ar, const char* className)
{
    CObject* object = ReadOfClassName(ar, className);
    Claim(ar, object);
    return object;
}

void ArchiveOwnership::ReadOwnedList(CArchive& ar, const CRuntimeClass* cls, CObList& list)
{
    // If a claim throws, the objects appended before it stay in list.
    while (CObject* object = ReadOwned(ar, cls))
        list.AddTail(object);
}

void ArchiveOwnership::ReadOwnedList(CArchive& ar, const char* className, CObList& list)
{
    while (CObject* object = ReadOwned(ar, className))
        list.AddTail(object);
}

ArchiveOwnership::Held ArchiveOwnership::ReadHeld(CArchive& ar, const char* className,
                                                 bool (*mayOwn)(const CObject*))
{
    // A count that has not grown after the read means a back reference: 7 before and 7 after is an
    // object read earlier.
    const size_t loaded = ar.GetLoadedCount();
    CObject* object = ReadOfClassName(ar, className);
    Held held{object, false};
    if (!object)
        return held;
    if (ar.IsUnfinished(object))
        AfxThrowArchiveException(CArchiveException::badIndex);
    if (ar.GetLoadedCount() == loaded || !mayOwn(object)) {
        Remember(object);
        return held;
    }
    Claim(ar, object);
    held.owned = true;
    return held;
}

CObject* ArchiveOwnership::ReadReference(CArchive& ar, const char* className)
{
    CObject* object = ReadOfClassName(ar, className);
    Remember(object);
    return object;
}
