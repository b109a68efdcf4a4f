/*
 * Runs the children of a tree node, either in sibling order or by one weighted random pick.
 * StartCycle hands control down to a child, and AniCycleFromSon takes it back together with the
 * son it came from. Both classes leave through ProceedToFather when they have nothing further to
 * run.
 */
#include "runtime/SeqNode.h"

#include "runtime/EngineRandom.h"

#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(SeqNode, Node, 1)
IMPLEMENT_ARCHIVED(RandNode, Node, 1)

short SeqNode::s_schema = -1;
short RandNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_seqSchema(&SeqNode::s_schema);
const SchemaVersionRegistry g_randSchema(&RandNode::s_schema);
} // namespace

Picture* SeqNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    if (m_firstChild)
        return m_firstChild->StartCycle(sequence, time);
    return ProceedToFather(sequence, time);
}

Picture* SeqNode::AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node* son)
{
    // The son passed in is the only record of progress. A null son ends the sequence just as the
    // last sibling does.
    if (Node* next = son ? son->GetNextSibling() : nullptr)
        return next->StartCycle(sequence, time);
    return ProceedToFather(sequence, time);
}

void SeqNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

Picture* RandNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    int sum = 0;
    for (Node* child = m_firstChild; child; child = child->GetNextSibling())
        sum += child->GetWeight();
    if (sum != 0) {
        int r = EngineRand() % sum;
        for (Node* child = m_firstChild; child; child = child->GetNextSibling()) {
            // With weights 2, 3 and 5, r is 0 to 9; r = 4 becomes 2, then -1, so the second child
            // wins.
            r -= child->GetWeight();
            if (r < 0)
                return child->StartCycle(sequence, time);
        }
    }
    // No child, weights that add up to 0, or negative weights that let none win.
    return ProceedToFather(sequence, time);
}

Picture* RandNode::AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node*)
{
    return ProceedToFather(sequence, time);
}

void RandNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}
