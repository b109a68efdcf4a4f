/*
 * Answers which node tree a sprite runs for a direction. Without directions m_tree holds and owns
 * the only tree. With them m_trees is the lookup table, where a tree may appear repeatedly, while
 * m_distinct lists each one once and carries the ownership. Deleting and sound registration
 * therefore go through m_distinct, and whatever fills m_trees must keep it in step.
 */
#include "runtime/FrameCtrl.h"

#include "runtime/Node.h"
#include "runtime/Project.h"

#include "core/ArchiveOwnership.h"
#include "core/CObString.h"
#include "core/SchemaVersionRegistry.h"

#include <algorithm>

IMPLEMENT_ARCHIVED(FrameCtrl, CObject, 1)

short FrameCtrl::s_schema = -1;

namespace {
const SchemaVersionRegistry g_frameCtrlSchema(&FrameCtrl::s_schema);
} // namespace

FrameCtrl::FrameCtrl(const CObString& name, Node* tree) : m_tree(tree)
{
    if (!name.GetText().IsEmpty()) {
        m_ownName = new CObString(name);
        // The name points into the copy just made, so m_ownName must live as long as the control.
        m_name = *m_ownName;
    }
}

FrameCtrl::FrameCtrl(const CObString& name, const std::vector<Node*>& trees) : FrameCtrl(name, nullptr)
{
    m_directional = 1;
    m_trees.assign(kDirections, nullptr);
    // A shorter list leaves the remaining directions null; trees beyond the 32nd are not taken
    // over.
    for (size_t i = 0; i < m_trees.size() && i < trees.size(); ++i) {
        m_trees[i] = trees[i];
        if (trees[i] && std::find(m_distinct.begin(), m_distinct.end(), trees[i]) == m_distinct.end())
            m_distinct.push_back(trees[i]);
    }
}

FrameCtrl::~FrameCtrl()
{
    delete m_tree;
    for (Node* tree : m_distinct)
        delete tree;
    delete m_ownName;
}

Node* FrameCtrl::GetNode(int direction) const
{
    if (!m_directional)
        return m_tree;
    // The mask works because kDirections is a power of two: 33 gives 1, and -1 gives 31 after the
    // unsigned cast.
    return m_trees.empty() ? nullptr : m_trees[static_cast<unsigned>(direction) & (kDirections - 1)];
}

void FrameCtrl::RegisterSounds(SoundServer* server)
{
    if (!m_directional) {
        if (m_tree)
            m_tree->RegisterSounds(server);
        return;
    }
    for (Node* tree : m_distinct)
        if (tree)
            tree->RegisterSounds(server);
}

void FrameCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 5, 5, 6);
    ar >> m_kept;
    m_name = Project::LoadPooled(ar);
    ar >> m_directional;
    // The flag decides the layout that follows: one owned tree, or exactly kDirections entries.
    if (!m_directional) {
        m_tree = static_cast<Node*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Node)));
        return;
    }
    m_trees.assign(kDirections, nullptr);
    for (Node*& tree : m_trees) {
        // A tree shared by several directions is claimed once.
        tree = ArchiveOwnership::ReadOwnedOnce(ar, m_distinct);
    }
}
