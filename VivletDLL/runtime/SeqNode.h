// Nodes that run their children: one after the other, or one picked at random by weight.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

class SeqNode : public Node {
    DECLARE_ARCHIVED(SeqNode)
public:
    SeqNode() = default;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    Picture* AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node* son) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;
};

// Picks one child: r = random % (sum of weights); the child after whose weight r turns
// negative. A weight of 0 never wins; a sum of 0 passes on to the father.
class RandNode : public Node {
    DECLARE_ARCHIVED(RandNode)
public:
    RandNode() = default;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    Picture* AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node* son) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;
};
