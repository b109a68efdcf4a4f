// Record writers of node trees, frame controls and condition controls, on top of ArchiveWriter.
// A NodeRecord describes one node with its children; a NodeWriter writes frame controls by name,
// each the first time it is named and as a back-reference afterwards, so trees may jump to each
// other (and to themselves) in any order.
#pragma once

#include "ArchiveWriter.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class NodeWriter;

// Writes a field object (a value, a condition control, a path) or the null reference.
using FieldWriter = std::function<void(NodeWriter&)>;

struct NodeRecord {
    std::string className;
    std::vector<NodeRecord> children;
    short weight = 1;
    WORD kept = 0;
    short nodeVersion = 5;
    // The class's own schema words and fields after the Node record.
    FieldWriter fields;
};

struct FrameCtrlRecord {
    short version = 6;
    WORD kept = 0;
    // One tree, or with directions the distinct trees that `directions` picks from.
    std::vector<NodeRecord> trees;
    // Empty: one tree. Otherwise 32 indexes into trees, -1 for no tree.
    std::vector<int> directions;
};

class NodeWriter {
public:
    explicit NodeWriter(ArchiveWriter& w) : m_w(w) {}

    ArchiveWriter& W() { return m_w; }
    void Define(const std::string& name, FrameCtrlRecord record) { m_defined[name] = std::move(record); }
    // The frame control of that name: written when first named, referred to afterwards; an
    // empty name is the null reference.
    void FrameCtrl(const std::string& name);
    ArchiveWriter::Ref Node(const NodeRecord& node, const ArchiveWriter::Ref* father = nullptr);
    // Every defined frame control in name order, written or referred to (without the closing
    // null reference).
    void AllFrameCtrls();

private:
    ArchiveWriter& m_w;
    std::map<std::string, FrameCtrlRecord> m_defined;
    std::map<std::string, ArchiveWriter::Ref> m_written;
};

// Field writers.
FieldWriter NoField();
FieldWriter ConstValue(int32_t value);
FieldWriter Reference(ArchiveWriter::Ref object);

// Node classes; versions are the newest the classes accept unless given.
NodeRecord PicNodeRecord(ArchiveWriter::Ref picture, FieldWriter duration, bool mirrored = false);
NodeRecord NamedPicNodeRecord(const char* name, FieldWriter duration, bool mirrored = false);
NodeRecord SeqNodeRecord(std::vector<NodeRecord> children);
NodeRecord RepNodeRecord(FieldWriter condition, std::vector<NodeRecord> children);
NodeRecord RandNodeRecord(std::vector<NodeRecord> children);
NodeRecord GotoNodeRecord(const std::string& target);
NodeRecord GosubNodeRecord(const std::string& target);
NodeRecord DieNodeRecord();
NodeRecord FatherContinueNodeRecord();
NodeRecord ChildContinueNodeRecord(const std::string& child);
NodeRecord PathNodeRecord(FieldWriter path);
NodeRecord SelfSetNodeRecord(FieldWriter path, WORD ownsPath);
NodeRecord SetNodeRecord(const std::string& child, FieldWriter path, WORD ownsPath);
NodeRecord StartNodeRecord(FieldWriter path, const std::string& tree, WORD ownsPath);
NodeRecord UnchainNodeRecord(const std::string& child);
NodeRecord CallbackNodeRecord(const char* name, short value, short version = 4);
// Sound nodes: SoundNode, StartSoundNode, StopSoundNode; with a group the Vol variant.
NodeRecord SoundNodeRecord(const char* className, const char* wave);
NodeRecord SoundVolNodeRecord(const char* className, const char* wave, int32_t group);
// The record of a class given by name, with the schema word of that class and no fields.
NodeRecord PlainNodeRecord(const char* className, short version, short threshold);

// Condition controls.
FieldWriter CountCondition(FieldWriter count);
FieldWriter TimerCondition(FieldWriter duration);
FieldWriter WaitCondition();
FieldWriter MouseCondition(int32_t condition, short version = 4);
FieldWriter PathCondition();
// A sound condition; a null wave waits for the sequence's last voice. With a group, the Vol variant.
FieldWriter SoundCondition(const char* wave, FieldWriter extra, int32_t group = -1);
FieldWriter NewPathCondition(FieldWriter path, WORD ownsPath);
