/*
 * Reads speech bubble templates from an archive; storing writes nothing. A Bubble owns the
 * BubbleLine objects it reads and deletes them, while a line only refers to its font.
 */
#include "runtime/Bubble.h"

#include "core/SchemaVersionRegistry.h"
#include "core/ArchiveOwnership.h"
#include "imaging/Font.h"
#include "runtime/Project.h"

#include "mfc/CException.h"

#include <cstring>

IMPLEMENT_ARCHIVED(BubbleLine, CObject, 1)
IMPLEMENT_ARCHIVED(Bubble, CObject, 1)

short BubbleLine::s_schema = -1;
short Bubble::s_schema = -1;

namespace {
const SchemaVersionRegistry g_lineSchema(&BubbleLine::s_schema);
const SchemaVersionRegistry g_bubbleSchema(&Bubble::s_schema);
} // namespace

void BubbleLine::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_font = static_cast<Font*>(ArchiveOwnership::ReadReference(ar, "Font"));
    // The archive holds 16 bits here but the member is an int; reading straight into it would take
    // four bytes and shift all that follows.
    int16_t align = 0;
    ar >> m_xOffset >> m_yOffset >> align >> m_maxWidth;
    m_align = align;
}

Bubble::~Bubble()
{
    for (POSITION pos = m_lines.GetHeadPosition(); pos;)
        delete m_lines.GetNext(pos);
}

bool Bubble::IsNamed(const char* name) const
{
    return m_name && name && std::strcmp(m_name, name) == 0;
}

void Bubble::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Schema 1 has no strings: the three pointers stay null, and IsNamed is false for such a
    // bubble.
    if (SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 3) >= 2) {
        m_name = Project::LoadPooled(ar);
        m_appearSequence = Project::LoadPooled(ar);
        m_dieSequence = Project::LoadPooled(ar);
    }
    ar >> m_textDelay;
    ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(BubbleLine), m_lines);
}
