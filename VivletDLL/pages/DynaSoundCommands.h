// Script commands that start and stop the page's named sounds.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"

class SimpString;

class DynaStartSound : public DynaCom {
    DECLARE_ARCHIVED(DynaStartSound)
public:
    DynaStartSound() = default;
    // Not looped, group 0.
    explicit DynaStartSound(SimpString* name) : m_name(name) {}
    ~DynaStartSound() override;

    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return StartSound; }

    short GetVolumeGroup() const { return m_group; }
    short GetLooped() const { return m_looped; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    // Released by the destructor, so a name given to the constructor must not be released by the
    // caller as well. It is null until one is given or loaded.
    SimpString* m_name = nullptr;
    // Both numbers keep 0 unless an archive gives them, as no constructor or setter takes them.
    short m_looped = 0;
    short m_group = 0;
};

class DynaStopSound : public DynaCom {
    DECLARE_ARCHIVED(DynaStopSound)
public:
    DynaStopSound() = default;
    // Stores the pointer without copying the name, and the destructor releases it.
    explicit DynaStopSound(SimpString* name) : m_name(name) {}
    ~DynaStopSound() override;

    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return StopSound; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    SimpString* m_name = nullptr;
};
