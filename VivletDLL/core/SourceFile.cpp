#include "core/SourceFile.h"

#include "core/EngineServices.h"
#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(SourceFile, CObject, 1)

short SourceFile::s_schema = -1;
static SchemaVersionRegistry s_registerSourceFile(&SourceFile::s_schema);

void SourceFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    CString name;
    ar >> name;
    m_name = static_cast<const char*>(name);
    // The project the record belongs to; in a project archive, the one being read.
    EngineServices::Get().ReadProject(ar);
}
