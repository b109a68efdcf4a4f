// Picture nodes: show a picture for a duration. The picture is a sprite frame, or one found by
// name each time the node is entered; the M variants show it mirrored.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

#include "mfc/CString.h"

class ObjectPicture;
class SimpString;
class Value;

class PicNode : public Node {
    DECLARE_ARCHIVED(PicNode)
public:
    // Without a Value a picture shows for this long.
    static constexpr uint32_t kDefaultDuration = 120;

    PicNode() = default;
    // The picture belongs to its sprite set; the value is owned.
    PicNode(ObjectPicture* picture, Value* duration);
    ~PicNode() override;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    const char* GetPicName() override;
    virtual short GetMirrorFlag() { return 0; }

    ObjectPicture* GetObjectPicture() const { return m_picture; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

    // The slice and picture step shared by all picture nodes.
    static Picture* Show(Node* node, NodeSequence* sequence, unsigned long time, Value* duration,
        Picture* picture, short mirror);

private:
    ObjectPicture* m_picture = nullptr;
    Value* m_duration = nullptr;
};

class PicMNode : public PicNode {
    DECLARE_ARCHIVED(PicMNode)
public:
    PicMNode() = default;
    PicMNode(ObjectPicture* picture, Value* duration) : PicNode(picture, duration) {}

    short GetMirrorFlag() override { return 1; }

    void Serialize(CArchive& ar) override;
    static short s_schema;
};

class NamedPicNode : public Node {
    DECLARE_ARCHIVED(NamedPicNode)
public:
    NamedPicNode() = default;
    // Owns the name (unless it is shared) and the value.
    NamedPicNode(SimpString* name, Value* duration);
    ~NamedPicNode() override;

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    // The name evaluated without a page.
    const char* GetPicName() override;
    virtual short GetMirrorFlag() { return 0; }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    void SetName(SimpString* name);

    SimpString* m_name = nullptr;
    bool m_ownsName = false;
    Value* m_duration = nullptr;
    CString m_nameText;
};

class NamedPicMNode : public NamedPicNode {
    DECLARE_ARCHIVED(NamedPicMNode)
public:
    NamedPicMNode() = default;
    NamedPicMNode(SimpString* name, Value* duration) : NamedPicNode(name, duration) {}

    short GetMirrorFlag() override { return 1; }

    void Serialize(CArchive& ar) override;
    static short s_schema;
};
