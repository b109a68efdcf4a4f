/*
 * Loads the name of an active object from the archive and, when executed, looks it up on the page
 * and continues it. An empty name or one the page does not know does nothing.
 */
#include "pages/DynaCont.h"

#include "pages/Page.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "runtime/ActiveObject.h"

IMPLEMENT_ARCHIVED(DynaCont, DynaCom, 1)

short DynaCont::s_schema = -1;

namespace {
const SchemaVersionRegistry g_contSchema(&DynaCont::s_schema);
} // namespace

void DynaCont::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = SimpString::LoadPooled(ar);
}

void DynaCont::Execute(Page* page, DynaCloneHandler*)
{
    if (m_name.IsEmpty())
        return;
    if (ActiveObject* object = page->GetAO(m_name))
        object->Continue();
}
