/*
 * Holds the animation tree together and passes control through it. AdvanceTo hands the end of the
 * current node to its father again and again, and ProceedToFather does so for a single node;
 * without a father both turn to the sequence's Return. Each hand-over needs a Step from the
 * sequence, and a refused one stops the walk until a later tick. Serialize and AddChild set the
 * father links that this walk follows.
 */
#include "runtime/Node.h"

#include "core/BfxMessageBox.h"
#include "runtime/NodeSequence.h"
#include "runtime/Project.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CException.h"
#include "win32/MessageBox.h"

IMPLEMENT_ARCHIVED(Node, CObject, 1)

short Node::s_schema = -1;

namespace {
const SchemaVersionRegistry g_nodeSchema(&Node::s_schema);
} // namespace

void NodeFailure(const char* text)
{
    BfxMessageBox(text, MB_OK, 0);
    AfxThrowUserException();
}

Node::~Node()
{
    // Sibling chains may be long: they are taken down in a loop, not by recursion.
    Node* sibling = m_nextSibling;
    while (sibling) {
        Node* next = sibling->m_nextSibling;
        // Cut off first, or the sibling's destructor would delete the rest of the chain that this
        // loop still has to walk.
        sibling->m_nextSibling = nullptr;
        delete sibling;
        sibling = next;
    }
    delete m_firstChild;
}

void Node::RegisterSounds(SoundServer* server)
{
    // The loop covers the siblings and the recursion only the levels below, so a long chain does
    // not deepen the stack.
    for (Node* node = this; node; node = node->m_nextSibling) {
        node->RegisterOwnSounds(server);
        if (node->m_firstChild)
            node->m_firstChild->RegisterSounds(server);
    }
}

Picture* Node::StartCycle(NodeSequence*, unsigned long)
{
    NodeFailure("Node::StartCycle - unqualified node\n");
}

Picture* Node::AniCycleFromSon(NodeSequence*, unsigned long, Node*)
{
    NodeFailure("Node::AniCycleFromSon - unqualified father node\n");
}

Picture* Node::ProceedToFather(NodeSequence* sequence, unsigned long time)
{
    // Held until the method returns, so whatever the father starts counts as nested inside this
    // step.
    NodeSequence::Step step(sequence);
    if (!step)
        return sequence->Suspend(this);
    if (m_father)
        return m_father->AniCycleFromSon(sequence, time, this);
    return sequence->Return(time);
}

void Node::AdvanceTo(NodeSequence* sequence, unsigned long time)
{
    sequence->SetCurrentNode(this);
    auto now = static_cast<uint32_t>(time);
    // The comparison is strict: a slice still covers its own end time. A hand-over can change the
    // current node, so it is read anew in each round.
    while (now > sequence->GetNextTime() && sequence->GetCurrentNode() && !sequence->IsFinished()) {
        NodeSequence::Step step(sequence);
        if (!step)
            break;
        Node* node = sequence->GetCurrentNode();
        if (node->m_father)
            node->m_father->AniCycleFromSon(sequence, time, node);
        else
            sequence->Return(time);
    }
    sequence->LimitPageWait(time);
}

void Node::AddChild(Node* child)
{
    if (!child)
        return;
    Node** tail = &m_firstChild;
    while (*tail)
        tail = &(*tail)->m_nextSibling;
    *tail = child;
    child->m_father = this;
}

void Node::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 3, 3, 5);
    // The result is not kept; the read moves the archive on to the fields that follow.
    if (schema <= 4)
        Project::LoadPooled(ar);
    // The father link follows the tree as read, not the stored reference: a stored link that
    // disagreed with the children lists could lead a walk in circles.
    ArchiveOwnership::ReadReference(ar, "Node");
    Node** tail = &m_firstChild;
    // A null object ends the list. Each child is linked as soon as it is read, so this node
    // already owns it if reading a later one throws.
    while (auto* child = static_cast<Node*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Node)))) {
        child->m_father = this;
        *tail = child;
        tail = &child->m_nextSibling;
    }
    ar >> m_kept >> m_weight;
}
