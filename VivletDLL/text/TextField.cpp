/*
 * Loads text fields and their entries from an archive and finds the entry that covers a value. A
 * field owns its entries, while an entry only refers to its picture. Both Serialize methods return
 * at once when storing; on loading, their reads must follow the order of the stored data.
 */
#include "text/TextField.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "imaging/ObjectPicture.h"
#include "runtime/Project.h"

#include <cstring>

IMPLEMENT_ARCHIVED(TextFieldField, CObject, 1)
IMPLEMENT_ARCHIVED(TextField, CObject, 1)

short TextFieldField::s_schema = -1;
short TextField::s_schema = -1;

namespace {
const SchemaVersionRegistry g_entrySchema(&TextFieldField::s_schema);
const SchemaVersionRegistry g_fieldSchema(&TextField::s_schema);
} // namespace

TextFieldField::TextFieldField(ObjectPicture* picture, short from, short to)
    : m_picture(picture), m_from(from), m_to(to)
{
}

void TextFieldField::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_picture = static_cast<ObjectPicture*>(ArchiveOwnership::ReadReference(ar, "ObjectPicture"));
    ar >> m_from >> m_to;
}

TextField::TextField(const char* name, short first, short second, TextObjectNS::Alignment alignment)
    : m_first(first), m_second(second), m_alignment(alignment)
{
    // m_name points into m_ownName's buffer, so m_ownName must not change afterwards. A null name
    // leaves m_name null.
    if (name) {
        m_ownName = name;
        m_name = m_ownName;
    }
}

TextField::~TextField()
{
    for (POSITION pos = m_entries.GetHeadPosition(); pos;)
        delete m_entries.GetNext(pos);
}

void TextField::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = Project::LoadPooled(ar);
    ar >> m_first >> m_second;
    ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(TextFieldField), m_entries);
}

bool TextField::IsNamed(const char* name) const
{
    return m_name && name && std::strcmp(m_name, name) == 0;
}

TextFieldField* TextField::FindEntry(int value)
{
    // List order decides between overlapping ranges: with 10 to 20 stored before 15 to 30, the
    // value 17 gives the first entry.
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        auto* entry = static_cast<TextFieldField*>(m_entries.GetNext(pos));
        if (entry->Covers(value))
            return entry;
    }
    return nullptr;
}
