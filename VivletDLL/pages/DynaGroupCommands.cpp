/*
 * Loads and runs the script commands for dialogs, radio groups and bubbles. Dialog and radio
 * commands hand the name to the page, which does the rest. Bubble commands look the bubble up in
 * the page's description themselves and then activate or deactivate it. Showing a bubble also
 * passes the lines that were loaded with the command. Storing writes nothing.
 */
#include "pages/DynaGroupCommands.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "pages/DynaBubble.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"


IMPLEMENT_ARCHIVED(DynaDialogCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillDialogCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaRadioCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillRadioCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaBubbleComLine, CObject, 1)
IMPLEMENT_ARCHIVED(DynaBubbleCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillBubbleCom, DynaCom, 1)

short DynaDialogCom::s_schema = -1;
short DynaKillDialogCom::s_schema = -1;
short DynaRadioCom::s_schema = -1;
short DynaKillRadioCom::s_schema = -1;
short DynaBubbleComLine::s_schema = -1;
short DynaBubbleCom::s_schema = -1;
short DynaKillBubbleCom::s_schema = -1;

namespace {

const SchemaVersionRegistry g_dialog(&DynaDialogCom::s_schema);
const SchemaVersionRegistry g_killDialog(&DynaKillDialogCom::s_schema);
const SchemaVersionRegistry g_radio(&DynaRadioCom::s_schema);
const SchemaVersionRegistry g_killRadio(&DynaKillRadioCom::s_schema);
const SchemaVersionRegistry g_bubbleLine(&DynaBubbleComLine::s_schema);
const SchemaVersionRegistry g_bubble(&DynaBubbleCom::s_schema);
const SchemaVersionRegistry g_killBubble(&DynaKillBubbleCom::s_schema);

} // namespace

void DynaDialogCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaDialogCom::Execute(Page* page, DynaCloneHandler*)
{
    // The clone handler is not used: the dialog is opened by the name as stored.
    page->Dialog(m_name);
}

void DynaKillDialogCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaKillDialogCom::Execute(Page* page, DynaCloneHandler*)
{
    page->KillDialog(m_name);
}

void DynaRadioCom::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Reads the base part and the schema itself instead of calling ReadName, because the form of
    // the name depends on the schema: a string object for 1, a text source for the later ones. The
    // schema must be read before the name.
    DynaCom::Serialize(ar);
    if (SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 3) == 1)
        ReadNameObject(ar);
    else
        m_name = SimpString::ReadSource(ar);
}

void DynaRadioCom::Execute(Page* page, DynaCloneHandler* clone)
{
    // The name is resolved with the clone handler here, while DynaKillRadioCom passes its stored
    // name unchanged.
    page->Radio(Name(page, clone));
}

void DynaKillRadioCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 2, 2, 3);
}

void DynaKillRadioCom::Execute(Page* page, DynaCloneHandler*)
{
    page->KillRadio(m_name);
}

DynaBubbleComLine::DynaBubbleComLine(SimpString* text, short xOffset, short yOffset)
    : m_text(text), m_xOffset(xOffset), m_yOffset(yOffset)
{
}

DynaBubbleComLine::~DynaBubbleComLine()
{
    SimpString::Release(m_text);
}

void DynaBubbleComLine::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // The returned schema is not needed, as the fields below are read the same way for each one.
    // The call still has to come first to move the archive past it.
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_text = SimpString::ReadSource(ar);
    ar >> m_xOffset >> m_yOffset;
}

CString DynaBubbleComLine::GetText(Page* page)
{
    return SimpString::Char(m_text, page, nullptr);
}

// The list holds only pointers, so the lines are deleted here. That includes lines added through
// GetLines, which must therefore be allocated with new and belong to this command alone.
DynaBubbleCom::~DynaBubbleCom()
{
    // GetNext moves pos on before the line is deleted, so the walk never touches a deleted line.
    for (POSITION pos = m_lines.GetHeadPosition(); pos;)
        delete m_lines.GetNext(pos);
}

void DynaBubbleCom::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    ReadName(ar, s_schema, 1, 1, 2);
    ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(DynaBubbleComLine), m_lines);
}

void DynaBubbleCom::Execute(Page* page, DynaCloneHandler*)
{
    DynaPage* description = page->GetDynaPage();
    // With no description, or no bubble of that name, nothing happens. The bubble receives a
    // pointer to the command's own list, and the command still deletes the lines.
    if (auto* bubble = description ? static_cast<DynaBubble*>(description->SearchBubble(GetName(page))) : nullptr)
        bubble->Activate(page, &m_lines);
}

void DynaKillBubbleCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 1, 1, 2);
}

void DynaKillBubbleCom::Execute(Page* page, DynaCloneHandler* clone)
{
    DynaPage* description = page->GetDynaPage();
    if (auto* bubble = description ? static_cast<DynaBubble*>(description->SearchBubble(Name(page, clone))) : nullptr)
        bubble->Deactivate(page);
}
