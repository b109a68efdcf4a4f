// A named holder of a sprite's animation: one node tree, or 32 trees, one per direction of
// movement (several directions may share a tree). It owns its trees.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

#include <cstdint>
#include <vector>

class CObString;
class Node;
class SoundServer;

class FrameCtrl : public CObject, public DObject {
    DECLARE_ARCHIVED(FrameCtrl)
public:
    static constexpr int kDirections = 32;

    FrameCtrl() = default;
    // One tree (owned); the name is copied, an empty one leaves the control without a name.
    FrameCtrl(const CObString& name, Node* tree);
    // One tree per direction; the distinct trees are owned.
    FrameCtrl(const CObString& name, const std::vector<Node*>& trees);
    // Destroys each distinct tree once.
    ~FrameCtrl() override;
    FrameCtrl(const FrameCtrl&) = delete;
    FrameCtrl& operator=(const FrameCtrl&) = delete;

    const char* GetName() const { return m_name; }
    bool IsDirectional() const { return m_directional != 0; }
    // The tree, or with directions the tree of direction & 31.
    Node* GetNode(int direction) const;
    void RegisterSounds(SoundServer* server);
    static void Kill(FrameCtrl* frameCtrl) { delete frameCtrl; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    const char* m_name = nullptr; // pooled, or the text of m_ownName
    CObString* m_ownName = nullptr;
    uint16_t m_kept = 0;
    uint16_t m_directional = 0;
    Node* m_tree = nullptr;
    std::vector<Node*> m_trees;    // kDirections entries with directions
    std::vector<Node*> m_distinct; // the trees, in the order of first appearance
};
