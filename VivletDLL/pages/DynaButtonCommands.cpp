/*
 * Loads the script commands that show, remove, disable and enable page buttons, and runs each as a
 * single call on the page. Serialize only loads; when storing it does nothing. Most named commands
 * evaluate their name through the clone handler, so that a cloned script reaches its own buttons.
 */
#include "pages/DynaButtonCommands.h"

#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "pages/Page.h"

#include "mfc/CException.h"

IMPLEMENT_ARCHIVED(DynaButtonCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillButtonCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaDisableButtons, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaEnableButtons, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaDisableButton, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaEnableButton, DynaCom, 1)

short DynaButtonCom::s_schema = -1;
short DynaKillButtonCom::s_schema = -1;
short DynaDisableButtons::s_schema = -1;
short DynaEnableButtons::s_schema = -1;
short DynaDisableButton::s_schema = -1;
short DynaEnableButton::s_schema = -1;

namespace {
// Each s_schema starts from a constant, so it holds its -1 before these constructors receive its
// address.
const SchemaVersionRegistry g_button(&DynaButtonCom::s_schema);
const SchemaVersionRegistry g_killButton(&DynaKillButtonCom::s_schema);
const SchemaVersionRegistry g_disableAll(&DynaDisableButtons::s_schema);
const SchemaVersionRegistry g_enableAll(&DynaEnableButtons::s_schema);
const SchemaVersionRegistry g_disable(&DynaDisableButton::s_schema);
const SchemaVersionRegistry g_enable(&DynaEnableButton::s_schema);
} // namespace

void DynaButtonCom::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    DynaCom::Serialize(ar);
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 3);
    // Schema 2 is refused outright; schema 1 holds the name as a string object and later ones as a
    // text source, so the wrong reader would misread the record.
    if (schema == 2)
        AfxThrowNotSupportedException();
    if (schema == 1)
        ReadNameObject(ar);
    else
        m_name = SimpString::ReadSource(ar);
}

void DynaButtonCom::Execute(Page* page, DynaCloneHandler* clone)
{
    page->Button(Name(page, clone));
}

void DynaKillButtonCom::Serialize(CArchive& ar)
{
    // The reading code is shared, so the class passes in its own s_schema.
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaKillButtonCom::Execute(Page* page, DynaCloneHandler*)
{
    // The stored name is used as it stands; a clone's text replacement does not reach it.
    page->RemoveButton(m_name);
}

void DynaDisableButtons::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    DynaCom::Serialize(ar);
    // The result is not needed, as no fields follow, but the call must stay to take the version
    // from the archive.
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

void DynaDisableButtons::Execute(Page* page, DynaCloneHandler*)
{
    page->DisableAllButtons();
}

void DynaEnableButtons::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    DynaCom::Serialize(ar);
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

void DynaEnableButtons::Execute(Page* page, DynaCloneHandler*)
{
    page->EnableAllButtons();
}

void DynaDisableButton::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 0, 1, 1);
}

void DynaDisableButton::Execute(Page* page, DynaCloneHandler* clone)
{
    // The name is evaluated at each run, so it can depend on the page and the clone.
    page->DisableButton(Name(page, clone));
}

void DynaEnableButton::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 0, 1, 1);
}

void DynaEnableButton::Execute(Page* page, DynaCloneHandler* clone)
{
    page->EnableButton(Name(page, clone));
}
