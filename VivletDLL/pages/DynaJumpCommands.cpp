/*
 * Loads the jump commands and runs them as calls on the page. Gosub and goto share one record
 * layout, a label followed by a parameter, and pass both on as stored; return carries no data of
 * its own. Storing goes no further than the base class.
 */
#include "pages/DynaJumpCommands.h"

#include "pages/Page.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"

IMPLEMENT_ARCHIVED(DynaGosub, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaGoto, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaReturn, DynaCom, 1)

short DynaGosub::s_schema = -1;
short DynaGoto::s_schema = -1;
short DynaReturn::s_schema = -1;

namespace {

const SchemaVersionRegistry g_gosubSchema(&DynaGosub::s_schema);
const SchemaVersionRegistry g_gotoSchema(&DynaGoto::s_schema);
const SchemaVersionRegistry g_returnSchema(&DynaReturn::s_schema);

// Takes the calling class's own schema field by reference, so both commands share this code but
// keep separate schemas. The label must be read before the parameter.
void LoadJump(CArchive& ar, short& schema, CString& label, CString& param)
{
    SchemaVersionRegistry::Read(ar, schema, 2, 2, 3);
    label = SimpString::LoadPooled(ar);
    param = SimpString::LoadPooled(ar);
}

} // namespace

void DynaGosub::Serialize(CArchive& ar)
{
    // The base part comes first in the record, ahead of the schema and the names.
    DynaCom::Serialize(ar);
    if (ar.IsLoading())
        LoadJump(ar, s_schema, m_label, m_param);
}

void DynaGosub::Execute(Page* page, DynaCloneHandler*)
{
    page->Gosub(m_label, m_param);
}

void DynaGoto::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsLoading())
        LoadJump(ar, s_schema, m_label, m_param);
}

void DynaGoto::Execute(Page* page, DynaCloneHandler*)
{
    page->Goto(m_label, m_param);
}

void DynaReturn::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsLoading())
        SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

void DynaReturn::Execute(Page* page, DynaCloneHandler*)
{
    page->Return(0);
}
