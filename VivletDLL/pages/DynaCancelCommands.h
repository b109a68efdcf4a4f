// Script commands that cancel the pending waits of a button's sequences.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"

class DynaButton;

// Cancels the pending waits of one kind of a button's sequences: the button the clone handler
// stands for, else the one in the record.
class DynaCancel : public DynaCom {
    DECLARE_ARCHIVED(DynaCancel)
public:
    DynaCancel() = default;
    explicit DynaCancel(short kind) : m_kind(kind) {}

    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return Cancel; }
    short GetKind() const { return m_kind; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    // Belongs to the page description that holds it.
    DynaButton* m_button = nullptr;
    short m_kind = 0;
};

// Its record keeps a sequence kind; it does nothing.
class DynaKillCancel : public DynaCom {
    DECLARE_ARCHIVED(DynaKillCancel)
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
