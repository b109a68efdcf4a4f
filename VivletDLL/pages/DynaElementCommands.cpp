/*
 * Loads script commands from an archive and runs each one as a single call on the page. Loading
 * reads the element name, and for a text command its text source as well; storing writes nothing.
 * The commands that show an object, set a text or open an edit field put the name through the
 * clone handler, while the two that remove something pass the stored name as it is.
 */
#include "pages/DynaElementCommands.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "core/DynaCloneHandler.h"
#include "pages/Page.h"

IMPLEMENT_ARCHIVED(DynaObjectCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillObjectCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaTextCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaEditCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillEditCom, DynaCom, 1)

short DynaObjectCom::s_schema = -1;
short DynaKillObjectCom::s_schema = -1;
short DynaTextCom::s_schema = -1;
short DynaEditCom::s_schema = -1;
short DynaKillEditCom::s_schema = -1;

namespace {
// The schema fields start from a constant, so they already hold -1 when these objects are
// constructed with their addresses.
const SchemaVersionRegistry g_object(&DynaObjectCom::s_schema);
const SchemaVersionRegistry g_killObject(&DynaKillObjectCom::s_schema);
const SchemaVersionRegistry g_text(&DynaTextCom::s_schema);
const SchemaVersionRegistry g_edit(&DynaEditCom::s_schema);
const SchemaVersionRegistry g_killEdit(&DynaKillEditCom::s_schema);
} // namespace

void DynaObjectCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaObjectCom::Execute(Page* page, DynaCloneHandler* clone)
{
    page->Object(Name(page, clone));
}

void DynaKillObjectCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaKillObjectCom::Execute(Page* page, DynaCloneHandler*)
{
    page->RemoveObject(m_name);
}

DynaTextCom::~DynaTextCom()
{
    // Still null when the command was default-constructed and never loaded.
    SimpString::Release(m_text);
}

void DynaTextCom::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    ReadName(ar, s_schema, 2, 2, 3);
    // The text source follows the name in the record, so the two reads can't be swapped.
    m_text = SimpString::ReadSource(ar);
}

CString DynaTextCom::GetText(Page* page)
{
    return SimpString::Char(m_text, page, nullptr);
}

void DynaTextCom::Execute(Page* page, DynaCloneHandler* clone)
{
    // The same handler resolves both the name and the text, so a clone's text lands in that
    // clone's element. Without a handler the stored name is used unchanged.
    CString name = clone ? clone->StringReplace(m_name) : CString(m_name);
    page->Text(name, SimpString::Char(m_text, page, clone));
}

void DynaEditCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 1, 1, 2);
}

void DynaEditCom::Execute(Page* page, DynaCloneHandler* clone)
{
    page->Edit(Name(page, clone));
}

void DynaKillEditCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaKillEditCom::Execute(Page* page, DynaCloneHandler*)
{
    page->KillEdit(m_name);
}
