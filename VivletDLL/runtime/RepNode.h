// Repeats its children while its condition holds. Entering it pushes a condition state on the
// sequence's loop stack; after each round the state at the head of the stack is checked.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

class ConditionControl;

class RepNode : public Node {
    DECLARE_ARCHIVED(RepNode)
public:
    RepNode() = default;
    // Owns the condition.
    explicit RepNode(ConditionControl* condition);
    ~RepNode() override;

    // Without children there is no round to repeat: the state is dropped again and the walk
    // goes on at the father.
    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    Picture* AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node* son) override;
    void RegisterOwnSounds(SoundServer* server) override;

    ConditionControl* GetCondition() const { return m_condition; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    ConditionControl* m_condition = nullptr;
};
