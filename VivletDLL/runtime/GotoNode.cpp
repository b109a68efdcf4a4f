/*
 * Runs and loads three node kinds by which a sequence leaves its tree. A jump and a call hand
 * their target to the NodeSequence together with a start time worked out by JumpTime, while the
 * third kind finishes the sequence and has no target. Loading goes in stream order: the Node part,
 * a schema word, then the target reference where there is one.
 */
#include "runtime/GotoNode.h"

#include "runtime/FrameCtrl.h"
#include "runtime/NodeSequence.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(GotoNode, Node, 1)
IMPLEMENT_ARCHIVED(GosubNode, Node, 1)
IMPLEMENT_ARCHIVED(DieNode, Node, 1)

short GotoNode::s_schema = -1;
short GosubNode::s_schema = -1;
short DieNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_gotoSchema(&GotoNode::s_schema);
const SchemaVersionRegistry g_gosubSchema(&GosubNode::s_schema);
const SchemaVersionRegistry g_dieSchema(&DieNode::s_schema);

FrameCtrl* ReadTarget(CArchive& ar)
{
    return static_cast<FrameCtrl*>(ArchiveOwnership::ReadReference(ar, "FrameCtrl"));
}
} // namespace

unsigned long GotoNode::JumpTime(NodeSequence* sequence, unsigned long time)
{
    // A next time of 0 counts as no slice yet: with time 500, a next time of 0 starts the target
    // at 500 and one of 1200 starts it at 1200.
    uint32_t next = sequence->GetNextTime();
    return next ? next : time;
}

Picture* GotoNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    return sequence->Goto(JumpTime(sequence, time), m_target);
}

void GotoNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_target = ReadTarget(ar);
}

Picture* GosubNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    // Set before the call, so that the sequence knows the node after which the walk goes on.
    sequence->SetCurrentNode(this);
    return sequence->Gosub(GotoNode::JumpTime(sequence, time), m_target);
}

void GosubNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_target = ReadTarget(ar);
}

Picture* DieNode::StartCycle(NodeSequence* sequence, unsigned long)
{
    sequence->Finish();
    sequence->SetCurrentNode(nullptr);
    return sequence->GetCurrentPicture();
}

void DieNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}
