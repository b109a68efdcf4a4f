// Ownership of the objects an archive load creates. An archive may refer to one object from
// several places, but only one of them may own it, or it would be destroyed twice; and no object
// may own one whose record is still being read (itself or its container). Owners read their
// objects through ReadOwned, which refuses both while a load scope is open. References that do
// not own (a line's font, an item the reader drops) go through ReadReference; the scope keeps
// them, so the load can take those that nobody came to own. A holder that owns what it reads
// first and only refers to what it reads again goes through ReadHeld, which answers whether it
// now owns: no holder settles that by hand around a claim, which may throw.
#pragma once

#include "mfc/CArchive.h"
#include "mfc/CList.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

class ArchiveOwnership {
public:
    // The scope of one load; claims are checked while it is open.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        bool IsClaimed(const CObject* object) const { return m_claims.count(object) != 0; }
        // References read in this scope, in order, each once.
        const std::vector<CObject*>& GetReferences() const { return m_references; }

    private:
        friend class ArchiveOwnership;
        std::unordered_set<const CObject*> m_claims;
        std::vector<CObject*> m_references;
        std::unordered_set<const CObject*> m_referenced;
        Scope* m_outer;
    };

    // The open scope, or null.
    static Scope* Current();
    // Records the owner of object: the archive's bad-index exception when it already has one or
    // its record is not finished. Nothing outside a scope.
    static void Claim(CArchive& ar, const CObject* object);
    // One owned reference of class cls (or derived); null stays null.
    static CObject* ReadOwned(CArchive& ar, const CRuntimeClass* cls);
    // The same for a class known by name: while no class of that name is registered, only the
    // null reference can be read.
    static CObject* ReadOwned(CArchive& ar, const char* className);
    // Owned references until the null reference, appended to list as they are read.
    static void ReadOwnedList(CArchive& ar, const CRuntimeClass* cls, CObList& list);
    // The same for a class known by name: while no class of that name is registered, only the
    // null reference can be read.
    static void ReadOwnedList(CArchive& ar, const char* className, CObList& list);
    // A reference that does not own, to a class known by name (the same rule).
    static CObject* ReadReference(CArchive& ar, const char* className);

    // What a holder read, and whether it owns it: owned is set only once the claim has returned.
    struct Held {
        CObject* object = nullptr;
        bool owned = false;
    };
    // A reference to a class known by name (the same rule) that its reader owns when this read
    // created the object and mayOwn accepts it (an object that belongs elsewhere whoever holds
    // it, as a shared text source, is refused); a reference back to an object read before is
    // another holder's, or the load's. A reference to an unfinished record (the reader's own, or
    // one that encloses it) is the archive's bad-index exception, in a load scope or not: the
    // reader would hold itself.
    static Held ReadHeld(CArchive& ar, const char* className, bool (*mayOwn)(const CObject*));
    // An owned reference of class T that may repeat one the reader owns already (a tree that
    // several directions share): a new one is claimed and appended to owned, a repeat is not
    // claimed again. Null stays null and is not appended.
    template <class T> static T* ReadOwnedOnce(CArchive& ar, std::vector<T*>& owned)
    {
        T* object = static_cast<T*>(ReadUnclaimed(ar, T::ArchivedClass()));
        if (!object || std::find(owned.begin(), owned.end(), object) != owned.end())
            return object;
        Claim(ar, object);
        owned.push_back(object);
        return object;
    }
    // The first object of an archive, of class T or derived, owned by its reader (a load's
    // project, a test's record); null for the null reference. The one read of an archived class
    // that no record holds.
    template <class T> static T* ReadRoot(CArchive& ar) { return static_cast<T*>(ReadOwned(ar, T::ArchivedClass())); }

private:
    // Keeps object among the scope's references, for the load to take when nobody owns it.
    static void Remember(CObject* object);
    static CObject* ReadOfClassName(CArchive& ar, const char* className);
    static CObject* ReadUnclaimed(CArchive& ar, const CRuntimeClass* cls);
};
