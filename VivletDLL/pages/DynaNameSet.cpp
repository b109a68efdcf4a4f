/*
 * Loads seven text sources in entry order and evaluates one by its index when asked.
 */
#include "pages/DynaNameSet.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaNameSet, CObject, 1)

short DynaNameSet::s_schema = -1;
SchemaVersionRegistry DynaNameSet::s_schemaRegistry(&DynaNameSet::s_schema);

void DynaNameSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 0, 1, 1);
    // The array order is the archive order, so the getters' indexes depend on it.
    for (SimpString*& name : m_names)
        name = m_parts.ReadSource(ar);
}

CString DynaNameSet::Name(int entry, Page* page)
{
    return SimpString::Char(m_names[entry], page, nullptr);
}
