/*
 * Loads an edit field's description and owns the SimpStrings and sequences it reads. The text
 * getters evaluate their SimpString against the given page at each call, without a clone handler,
 * so the result belongs to that page and moment.
 */
#include "pages/DynaEdit.h"

#include "core/SimpString.h"
#include "pages/DescriptionFields.h"

#include "mfc/CArchive.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaEdit, CObject, 1)

short DynaEdit::s_schema = -1;
SchemaVersionRegistry DynaEdit::s_schemaRegistry(&DynaEdit::s_schema);

DynaEdit::DynaEdit() = default;

DynaEdit::DynaEdit(const char* name) : m_ownName(name)
{
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

DynaEdit::~DynaEdit()
{
    // The caret name and m_name are left out: they point to pooled text or into m_ownName.
    for (SimpString* s : {m_textName, m_nextEntryField, m_prevEntryField, m_editmark})
        SimpString::Release(s);
    for (DynaSeq* s : {m_enterSeq, m_changedSeq, m_nofocusSeq, m_inSeq, m_outSeq})
        delete s;
}

void DynaEdit::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Newer fields come first in the record. Schema 5, for example, starts with the next and
    // previous field names, then the two integers of schema 4, then the part common to all from
    // m_name on. What a record lacks keeps its default, such as the range INT_MIN to INT_MAX below
    // schema 9.
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 13);
    if (schema >= 13)
        ar >> m_maxChars;
    if (schema >= 12)
        m_nofocusSeq = ReadSequenceField(ar);
    if (schema >= 11) {
        m_inSeq = ReadSequenceField(ar);
        m_outSeq = ReadSequenceField(ar);
    }
    if (schema >= 10) {
        m_flow1 = ReadFlagField(ar);
        m_flow2 = ReadFlagField(ar);
    }
    if (schema >= 9)
        ar >> m_minRange >> m_maxRange;
    if (schema >= 8)
        m_formatted = ReadFlagField(ar);
    if (schema >= 7)
        m_editmark = SimpString::ReadSource(ar);
    if (schema >= 6)
        m_changedSeq = ReadSequenceField(ar);
    if (schema >= 5) {
        m_nextEntryField = SimpString::ReadSource(ar);
        m_prevEntryField = SimpString::ReadSource(ar);
    }
    if (schema >= 4)
        ar >> m_autoHScroll >> m_startWithInsert;
    m_name = SimpString::LoadPooled(ar);
    ar >> m_maxwidth;
    m_textName = SimpString::ReadSource(ar);
    m_caretName = SimpString::LoadPooled(ar);
    m_enterSeq = ReadSequenceField(ar);
}

CString DynaEdit::GetTextName(Page* page) { return SimpString::Char(m_textName, page, nullptr); }
CString DynaEdit::GetNextEntryField(Page* page) { return SimpString::Char(m_nextEntryField, page, nullptr); }
CString DynaEdit::GetPrevEntryField(Page* page) { return SimpString::Char(m_prevEntryField, page, nullptr); }
CString DynaEdit::GetEditmark(Page* page) { return SimpString::Char(m_editmark, page, nullptr); }

bool DynaEdit::IsNamed(const char* name)
{
    return m_name && name && std::strcmp(m_name, name) == 0;
}
