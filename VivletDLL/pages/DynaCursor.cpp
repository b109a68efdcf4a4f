/*
 * Loads a named set of cursors and installs it on a page. Each picture is optional: a null name
 * leaves the page's present setting alone, so activating a set changes just the cursors it
 * describes.
 */
#include "pages/DynaCursor.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"
#include "pages/Page.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaCursor, CObject, 1)

short DynaCursor::s_schema = -1;
SchemaVersionRegistry DynaCursor::s_schemaRegistry(&DynaCursor::s_schema);

DynaCursor::DynaCursor(const char* name) : m_ownName(name)
{
    // CString turns null into an empty text, so null is kept apart here; otherwise an unnamed set
    // would match the name "".
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaCursor::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 5);
    if (schema >= 5) {
        m_rButtonCursor = SimpString::LoadPooled(ar);
        m_rlButtonCursor = SimpString::LoadPooled(ar);
    }
    if (schema >= 4)
        m_focusCursor = SimpString::LoadPooled(ar);
    m_name = SimpString::LoadPooled(ar);
    m_defaultCursorName = SimpString::LoadPooled(ar);
    m_buttonCursor = SimpString::LoadPooled(ar);
    ar >> m_hotX >> m_hotY;
}

int DynaCursor::IsNamed(const char* name) const
{
    return name && m_name && std::strcmp(name, m_name) == 0;
}

void DynaCursor::Activate(Page* page, int kind)
{
    if (m_buttonCursor)
        page->SetButtonCursor(m_buttonCursor);
    if (m_rButtonCursor)
        page->SetRButtonCursor(m_rButtonCursor);
    if (m_rlButtonCursor)
        page->SetRLButtonCursor(m_rlButtonCursor);
    if (m_focusCursor)
        page->SetFocusCursor(m_focusCursor);
    // The offsets are narrowed from 32 to 16 bits and must lie between -32768 and 32767.
    if (m_defaultCursorName)
        page->CreateDefaultCursor(m_defaultCursorName, short(m_hotX), short(m_hotY), kind);
}
