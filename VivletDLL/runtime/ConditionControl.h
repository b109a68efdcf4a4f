// Condition controls: how long a loop of a node tree goes on. A control is a shared description
// read from the project archive; the state of one running loop is a ConditionState on the loop
// stack of the sprite's node sequence. The controls here count runs, watch a deadline, wait for
// a release, or watch the mouse.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

#include <cstdint>

struct ConditionState;
class NodeSequence;
class SoundServer;
class Value;

class ConditionControl : public CObject, public DObject {
    DECLARE_ARCHIVED(ConditionControl)
public:
    // Non-zero while the loop goes on.
    virtual int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) = 0;
    // Prepares the state as the loop starts.
    virtual void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) = 0;
    // Names the sounds the control needs for preloading.
    virtual void RegisterSounds(SoundServer*) {}

    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    ConditionControl() = default;
};

// The child runs count times; a count of 0 runs it 65536 times (the 16-bit counter wraps).
class CountConditionControl : public ConditionControl {
    DECLARE_ARCHIVED(CountConditionControl)
public:
    CountConditionControl() = default;
    // Owns the value.
    explicit CountConditionControl(Value* count);
    ~CountConditionControl() override;

    int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    Value* m_count = nullptr;
};

// Goes on until a deadline; the duration is taken as a signed 16-bit number of milliseconds.
class TimerConditionControl : public ConditionControl {
    DECLARE_ARCHIVED(TimerConditionControl)
public:
    TimerConditionControl() = default;
    // Owns the value.
    explicit TimerConditionControl(Value* duration);
    ~TimerConditionControl() override;

    int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    Value* m_duration = nullptr;
};

// Goes on until the sprite is continued (ActiveObject::Continue, or a continue node of another
// sprite).
class WaitConditionControl : public ConditionControl {
    DECLARE_ARCHIVED(WaitConditionControl)
public:
    WaitConditionControl() = default;

    int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;
};

// Goes on while the sprite is (or is not) under the page's mouse position.
class MouseConditionControl : public ConditionControl {
    DECLARE_ARCHIVED(MouseConditionControl)
public:
    enum MouseConditions { UnderMouse = 0, NotUnderMouse = 1, UnderMousePixels = 2, NotUnderMousePixels = 3 };

    MouseConditionControl() = default;
    explicit MouseConditionControl(MouseConditions condition);

    int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void Start(NodeSequence*, unsigned long, ConditionState*) override {}

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    int32_t m_condition = UnderMouse;
};
