/*
 * Releases a wait in another sprite's sequence as the tree passes through. The shared StartCycle
 * asks the virtual GetTargetSequence for the sequence, releases through its run context and then
 * goes on to the father node, so the sprite running this node does not itself wait. The subclasses
 * differ only in how they find the target.
 */
#include "runtime/ContinueNode.h"

#include "runtime/FrameCtrl.h"
#include "runtime/NodeSequence.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"

// The base is abstract: an object of it in an archive is refused.
CObject* ContinueNode::CreateObject()
{
    // Nothing is returned here, so NodeFailure is relied on not to come back.
    NodeFailure("Object of pure virtual class ContinueNode in archive");
}

IMPLEMENT_RUNTIMECLASS(ContinueNode, Node, 1, ContinueNode::CreateObject)

IMPLEMENT_ARCHIVED(FatherContinueNode, ContinueNode, 1)
IMPLEMENT_ARCHIVED(ChildContinueNode, ContinueNode, 1)

short ContinueNode::s_schema = -1;
short FatherContinueNode::s_schema = -1;
short ChildContinueNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_continueSchema(&ContinueNode::s_schema);
const SchemaVersionRegistry g_fatherContinueSchema(&FatherContinueNode::s_schema);
const SchemaVersionRegistry g_childContinueSchema(&ChildContinueNode::s_schema);
} // namespace

Picture* ContinueNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    // No target is an ordinary case: the release is skipped and the cycle goes on.
    if (NodeSequence* target = GetTargetSequence(sequence))
        target->GetRunContext()->ReleaseWaiting();
    return ProceedToFather(sequence, time);
}

void ContinueNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

NodeSequence* FatherContinueNode::GetTargetSequence(NodeSequence* sequence)
{
    // A null father sequence stays null through the cast, and StartCycle accepts that.
    return static_cast<NodeSequence*>(sequence->GetFatherSequence());
}

void FatherContinueNode::Serialize(CArchive& ar)
{
    ContinueNode::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

NodeSequence* ChildContinueNode::GetTargetSequence(NodeSequence* sequence)
{
    // The search is made at each pass, because the node is a shared description and the child
    // sprite depends on the running sequence.
    return sequence->FindChild(m_child);
}

void ChildContinueNode::Serialize(CArchive& ar)
{
    ContinueNode::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    // Read as a reference, not as owned: this class must not delete the FrameCtrl.
    m_child = static_cast<FrameCtrl*>(ArchiveOwnership::ReadReference(ar, "FrameCtrl"));
}
