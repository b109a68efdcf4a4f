#include "pages/DynaCancelCommands.h"

#include "core/SchemaVersionRegistry.h"

IMPLEMENT_SERIAL(DynaKillCancel, DynaCom, 1)

short DynaKillCancel::s_schema = -1;

namespace {
const SchemaVersionRegistry g_killCancelSchema(&DynaKillCancel::s_schema);
} // namespace

void DynaKillCancel::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_kind;
}
