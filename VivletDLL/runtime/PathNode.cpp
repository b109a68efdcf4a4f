/*
 * Carries out the steps that put a sprite on a path, start a child sprite or unchain one. A
 * StartCycle acts on the sequence's own object or on a child found by its FrameCtrl, then returns
 * whatever ProceedToFather gives, so the walk goes on within the same call. Loading takes the Node
 * part first, then the schema version, then the fields in their stored order; storing adds nothing
 * to the Node part. Paths and FrameCtrls from the archive are plain references that no destructor
 * here deletes.
 */
#include "runtime/PathNode.h"

#include "runtime/ActiveObject.h"
#include "runtime/IPath.h"
#include "runtime/FrameCtrl.h"
#include "runtime/NodeSequence.h"

#include "core/ArchiveOwnership.h"
#include "core/CObString.h"
#include "core/SchemaVersionRegistry.h"

#include <algorithm>

IMPLEMENT_ARCHIVED(PathNode, Node, 1)
IMPLEMENT_ARCHIVED(SelfSetNode, Node, 1)
IMPLEMENT_ARCHIVED(SetNode, Node, 1)
IMPLEMENT_ARCHIVED(StartNode, Node, 1)
IMPLEMENT_ARCHIVED(UnchainNode, Node, 1)

short PathNode::s_schema = -1;
short SelfSetNode::s_schema = -1;
short SetNode::s_schema = -1;
short StartNode::s_schema = -1;
short UnchainNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_pathNodeSchema(&PathNode::s_schema);
const SchemaVersionRegistry g_selfSetSchema(&SelfSetNode::s_schema);
const SchemaVersionRegistry g_setSchema(&SetNode::s_schema);
const SchemaVersionRegistry g_startSchema(&StartNode::s_schema);
const SchemaVersionRegistry g_unchainSchema(&UnchainNode::s_schema);

IPath* ReadPath(CArchive& ar)
{
    return static_cast<IPath*>(ArchiveOwnership::ReadReference(ar, "IPath"));
}

FrameCtrl* ReadFrameCtrl(CArchive& ar)
{
    return static_cast<FrameCtrl*>(ArchiveOwnership::ReadReference(ar, "FrameCtrl"));
}

// Puts the sprite of the sequence on the path.
void SetPathOf(NodeSequence* sequence, IPath* path)
{
    // A null sequence is accepted, so SetNode can pass on the result of a FindChild that found
    // nothing. A sequence without an active object is passed over too.
    if (ActiveObject* object = sequence ? sequence->GetActiveObject() : nullptr)
        object->SetIPath(path);
}
} // namespace

PathNode::~PathNode()
{
    // The list holds a path once at most, so none is deleted twice. A path read from the archive
    // sits in m_path alone and is left to its owner.
    for (IPath* path : m_ownPaths)
        delete path;
}

void PathNode::SetIPath(IPath* path)
{
    m_path = path;
    // Setting A, then B, then A again leaves the list at A, B with m_path on A. Null clears the
    // current path but frees nothing.
    if (path && std::find(m_ownPaths.begin(), m_ownPaths.end(), path) == m_ownPaths.end())
        m_ownPaths.push_back(path);
}

Picture* PathNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    SetPathOf(sequence, m_path);
    return ProceedToFather(sequence, time);
}

void PathNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_path = ReadPath(ar);
}

Picture* SelfSetNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    SetPathOf(sequence, m_path);
    return ProceedToFather(sequence, time);
}

void SelfSetNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    m_path = ReadPath(ar);
    // Nothing here acts on the flag, but it has to be read to keep the archive in step for the
    // next record.
    ar >> m_ownsPath;
}

Picture* SetNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    SetPathOf(sequence->FindChild(m_child), m_path);
    return ProceedToFather(sequence, time);
}

void SetNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_child = ReadFrameCtrl(ar);
    m_path = ReadPath(ar);
    ar >> m_ownsPath;
}

StartNode::~StartNode()
{
    // Loading leaves m_name null, so for a node from the archive this delete does nothing.
    delete m_name;
}

Picture* StartNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    if (m_path)
        sequence->StartChild(m_tree, m_path);
    return ProceedToFather(sequence, time);
}

void StartNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    // The path comes before the FrameCtrl here, the reverse of SetNode's record.
    m_path = ReadPath(ar);
    m_tree = ReadFrameCtrl(ar);
    ar >> m_ownsPath;
}

Picture* UnchainNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    if (NodeSequence* child = sequence->FindChild(m_child))
        sequence->Unchain(child);
    return ProceedToFather(sequence, time);
}

void UnchainNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_child = ReadFrameCtrl(ar);
}
