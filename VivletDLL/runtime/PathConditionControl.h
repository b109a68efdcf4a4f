// Loops that wait for a path to arrive: the state is pending until the sprite's running path
// reaches its last destination and releases the innermost pending state.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/ConditionControl.h"

class IPath;
class PathNode;

class PathConditionControl : public ConditionControl {
    DECLARE_ARCHIVED(PathConditionControl)
public:
    PathConditionControl() = default;

    int Check(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) override;

    void Serialize(CArchive& ar) override;
    static short s_schema;
};

// Starts its path on the sprite, then waits for the arrival like its base.
class NewPathConditionControl : public PathConditionControl {
    DECLARE_ARCHIVED(NewPathConditionControl)
public:
    NewPathConditionControl() = default;
    // Starts the path the path node holds when a loop starts; the node is not owned.
    explicit NewPathConditionControl(PathNode* node);

    void Start(NodeSequence* sequence, unsigned long time, ConditionState* state) override;
    IPath* GetIPath() const;
    PathNode* GetPathNode() const { return m_node; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    IPath* m_path = nullptr;
    // Kept as read; a path read from the archive belongs to the load whatever it says.
    uint16_t m_ownsPath = 0;
    PathNode* m_node = nullptr;
};
