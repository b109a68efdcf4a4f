#include "pages/DynaSeq.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"

#include "TraceLogStd.h"

IMPLEMENT_SERIAL(DynaSeq, CObject, 1)

short DynaSeq::s_schema = -1;
SchemaVersionRegistry DynaSeq::s_schemaRegistry(&DynaSeq::s_schema);

void DynaSeq::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    // Commands come with the script interpreter; until then only the empty list can be read.
    CObject* command = nullptr;
    ar >> command;
    if (command) {
        delete command;
        AfxThrowArchiveException(CArchiveException::badClass);
    }
}

void DynaSeq::Execute(Page*, DynaCloneHandler*, SeqKind kind)
{
    TraceLog(4).Format(-1, "DynaSeq::Execute(kind %d): no script interpreter yet", int(kind));
}
