// Nodes that steer sprites: give this sprite a path, start a child sprite on a path, give a child
// sprite a new path, or let a child sprite go its own way. They take no time: the walk passes on
// to the father at once. Paths read from the archive belong to the load, whatever a node's
// owns-path flag says; only a path handed to PathNode::SetIPath is the node's.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

#include <vector>

class CObString;
class FrameCtrl;
class IPath;

class PathNode : public Node {
    DECLARE_ARCHIVED(PathNode)
public:
    PathNode() = default;
    ~PathNode() override;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    IPath* GetIPath() const { return m_path; }
    // The node owns the path given here, and keeps a path it replaces until it goes itself:
    // sprites this node set on their way may still be running it.
    void SetIPath(IPath* path);

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    IPath* m_path = nullptr;
    std::vector<IPath*> m_ownPaths;
};

class SelfSetNode : public Node {
    DECLARE_ARCHIVED(SelfSetNode)
public:
    SelfSetNode() = default;
    // Keeps the path node, which the walk does not use.
    explicit SelfSetNode(PathNode* node) : m_node(node) {}

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    PathNode* GetPathNode() const { return m_node; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    IPath* m_path = nullptr;
    uint16_t m_ownsPath = 0;
    PathNode* m_node = nullptr;
};

// Gives the first child sprite running the FrameCtrl the path.
class SetNode : public Node {
    DECLARE_ARCHIVED(SetNode)
public:
    SetNode() = default;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    FrameCtrl* m_child = nullptr;
    IPath* m_path = nullptr;
    uint16_t m_ownsPath = 0;
};

// Starts a child sprite running the FrameCtrl along the path; nothing without a path.
class StartNode : public Node {
    DECLARE_ARCHIVED(StartNode)
public:
    StartNode() = default;
    // Owns the name copy and keeps the path node; the walk uses neither.
    StartNode(CObString* name, PathNode* node) : m_name(name), m_node(node) {}
    ~StartNode() override;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    CObString* GetName() const { return m_name; }
    PathNode* GetPathNode() const { return m_node; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    IPath* m_path = nullptr;
    FrameCtrl* m_tree = nullptr;
    uint16_t m_ownsPath = 0;
    CObString* m_name = nullptr;
    PathNode* m_node = nullptr;
};

// Lets the first child sprite running the FrameCtrl go: it no longer ends with this sprite.
class UnchainNode : public Node {
    DECLARE_ARCHIVED(UnchainNode)
public:
    UnchainNode() = default;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    FrameCtrl* m_child = nullptr;
};
