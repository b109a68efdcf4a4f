/*
 * Keeps the states of running loops on a stack that owns them: popping one deletes it, and its
 * destructor detaches it from the mixer.
 */
#include "runtime/RunContext.h"

#include "runtime/ConditionControl.h"
#include "runtime/WaveMixer.h"

ConditionState::ConditionState(NodeSequence* sequence, unsigned long time, ConditionControl* condition)
    : control(condition)
{
    if (control)
        control->Start(sequence, time, this);
}

ConditionState::~ConditionState()
{
    if (voice != kNoVoice)
        SetNotifyCallBack(voice, nullptr, 0, 0);
}

int ConditionState::Check(NodeSequence* sequence, unsigned long time)
{
    // Without a control the answer is 0, which ends the loop after its first round.
    return control ? control->Check(sequence, time, this) : 0;
}

RunContext::~RunContext()
{
    FreeDownTo(0);
}

void RunContext::FreeHead()
{
    if (m_states.empty())
        return;
    ConditionState* head = m_states.back();
    m_states.pop_back();
    delete head;
}

void RunContext::FreeDownTo(size_t depth)
{
    // With five states and a depth of 2, three go, innermost first; a depth at or above the count
    // frees nothing.
    while (m_states.size() > depth)
        FreeHead();
}

bool RunContext::ReleaseWaiting()
{
    // One call releases one state at most, so outer waits stay set.
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
        if ((*it)->waiting) {
            (*it)->waiting = 0;
            return true;
        }
    return false;
}

bool RunContext::ReleasePending()
{
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
        if ((*it)->pending) {
            (*it)->pending = 0;
            return true;
        }
    return false;
}
