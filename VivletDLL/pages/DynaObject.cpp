/*
 * Loads a sprite description from the archive and resolves its text sources against a page on
 * request. Serialize fills the fields by schema, newest additions first, and fields that an older
 * record lacks keep their defaults. The description owns its text sources and sequences.
 */
#include "pages/DynaObject.h"

#include "core/ArchiveOwnership.h"
#include "core/SimpString.h"
#include "pages/DynaSeq.h"
#include "pages/DescriptionFields.h"
#include "pages/Page.h"

#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaObject, CObject, 1)

short DynaObject::s_schema = -1;
SchemaVersionRegistry DynaObject::s_schemaRegistry(&DynaObject::s_schema);

DynaObject::DynaObject() = default;

DynaObject::DynaObject(const char* name) : m_ownName(name)
{
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

DynaObject::~DynaObject()
{
    // m_name is left out because it points at pooled text or into m_ownName, neither of which is
    // freed through it.
    for (SimpString* s : {m_seqName, m_toDieSeqName, m_groupName, m_relativeName})
        SimpString::Release(s);
    for (DynaSeq* s : {m_killSeq, m_beginDragSeq, m_doDragSeq, m_endDragSeq})
        delete s;
}

void DynaObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 8, 10, 15);
    // A schema 12 record, for example, starts at m_tiled: the relative and group names stay null
    // and the tile sizes stay 0.
    if (schema >= 15)
        m_relativeName = SimpString::ReadSource(ar);
    if (schema >= 14)
        m_groupName = SimpString::ReadSource(ar);
    if (schema >= 13)
        ar >> m_tiledXSize >> m_tiledYSize;
    if (schema >= 12)
        ar >> m_tiled;
    if (schema >= 11) {
        m_beginDragSeq = ReadSequenceField(ar);
        m_doDragSeq = ReadSequenceField(ar);
        m_endDragSeq = ReadSequenceField(ar);
        ar >> m_dragable;
    }
    ar >> m_zOrder;
    m_toDieSeqName = SimpString::ReadSource(ar);
    m_killSeq = ReadSequenceField(ar);
    // Schema 10 has one more pooled string before the name. It is read and dropped so that the
    // next read lands on the name.
    if (schema == 10)
        SimpString::LoadPooled(ar);
    m_name = SimpString::LoadPooled(ar);
    ar >> m_x >> m_y;
    m_seqName = SimpString::ReadSource(ar);
    ar >> m_delay;
}

CString DynaObject::GetSeqName(Page* page) { return SimpString::Char(m_seqName, page, nullptr); }
CString DynaObject::GetToDieSeqName(Page* page) { return SimpString::Char(m_toDieSeqName, page, nullptr); }
CString DynaObject::GetGroupName(Page* page) { return SimpString::Char(m_groupName, page, nullptr); }
CString DynaObject::GetRelativeName(Page* page) { return SimpString::Char(m_relativeName, page, nullptr); }

void DynaObject::SetPosition(long x, long y)
{
    m_x = static_cast<int32_t>(x);
    m_y = static_cast<int32_t>(y);
}

void DynaObject::SetTiledSize(long x, long y)
{
    m_tiledXSize = static_cast<int16_t>(x);
    m_tiledYSize = static_cast<int16_t>(y);
    m_tiled = 1;
}
