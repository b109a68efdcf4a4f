// Nodes that leave the tree: jump to another tree, call one and come back, or end the sprite.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

class FrameCtrl;

class GotoNode : public Node {
    DECLARE_ARCHIVED(GotoNode)
public:
    GotoNode() = default;
    explicit GotoNode(FrameCtrl* target) : m_target(target) {}

    // The target starts at the end of the last slice, or at the time given before any slice.
    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    FrameCtrl* GetTarget() const { return m_target; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

    // The time a jump starts its target at.
    static unsigned long JumpTime(NodeSequence* sequence, unsigned long time);

private:
    FrameCtrl* m_target = nullptr; // belongs to the load
};

// Calls its target; when the target's tree is over, the walk goes on after this node.
class GosubNode : public Node {
    DECLARE_ARCHIVED(GosubNode)
public:
    GosubNode() = default;
    explicit GosubNode(FrameCtrl* target) : m_target(target) {}

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    FrameCtrl* GetTarget() const { return m_target; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    FrameCtrl* m_target = nullptr; // belongs to the load
};

// Ends the sprite: the sequence finishes and the object is killed at this tick.
class DieNode : public Node {
    DECLARE_ARCHIVED(DieNode)
public:
    DieNode() = default;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;
};
