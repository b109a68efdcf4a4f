// Reads an object field of each kind an archive holds: a text source, a folder name, a script
// command, a project. Built by tools/archive-reads: through ArchiveOwnership it compiles; with
// PLAIN_READ each field is read by the plain `ar >>`, with CAST_READ as a plain object pointer,
// and with MEMBER_READ and DIRECT_READ by the archive's own ReadObject (through a member pointer,
// or called with its parenthesis on the next line), none of which may compile.
#include "core/ArchiveOwnership.h"
#include "core/CObString.h"
#include "core/SimpString.h"
#include "pages/DynaCom.h"
#include "runtime/Project.h"

namespace {

template <class T> T* ReadField(CArchive& ar)
{
    T* field = nullptr;
#if defined(PLAIN_READ)
    ar >> field;
#elif defined(CAST_READ)
    ar >> reinterpret_cast<CObject*&>(field);
#elif defined(MEMBER_READ)
    CObject* (CArchive::*read)(const CRuntimeClass*) = &CArchive::ReadObject;
    field = static_cast<T*>((ar.*read)(T::ArchivedClass()));
#elif defined(DIRECT_READ)
    field = static_cast<T*>(ar.ReadObject
        (T::ArchivedClass()));
#else
    field = static_cast<T*>(ArchiveOwnership::ReadOwned(ar, T::ArchivedClass()));
#endif
    return field;
}

} // namespace

void ReadFields(CArchive& ar)
{
    ReadField<SimpString>(ar);
    ReadField<CObString>(ar);
    ReadField<DynaCom>(ar);
    ReadField<Project>(ar);
}
