/*
 * Reads the description of a formatted text from an archive and gives access to its fields. The
 * group, relative and font names are owned text sources: they are evaluated for a page on every
 * get, and a setter swaps in a plain text. Loading fills a newly made object and storing writes
 * nothing. Position and colour are kept as the raw words of the record and unpacked on request.
 */
#include "pages/DynaFormattedText.h"

#include "core/SimpString.h"
#include "pages/DescriptionFields.h"

#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaFormattedText, CObject, 1)

short DynaFormattedText::s_schema = -1;
SchemaVersionRegistry DynaFormattedText::s_schemaRegistry(&DynaFormattedText::s_schema);

namespace {

// Takes the field by reference and releases its old source first, so text must not point into that
// source.
void Replace(SimpString*& source, const char* text)
{
    SimpString::Release(source);
    source = new SimpString(text);
}

} // namespace

DynaFormattedText::DynaFormattedText() = default;

DynaFormattedText::DynaFormattedText(const char* name) : m_name(name) {}

DynaFormattedText::~DynaFormattedText()
{
    for (SimpString* s : {m_groupName, m_relativeName, m_fontName})
        SimpString::Release(s);
}

void DynaFormattedText::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Fields added by later schemas stand at the front of the record. Schema 3 begins with the
    // no-wrap flag, then the relative name, then the colour; schema 1 begins with the colour.
    // Fields an older record lacks keep their defaults.
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 3);
    if (schema >= 3)
        m_noWrap = ReadFlagField(ar);
    if (schema >= 2)
        m_relativeName = SimpString::ReadSource(ar);
    ar >> m_colour >> m_maxwidth;
    m_groupName = SimpString::ReadSource(ar);
    ar >> m_zOrder;
    m_name = SimpString::LoadPooled(ar);
    ar >> m_x >> m_y;
    m_fontName = SimpString::ReadSource(ar);
    // The record holds 16-bit alignments but the members are int. Reading straight into them would
    // take four bytes each and shift every field after them.
    int16_t vertical = 0, horizontal = 0;
    ar >> vertical >> horizontal;
    m_vAlignment = vertical;
    m_hAlignment = horizontal;
    m_bold = ReadFlagField(ar);
    m_italic = ReadFlagField(ar);
    m_underline = ReadFlagField(ar);
    m_strikeout = ReadFlagField(ar);
    ar >> m_size;
    m_rtf = ReadFlagField(ar);
}

CPoint DynaFormattedText::GetPosition() const
{
    // A stored 65535 gives -1, and 70000 gives 4464.
    return CPoint(static_cast<int16_t>(m_x & 0xFFFF), static_cast<int16_t>(m_y & 0xFFFF));
}

void DynaFormattedText::SetPos(int x, int y)
{
    m_x = x;
    m_y = y;
}

CString DynaFormattedText::GetGroupName(Page* page) { return SimpString::Char(m_groupName, page, nullptr); }
CString DynaFormattedText::GetFontName(Page* page) { return SimpString::Char(m_fontName, page, nullptr); }
CString DynaFormattedText::GetRelativeName(Page* page) { return SimpString::Char(m_relativeName, page, nullptr); }
void DynaFormattedText::SetGroupName(const char* name) { Replace(m_groupName, name); }
void DynaFormattedText::SetFontName(const char* name) { Replace(m_fontName, name); }
void DynaFormattedText::SetRelativeName(const char* name) { Replace(m_relativeName, name); }

void DynaFormattedText::GetColor(BYTE& red, BYTE& green, BYTE& blue) const
{
    // The lowest byte is not part of the colour: 0x30201000 gives red 0x10, green 0x20 and blue
    // 0x30.
    red = static_cast<BYTE>(m_colour >> 8);
    green = static_cast<BYTE>(m_colour >> 16);
    blue = static_cast<BYTE>(m_colour >> 24);
}

void DynaFormattedText::SetColor(BYTE red, BYTE green, BYTE blue)
{
    // Keeps the lowest byte, so SetColor(1, 2, 3) on 0x000000FF gives 0x030201FF. The DWORD casts
    // keep a blue of 128 or more from being shifted into the sign bit of an int.
    m_colour = (m_colour & 0xFF) | (DWORD(red) << 8) | (DWORD(green) << 16) | (DWORD(blue) << 24);
}
