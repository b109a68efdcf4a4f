// Script commands that cancel the pending waits of a button's sequences.
#pragma once

#include "pages/DynaCom.h"

// Its record keeps a sequence kind; it does nothing.
class DynaKillCancel : public DynaCom {
    DECLARE_SERIAL(DynaKillCancel)
public:
    DynaKillCancel() = default;
    explicit DynaKillCancel(short kind) : m_kind(kind) {}

    void Execute(Page*, DynaCloneHandler*) override {}
    ComType GetComType() override { return KillCancel; }
    short GetKind() const { return m_kind; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    short m_kind = 0;
};
