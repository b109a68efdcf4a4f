/*
 * Reads the descriptions of menu lines, plain entries and sub-menus, and evaluates their texts for
 * a given page. A sub-menu's record is a whole entry record followed by its own fields, so the
 * base Serialize has to run first. Stored functions and their arguments are only loaded here, not
 * called.
 */
#include "pages/DynaMenuEntry.h"

#include "core/SimpString.h"
#include "pages/DescriptionFields.h"

#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaMenuEntry, CObject, 1)
IMPLEMENT_ARCHIVED(DynaSubmenu, DynaMenuEntry, 1)

short DynaMenuEntry::s_schema = -1;
SchemaVersionRegistry DynaMenuEntry::s_schemaRegistry(&DynaMenuEntry::s_schema);
short DynaSubmenu::s_schema = -1;
SchemaVersionRegistry DynaSubmenu::s_schemaRegistry(&DynaSubmenu::s_schema);

DynaMenuEntry::DynaMenuEntry(const char* name) : m_ownName(name)
{
    // Points into m_ownName, so that member must not change while m_name refers to it; Serialize
    // later replaces the pointer with a pooled one.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaMenuEntry::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Each class has its own s_schema, and the qualified name makes clear that the entry's is
    // meant even when a sub-menu is being read.
    SchemaVersionRegistry::Read(ar, DynaMenuEntry::s_schema, -1, 1, 1);
    m_clickSeq = m_parts.ReadOwned<DynaSeq>(ar, RUNTIME_CLASS(DynaSeq));
    m_name = SimpString::LoadPooled(ar);
    m_pictureFunc = SimpString::LoadPooled(ar);
    m_pictureFuncArg = m_parts.ReadSource(ar);
    m_enableFunc = SimpString::LoadPooled(ar);
    m_enableFuncArg = m_parts.ReadSource(ar);
    m_buttonName = m_parts.ReadSource(ar);
    m_text = m_parts.ReadSource(ar);
    m_fontName = m_parts.ReadSource(ar);
    ar >> m_colour >> m_disabledColour >> m_textX >> m_textY >> m_wrap;
    m_pictureName = m_parts.ReadSource(ar);
    ar >> m_pictureX >> m_pictureY;
    // The value has to be consumed, or m_enabled and m_rightMargin would be read from the wrong
    // place.
    m_reserved = ReadFlagField(ar);
    m_enabled = ReadFlagField(ar);
    ar >> m_rightMargin;
}

CString DynaMenuEntry::GetButtonName(Page* page) const { return SimpString::Char(m_buttonName, page, nullptr); }
CString DynaMenuEntry::GetText(Page* page) const { return SimpString::Char(m_text, page, nullptr); }
CString DynaMenuEntry::GetFontName(Page* page) const { return SimpString::Char(m_fontName, page, nullptr); }
CString DynaMenuEntry::GetPictureName(Page* page) const { return SimpString::Char(m_pictureName, page, nullptr); }
CString DynaMenuEntry::GetPictureFuncArg(Page* page) const { return SimpString::Char(m_pictureFuncArg, page, nullptr); }
CString DynaMenuEntry::GetEnableFuncArg(Page* page) const { return SimpString::Char(m_enableFuncArg, page, nullptr); }

// The entry's record (with the entry class's word), then the sub-menu's own.
void DynaSubmenu::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    DynaMenuEntry::Serialize(ar);
    SchemaVersionRegistry::Read(ar, DynaSubmenu::s_schema, -1, 1, 1);
    m_subHelpText = m_parts.ReadSource(ar);
    m_arrowPictureName = m_parts.ReadSource(ar);
    ar >> m_arrowRightMargin;
    m_arrowYGiven = ReadFlagField(ar);
    // The height is in the stream only when the flag is set. Without it m_arrowY keeps its earlier
    // value, 0 in a new object, and the item count follows directly.
    if (m_arrowYGiven)
        ar >> m_arrowY;
    // With false, an entry item ends after its IsCurrent flag, with no function or argument to
    // read.
    ReadMenuItems(ar, m_parts, m_subItems, false);
}

CString DynaSubmenu::GetArrowPictureName(Page* page) const { return SimpString::Char(m_arrowPictureName, page, nullptr); }
CString DynaSubmenu::GetSubHelpText(Page* page) const { return SimpString::Char(m_subHelpText, page, nullptr); }
