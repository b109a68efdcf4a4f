/*
 * Conditions that hold while a flag in the ConditionState is set: Start sets it and Check only
 * reports it. The derived class first gives the sprite a new interpolation path and then starts
 * the same wait. All state of a running wait is in the ConditionState, so the control itself is
 * not changed by it.
 */
#include "runtime/PathConditionControl.h"

#include "runtime/ActiveObject.h"
#include "runtime/IPath.h"
#include "runtime/NodeSequence.h"
#include "runtime/PathNode.h"
#include "runtime/RunContext.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(PathConditionControl, ConditionControl, 1)
IMPLEMENT_ARCHIVED(NewPathConditionControl, PathConditionControl, 1)

short PathConditionControl::s_schema = -1;
short NewPathConditionControl::s_schema = -1;

namespace {
const SchemaVersionRegistry g_pathSchema(&PathConditionControl::s_schema);
const SchemaVersionRegistry g_newPathSchema(&NewPathConditionControl::s_schema);
} // namespace

void PathConditionControl::Start(NodeSequence*, unsigned long, ConditionState* state)
{
    state->pending = 1;
}

int PathConditionControl::Check(NodeSequence*, unsigned long, ConditionState* state)
{
    return state->pending;
}

void PathConditionControl::Serialize(CArchive& ar)
{
    ConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
}

NewPathConditionControl::NewPathConditionControl(PathNode* node) : m_node(node)
{
}

// A node, when there is one, decides alone, even if it has no path; m_path counts only without a
// node.
IPath* NewPathConditionControl::GetIPath() const
{
    // The node may have been given another path since, deleting the one it had.
    return m_node ? m_node->GetIPath() : m_path;
}

void NewPathConditionControl::Start(NodeSequence* sequence, unsigned long time, ConditionState* state)
{
    // Without a sequence or a sprite no path is set, but the wait below still begins.
    if (ActiveObject* object = sequence ? sequence->GetActiveObject() : nullptr)
        object->SetIPath(GetIPath());
    PathConditionControl::Start(sequence, time, state);
}

void NewPathConditionControl::Serialize(CArchive& ar)
{
    PathConditionControl::Serialize(ar);
    if (ar.IsStoring())
        return;
    // Each class level reads its own version after its base, so the order of these calls must
    // match the archive.
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    // Read as a reference, not as an owned object; m_ownsPath follows it in the archive.
    m_path = static_cast<IPath*>(ArchiveOwnership::ReadReference(ar, "IPath"));
    ar >> m_ownsPath;
}
