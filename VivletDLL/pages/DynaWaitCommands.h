// Script commands that wait: for a time or a posted message, for the end of a sound; and the
// blit command, which does nothing.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"

#include "mfc/CString.h"

class SimpString;

class DynaWait : public DynaCom {
    DECLARE_ARCHIVED(DynaWait)
public:
    DynaWait() = default;
    explicit DynaWait(long delay) : m_delay(delay) {}

    void Execute(Page*, DynaCloneHandler*) override {}
    // The delay: milliseconds, or below 0 for a round trip through the page's message queue.
    long ExecuteValue(Page*, DynaCloneHandler*) override { return m_delay; }
    ComType GetComType() override { return Wait; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    int32_t m_delay = 0;
};

class DynaWaitSound : public DynaCom {
    DECLARE_ARCHIVED(DynaWaitSound)
public:
    DynaWaitSound() = default;
    explicit DynaWaitSound(SimpString* name) : m_name(name) {}
    ~DynaWaitSound() override;

    // Plays the sound once without waiting (single stepping).
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return WaitSound; }

    // The sound name for the page, without clone handler; "" when there is none.
    CString GetName(Page* page);
    short GetVolumeGroup() const { return m_group; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    SimpString* m_name = nullptr;
    short m_group = 0;
};

// Reads nothing at all from an archive, not even the command's schema word.
class DynaBlit : public DynaCom {
    DECLARE_ARCHIVED(DynaBlit)
public:
    void Execute(Page*, DynaCloneHandler*) override {}
    ComType GetComType() override { return Blit; }
    void Serialize(CArchive&) override {}
};
