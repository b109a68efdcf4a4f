// The loop stack of a node sequence: one condition state per running loop or wait, the innermost
// first. Repeat nodes push and pop their states; continue nodes, arrivals of paths and
// ActiveObject::Continue release the innermost state that waits.
#pragma once

#include "win32/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class ConditionControl;
class NodeSequence;

struct ConditionState {
    // Zeroes the fields, sets no voice, stores the control and lets it prepare the state.
    ConditionState(NodeSequence* sequence, unsigned long time, ConditionControl* control);
    // Clears the end notification of the voice a sound control waits for.
    ~ConditionState();
    ConditionState(const ConditionState&) = delete;
    ConditionState& operator=(const ConditionState&) = delete;

    // The control's answer: non-zero while the loop goes on.
    int Check(NodeSequence* sequence, unsigned long time);

    static constexpr DWORD kNoVoice = 0xFFFFFFFFu;

    int16_t counter = 0;
    int16_t waiting = 0;
    int32_t pending = 0;
    void* soundData = nullptr;
    int32_t soundValue = 0;
    DWORD voice = kNoVoice;
    uint32_t deadline = 0;
    // Set by the mixer's thread when the voice this state waits for has ended.
    std::atomic<bool> soundEnded { false };
    ConditionControl* control = nullptr;
};

class RunContext {
public:
    RunContext() = default;
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    size_t GetCount() const { return m_states.size(); }
    bool IsEmpty() const { return m_states.empty(); }
    // The innermost state, null when none runs.
    ConditionState* GetHead() const { return m_states.empty() ? nullptr : m_states.back(); }
    // From the innermost outward.
    ConditionState* GetAt(size_t fromHead) const { return m_states[m_states.size() - 1 - fromHead]; }

    void Push(ConditionState* state) { m_states.push_back(state); }
    // Frees the innermost state.
    void FreeHead();
    // Frees states from the head while more than depth remain.
    void FreeDownTo(size_t depth);

    // Clears the waiting flag of the innermost state that has it; false when none has.
    bool ReleaseWaiting();
    // Clears the pending flag of the innermost state that has it (a path arrived); false when
    // none has.
    bool ReleasePending();

    // When the sound the sequence started last has played: its start plus its duration.
    uint32_t GetTimeMark() const { return m_timeMark; }
    void SetTimeMark(unsigned long time) { m_timeMark = static_cast<uint32_t>(time); }

private:
    std::vector<ConditionState*> m_states; // innermost last
    uint32_t m_timeMark = 0;
};
