// Nodes by which one sprite releases a wait of another: the innermost waiting condition state of
// the target sequence (the father sprite's, or a child sprite's) is released.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

class FrameCtrl;

class ContinueNode : public Node {
    DECLARE_ARCHIVED(ContinueNode)
public:
    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    // The sequence whose wait is released; null for none.
    virtual NodeSequence* GetTargetSequence(NodeSequence* sequence) = 0;

    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    ContinueNode() = default;
};

class FatherContinueNode : public ContinueNode {
    DECLARE_ARCHIVED(FatherContinueNode)
public:
    FatherContinueNode() = default;

    NodeSequence* GetTargetSequence(NodeSequence* sequence) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;
};

// The target is the first child sprite running the FrameCtrl.
class ChildContinueNode : public ContinueNode {
    DECLARE_ARCHIVED(ChildContinueNode)
public:
    ChildContinueNode() = default;
    explicit ChildContinueNode(FrameCtrl* child) : m_child(child) {}

    NodeSequence* GetTargetSequence(NodeSequence* sequence) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    FrameCtrl* m_child = nullptr; // belongs to the load
};
