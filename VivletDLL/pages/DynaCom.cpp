#include "pages/DynaCom.h"

#include "core/SchemaVersionRegistry.h"
#include "core/BfxMessageBox.h"

#include "mfc/CException.h"

short DynaCom::s_schema = -1;

namespace {
const SchemaVersionRegistry g_schema(&DynaCom::s_schema);
}

// The abstract class has no objects of its own: an archive that names it is broken.
CObject* DynaCom::CreateObject()
{
    BfxMessageBox("Object of pure virtual class DynaCom in archive", 0, 0);
    AfxThrowUserException();
}

IMPLEMENT_RUNTIMECLASS(DynaCom, CObject, 1, DynaCom::CreateObject)

long DynaCom::ExecuteValue(Page*, DynaCloneHandler*)
{
    return -1;
}

void DynaCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        SchemaVersionRegistry::Read(ar, s_schema, 3, 3, 5);
}
