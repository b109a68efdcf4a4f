/*
 * Reads a page group's description from an archive and builds the matrix for it. The description
 * owns its two matrix name sources and its two sequences, and frees them on destruction. Storing
 * writes nothing.
 */
#include "pages/DynaGroup.h"

#include "core/SimpString.h"
#include "pages/DescriptionFields.h"
#include "pages/Page.h"
#include "runtime/TransformMatrix.h"

#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaGroup, CObject, 1)

short DynaGroup::s_schema = -1;
SchemaVersionRegistry DynaGroup::s_schemaRegistry(&DynaGroup::s_schema);

DynaGroup::DynaGroup() = default;

DynaGroup::DynaGroup(const char* name) : m_ownName(name)
{
    // Points into m_ownName, which must not change afterwards. A null name stays null instead of
    // becoming an empty text.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

DynaGroup::~DynaGroup()
{
    SimpString::Release(m_matrixName1);
    SimpString::Release(m_matrixName2);
    delete m_changedSeq1;
    delete m_changedSeq2;
}

void DynaGroup::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 0, 1, 3);
    // Later schemas put their fields in front: a schema 3 record begins with the second sequence,
    // a schema 1 record with the name.
    if (schema >= 3)
        m_changedSeq2 = ReadSequenceField(ar);
    if (schema >= 2) {
        m_changedSeq1 = ReadSequenceField(ar);
        m_matrixName2 = SimpString::ReadSource(ar);
    }
    m_name = SimpString::LoadPooled(ar);
    m_matrixName1 = SimpString::ReadSource(ar);
    ar >> m_x >> m_y;
}

void DynaGroup::SetPos(short x, short y)
{
    m_x = x;
    m_y = y;
}

TransformMatrix* DynaGroup::MakeMatrix(Page* page)
{
    TransformMatrix* matrix = nullptr;
    // Both names must be given and both matrices found on the page at the time of the call. If
    // only the first is found, the result is the plain translation.
    if (m_matrixName1 && m_matrixName2) {
        TransformMatrix* first = page->GetTransformMatrix(m_matrixName1->Char(page, nullptr));
        TransformMatrix* second = page->GetTransformMatrix(m_matrixName2->Char(page, nullptr));
        if (first && second)
            matrix = new TransformMatrix(first, second);
    }
    if (!matrix)
        matrix = new TransformMatrix(m_x, m_y);
    matrix->SetName(m_name);
    return matrix;
}
