// A script sequence: the commands a button, a key or a page runs on one of its events. The kind
// of a run decides which page events cancel its waits.
#pragma once

#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CObject.h"

class DynaCloneHandler;
class Page;

class DynaSeq : public CObject, public DObject {
    DECLARE_SERIAL(DynaSeq)
public:
    enum SeqKind {
        SeqKindInto = 0,
        SeqKindOutOf = 1,
        SeqKindClick = 2,
        SeqKindBeginDrag = 3,
        SeqKindGeneral = 4,
        SeqKindRClick = 5,
        SeqKindBeginRDrag = 6,
    };

    DynaSeq() = default;

    void Serialize(CArchive& ar) override;
    virtual void Execute(Page* page, DynaCloneHandler* clone, SeqKind kind);

    static short s_schema;

private:
    static SchemaVersionRegistry s_schemaRegistry;
};
