// Reads an object field of each kind an archive holds: a text source, a folder name, a script
// command, a project. Built by tools/archive-reads: through ArchiveOwnership it compiles; with
// PLAIN_READ each field is read by the plain `ar >>`, which must not compile.
#include "core/ArchiveOwnership.h"
#include "core/CObString.h"
#include "core/SimpString.h"
#include "pages/DynaCom.h"
#include "runtime/Project.h"

namespace {

template <class T> T* ReadField(CArchive& ar)
{
    T* field = nullptr;
#ifdef PLAIN_READ
    ar >> field;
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
