/*
 * Walks the children in rounds: StartCycle pushes a state and enters the first child, finished
 * children report to AniCycleFromSon, and after the last one the head state decides between
 * another round and the father.
 */
#include "runtime/RepNode.h"

#include "runtime/ConditionControl.h"
#include "runtime/NodeSequence.h"
#include "runtime/RunContext.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(RepNode, Node, 1)

short RepNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_repSchema(&RepNode::s_schema);
} // namespace

RepNode::RepNode(ConditionControl* condition) : m_condition(condition)
{
}

RepNode::~RepNode()
{
    delete m_condition;
}

Picture* RepNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    RunContext* loops = sequence->GetRunContext();
    loops->Push(new ConditionState(sequence, time, m_condition));
    if (m_firstChild)
        return m_firstChild->StartCycle(sequence, time);
    // The state has to go before the father continues, or an enclosing repeat node would find it
    // at the head and check it as its own.
    loops->FreeHead();
    return ProceedToFather(sequence, time);
}

Picture* RepNode::AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node* son)
{
    if (Node* next = son ? son->GetNextSibling() : nullptr)
        return next->StartCycle(sequence, time);
    RunContext* loops = sequence->GetRunContext();
    ConditionState* state = loops->GetHead();
    if (!state)
        return ProceedToFather(sequence, time);
    // The check comes only after a round, so the children run once even when the condition fails
    // at its first check.
    if (state->Check(sequence, time) && m_firstChild)
        return m_firstChild->StartCycle(sequence, time);
    loops->FreeHead();
    return ProceedToFather(sequence, time);
}

void RepNode::RegisterOwnSounds(SoundServer* server)
{
    if (m_condition)
        m_condition->RegisterSounds(server);
}

void RepNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_condition = static_cast<ConditionControl*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(ConditionControl)));
}
