// Loops that go on until a sound has played: the control plays its wave when the loop starts
// (or, without a wave name, waits for the voice the sequence started last) and the loop ends when
// the mixer reports the voice's end, or at the latest at a deadline.
#pragma once

#include "runtime/ConditionControl.h"

#include "core/ArchivedClass.h"
#include "core/CObString.h"

#include "win32/WinTypes.h"

#include <cstdint>

struct MemoryWave;

class SoundConditionControl : public ConditionControl {
    DECLARE_ARCHIVED(SoundConditionControl)
public:
    SoundConditionControl() = default;
    // Copies the name; owns the extra time.
    SoundConditionControl(CObString* name, Value* extra);
    ~SoundConditionControl() override;

    int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void RegisterSounds(SoundServer* server) override;
    virtual DWORD Play(MemoryWave* wave);

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    Value* m_extra = nullptr;
    CObString m_name;
    bool m_hasName = false;
    SoundServer* m_server = nullptr;
};

class SoundVolConditionControl : public SoundConditionControl {
    DECLARE_ARCHIVED(SoundVolConditionControl)
public:
    SoundVolConditionControl() = default;
    SoundVolConditionControl(CObString* name, Value* extra, long group)
        : SoundConditionControl(name, extra), m_group(static_cast<int32_t>(group))
    {
    }

    DWORD Play(MemoryWave* wave) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    int32_t m_group = 0;
};
