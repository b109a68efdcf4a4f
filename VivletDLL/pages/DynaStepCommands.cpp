/*
 * Loads the three stepping commands, whose only data beyond the base class is a schema record, and
 * carries out DynaSingleStep by handing it to the page. The other two act through their command
 * type alone.
 */
#include "pages/DynaStepCommands.h"

#include "pages/Page.h"

#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(DynaStartSingleStep, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaStopSingleStep, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaSingleStep, DynaCom, 1)

short DynaStartSingleStep::s_schema = -1;
short DynaStopSingleStep::s_schema = -1;
short DynaSingleStep::s_schema = -1;

namespace {

const SchemaVersionRegistry g_startSchema(&DynaStartSingleStep::s_schema);
const SchemaVersionRegistry g_stopSchema(&DynaStopSingleStep::s_schema);
const SchemaVersionRegistry g_stepSchema(&DynaSingleStep::s_schema);

// The schema is the calling class's own static, so each class passes its own. When storing, no
// record is written.
void ReadRecord(CArchive& ar, short& schema)
{
    if (ar.IsLoading())
        SchemaVersionRegistry::Read(ar, schema, 1, 1, 2);
}

} // namespace

void DynaStartSingleStep::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    ReadRecord(ar, s_schema);
}

void DynaStopSingleStep::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    ReadRecord(ar, s_schema);
}

void DynaSingleStep::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    ReadRecord(ar, s_schema);
}

void DynaSingleStep::Execute(Page* page, DynaCloneHandler*)
{
    page->PerformSingleStep();
}
