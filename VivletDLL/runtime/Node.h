// A node of a sprite's animation tree. Nodes show pictures for a time, repeat or pick their
// children, jump to other trees and steer sprites; a NodeSequence walks the tree of one sprite.
// Entering a node is StartCycle; a node whose part is over hands on to its father through
// AniCycleFromSon, or ends the tree. A node owns its first child and its next sibling.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

#include <cstdint>

class NodeSequence;
class Picture;
class SoundServer;

// Shows the message (button OK) and throws the MFC user exception.
[[noreturn]] void NodeFailure(const char* text);

class Node : public CObject, public DObject {
    DECLARE_ARCHIVED(Node)
public:
    Node() = default;
    // Destroys the first child and the next sibling, so the subtree and the sibling chain to the
    // right go with the node.
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Visits this node's own sounds, its subtree and its sibling chain to the right.
    virtual void RegisterSounds(SoundServer* server);
    // Enters the node. The base is no node of a tree: message box and user exception.
    virtual Picture* StartCycle(NodeSequence* sequence, unsigned long time);
    virtual const char* GetPicName() { return nullptr; }
    // A son's part is over. Only nodes with children answer; the base fails like StartCycle.
    virtual Picture* AniCycleFromSon(NodeSequence* sequence, unsigned long time, Node* son);
    // The sounds of this node alone (sound nodes, the conditions of repeat nodes).
    virtual void RegisterOwnSounds(SoundServer*) {}

    // This node's part is over: on to the father, or the tree ends.
    Picture* ProceedToFather(NodeSequence* sequence, unsigned long time);
    // Walks the sequence forward, from this node, until the current node's slice covers time.
    void AdvanceTo(NodeSequence* sequence, unsigned long time);

    Node* GetFather() const { return m_father; }
    Node* GetFirstChild() const { return m_firstChild; }
    Node* GetNextSibling() const { return m_nextSibling; }
    short GetWeight() const { return m_weight; }
    void SetWeight(short weight) { m_weight = weight; }
    // Appends a child (owned) for trees built in code.
    void AddChild(Node* child);

    void Serialize(CArchive& ar) override;
    static short s_schema;

protected:
    Node* m_father = nullptr;
    Node* m_firstChild = nullptr;
    Node* m_nextSibling = nullptr;
    uint16_t m_kept = 0;
    int16_t m_weight = 1;
};
