/*
 * Reports to the page as the node tree passes through: StartCycle makes the callback first and
 * then hands the cycle to the father in the same call, so the node yields no picture of its own.
 */
#include "runtime/CallbackNode.h"

#include "runtime/NodeSequence.h"
#include "runtime/Project.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/Page.h"

IMPLEMENT_ARCHIVED(CallbackNode, Node, 1)

short CallbackNode::s_schema = -1;

namespace {
const SchemaVersionRegistry g_callbackSchema(&CallbackNode::s_schema);
} // namespace

CallbackNode::CallbackNode(const char* name, short value) : m_ownName(name ? name : ""), m_value(static_cast<uint16_t>(value))
{
    // Points into this node's own copy, so the caller's text may go away after construction.
    m_name = m_ownName;
}

Picture* CallbackNode::StartCycle(NodeSequence* sequence, unsigned long time)
{
    if (Page* page = sequence->GetPage())
        page->CallNodeCallback(m_name, static_cast<short>(m_value));
    return ProceedToFather(sequence, time);
}

void CallbackNode::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 4);
    // A record below schema 2 has no name, so a default-built node keeps a null one.
    if (schema >= 2)
        m_name = Project::LoadPooled(ar);
    ar >> m_value;
    // The reference is not kept, but it must be read to leave the archive at the next object.
    if (schema <= 3)
        ArchiveOwnership::ReadReference(ar, "Project");
}
