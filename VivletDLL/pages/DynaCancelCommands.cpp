/*
 * Cancels what a button's sequences still have pending, by passing the button to the page method
 * that fits the stored sequence kind. The kind comes from the constructor or the archive, the
 * button from the clone handler or the archive.
 */
#include "pages/DynaCancelCommands.h"

#include "pages/DynaButton.h"
#include "core/DynaCloneHandler.h"
#include "pages/DynaSeq.h"
#include "pages/Page.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(DynaCancel, DynaCom, 1)
IMPLEMENT_ARCHIVED(DynaKillCancel, DynaCom, 1)

short DynaCancel::s_schema = -1;
short DynaKillCancel::s_schema = -1;

namespace {
const SchemaVersionRegistry g_cancelSchema(&DynaCancel::s_schema);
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

void DynaCancel::Serialize(CArchive& ar)
{
    DynaCom::Serialize(ar);
    if (ar.IsStoring())
        return;
    // Records below schema 2 hold no button, so m_button stays null and the command then acts only
    // through a clone handler.
    if (SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 3) >= 2)
        m_button = static_cast<DynaButton*>(ArchiveOwnership::ReadReference(ar, "DynaButton_Scripted"));
    ar >> m_kind;
}

void DynaCancel::Execute(Page* page, DynaCloneHandler* clone)
{
    // A clone handler takes precedence even if it yields no button; m_button is not tried after
    // it.
    DynaButton* button = clone ? clone->GetDynaButton() : m_button;
    if (!button)
        return;
    switch (m_kind) {
    case DynaSeq::SeqKindInto:
        page->DynaOutof(button);
        break;
    case DynaSeq::SeqKindClick:
        page->DynaClickCancel(button);
        break;
    case DynaSeq::SeqKindRClick:
        page->DynaRClickCancel(button);
        break;
    default:
        break;
    }
}
