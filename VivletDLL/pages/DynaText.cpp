/*
 * Loads a page text's description and gives out its values. The constructor or Serialize fills the
 * fields, and the getters then narrow or resolve them on request: the group, format and relative
 * names become text only for a given page.
 */
#include "pages/DynaText.h"

#include "core/ArchiveOwnership.h"
#include "core/SimpString.h"
#include "imaging/Font.h"
#include "text/TextField.h"

#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaText, CObject, 1)

short DynaText::s_schema = -1;
SchemaVersionRegistry DynaText::s_schemaRegistry(&DynaText::s_schema);

DynaText::DynaText() = default;

DynaText::DynaText(const char* name) : m_ownName(name)
{
    // Points into m_ownName, which must stay unchanged while m_name is in use. A null name stays
    // null instead of becoming an empty string.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

DynaText::~DynaText()
{
    // The font and text field are left alone, since they belong to the project.
    for (SimpString* s : {m_groupName, m_format, m_relativeName})
        SimpString::Release(s);
}

void DynaText::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 6, 8, 14);
    // Later additions stand first in the record, newest foremost. A schema 10 record therefore
    // starts with the format, then the group name, then the z-order, and the fields it lacks keep
    // their defaults.
    if (schema >= 14)
        m_relativeName = SimpString::ReadSource(ar);
    if (schema >= 13)
        ar >> m_rotate;
    if (schema >= 12)
        ar >> m_colour[0] >> m_colour[1] >> m_colour[2] >> m_colour[3];
    if (schema >= 11)
        ar >> m_maxwidth >> m_maxlines >> m_linespacing;
    if (schema >= 10)
        m_format = SimpString::ReadSource(ar);
    if (schema >= 9)
        m_groupName = SimpString::ReadSource(ar);
    ar >> m_zOrder;
    m_name = SimpString::LoadPooled(ar);
    m_font = static_cast<Font*>(ArchiveOwnership::ReadReference(ar, "Font"));
    m_textField = static_cast<TextField*>(ArchiveOwnership::ReadReference(ar, "TextField"));
    int16_t alignment = 0;
    ar >> m_x >> m_y >> alignment;
    m_alignment = alignment;
}

CPoint DynaText::GetPosition() const
{
    // A stored 65535 gives -1, and 65536 gives 0.
    return CPoint(static_cast<int16_t>(m_x & 0xFFFF), static_cast<int16_t>(m_y & 0xFFFF));
}

TextObjectNS::Alignment DynaText::GetAligment() const
{
    return m_alignment >= TextObjectNS::Left && m_alignment <= TextObjectNS::Right
               ? static_cast<TextObjectNS::Alignment>(m_alignment)
               : TextObjectNS::Left;
}

CString DynaText::GetGroupName(Page* page) { return SimpString::Char(m_groupName, page, nullptr); }
CString DynaText::GetFormat(Page* page) { return SimpString::Char(m_format, page, nullptr); }
CString DynaText::GetRelativeName(Page* page) { return SimpString::Char(m_relativeName, page, nullptr); }

void DynaText::SetColor(bool hasColor, BYTE red, BYTE green, BYTE blue)
{
    m_colour[0] = hasColor ? 1 : 0;
    m_colour[1] = red;
    m_colour[2] = green;
    m_colour[3] = blue;
}

bool DynaText::GetColor(BYTE& red, BYTE& green, BYTE& blue) const
{
    // The caller's bytes stay untouched here, even if SetColor stored some with the flag off.
    if (!m_colour[0])
        return false;
    red = m_colour[1];
    green = m_colour[2];
    blue = m_colour[3];
    return true;
}
