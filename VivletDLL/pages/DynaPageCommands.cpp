/*
 * Commands that set the page's cursor, open or close a menu, or show context help. They load their
 * name through ReadName and resolve it at each Execute with the clone handler passed in, so one
 * command can yield different names on different runs. Loading is the one direction handled;
 * storing writes nothing.
 */
#include "pages/DynaPageCommands.h"

#include "core/ContextHelpManager.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"

#include "TraceLogStd.h"

IMPLEMENT_ARCHIVED(DynaCursorCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaMenuCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillMenuCom, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaHelpCom, DynaCom, 1)

short DynaCursorCom::s_schema = -1;
short DynaMenuCom::s_schema = -1;
short DynaKillMenuCom::s_schema = -1;
short DynaHelpCom::s_schema = -1;

namespace {

const SchemaVersionRegistry g_cursor(&DynaCursorCom::s_schema);
const SchemaVersionRegistry g_menu(&DynaMenuCom::s_schema);
const SchemaVersionRegistry g_killMenu(&DynaKillMenuCom::s_schema);
const SchemaVersionRegistry g_help(&DynaHelpCom::s_schema);

} // namespace

void DynaCursorCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 0, 1, 1);
}

void DynaCursorCom::Execute(Page* page, DynaCloneHandler* clone)
{
    page->SetCursor(Name(page, clone));
}

void DynaMenuCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 0, 1, 1);
}

void DynaMenuCom::Execute(Page* page, DynaCloneHandler* clone)
{
    page->MenuOn(Name(page, clone), nullptr);
}

void DynaKillMenuCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 0, 1, 1);
}

void DynaKillMenuCom::Execute(Page* page, DynaCloneHandler* clone)
{
    page->MenuOff(Name(page, clone));
}

void DynaHelpCom::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        ReadName(ar, s_schema, 0, 1, 1);
}

void DynaHelpCom::Execute(Page* page, DynaCloneHandler* clone)
{
    // A name source decides the case, not its text: one that resolves to an empty name is still
    // passed on and does not fall back to the page's topic.
    if (m_name) {
        ContextHelpManager::ContextHelp(Name(page, clone));
        return;
    }
    // The override is set aside while the page's own topic is requested. It is put back at the end
    // even when the page has no description or the topic is empty.
    CString kept = ContextHelpManager::GetOverrideHelp();
    ContextHelpManager::ClearOverrideHelp();
    if (DynaPage* description = page->GetDynaPage()) {
        CString topic = description->GetContexthelp(page);
        if (!topic.IsEmpty())
            ContextHelpManager::ContextHelp(topic);
    }
    ContextHelpManager::SetOverrideHelp(kept);
}
