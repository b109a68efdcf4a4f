/*
 * Builds node records whose class-specific part is a stored function, and writes them as trees
 * inside named frame controls. Frame controls are defined first; writing one writes its trees,
 * whose field writers may name further frame controls and so come back to NodeWriter::FrameCtrl.
 * The map of written references is shared by that whole recursion and decides between a full
 * record and a back-reference.
 */
#include "NodeRecords.h"

#include "ProjectRecords.h"
#include "TextSourceRecords.h"

#include <stdexcept>

// Can be entered again while it is still running, through Node and the field writers of jump
// nodes. A control first named deep in a tree is therefore written in full at that spot.
void NodeWriter::FrameCtrl(const std::string& name)
{
    if (name.empty()) {
        m_w.Null();
        return;
    }
    if (auto it = m_written.find(name); it != m_written.end()) {
        m_w.Reference(it->second);
        return;
    }
    auto defined = m_defined.find(name);
    // A name must be defined by the time it is written; the exception leaves the enclosing records
    // half written.
    if (defined == m_defined.end())
        throw std::logic_error("frame control " + name + " not defined");
    // A copy, so a field writer that defines the same name again cannot change the record while it
    // is being written.
    const FrameCtrlRecord r = defined->second;
    // The reference is stored before the trees are written. A tree that jumps to its own control
    // then finds it and writes a back-reference; stored later, the recursion would never end.
    m_written[name] = m_w.Object("FrameCtrl");
    m_w.Schema("FrameCtrl", r.version, 5);
    m_w.Word(r.kept);
    m_w.Pooled(name.c_str());
    m_w.Word(r.directions.empty() ? 0 : 1);
    if (r.directions.empty()) {
        // Without directions just the first tree counts; further ones are not written.
        if (r.trees.empty())
            m_w.Null();
        else
            Node(r.trees.front());
        return;
    }
    // One reference per distinct tree; a set token marks a tree as already written.
    std::vector<ArchiveWriter::Ref> trees(r.trees.size());
    for (int d = 0; d < 32; ++d) {
        // There are 32 slots whatever the vector's length: missing entries count as -1, and
        // entries past 32 are not read. With directions {0, 1, 0}, tree 0 and tree 1 are written
        // in full, the third slot refers back to tree 0, and 29 nulls follow. An index must be
        // below the number of trees.
        int index = d < static_cast<int>(r.directions.size()) ? r.directions[static_cast<size_t>(d)] : -1;
        if (index < 0)
            m_w.Null();
        else if (trees[static_cast<size_t>(index)].token)
            m_w.Reference(trees[static_cast<size_t>(index)]);
        else
            trees[static_cast<size_t>(index)] = Node(r.trees[static_cast<size_t>(index)]);
    }
}

// A control that an earlier one jumped to is already in the archive, so its turn here adds just a
// back-reference.
void NodeWriter::AllFrameCtrls()
{
    for (const auto& entry : m_defined)
        FrameCtrl(entry.first);
}

// Writes the node, then its subtree depth first, and returns the node's reference so that a
// direction slot can point to it again. A root has no father and gets the null reference there.
ArchiveWriter::Ref NodeWriter::Node(const NodeRecord& node, const ArchiveWriter::Ref* father)
{
    ArchiveWriter::Ref self = m_w.Object(node.className.c_str());
    m_w.Schema("Node", node.nodeVersion, 3);
    if (node.nodeVersion <= 4)
        m_w.Pooled("dropped");
    if (father)
        m_w.Reference(*father);
    else
        m_w.Null();
    // The children come before the node's own remaining fields, each with a reference back to this
    // node as its father.
    for (const NodeRecord& child : node.children)
        Node(child, &self);
    // Closes the child list, which has no count; a leaf writes this null alone.
    m_w.Null();
    m_w.Word(node.kept);
    m_w.Short(node.weight);
    // An empty function adds nothing here, not even a null reference, unlike an empty field passed
    // to Write.
    if (node.fields)
        node.fields(*this);
    return self;
}

FieldWriter NoField()
{
    return [](NodeWriter& n) { n.W().Null(); };
}

FieldWriter ConstValue(int32_t value)
{
    return [value](NodeWriter& n) { WriteValue(n.W(), value); };
}

// A reference without a token stands for no object and becomes null.
FieldWriter Reference(ArchiveWriter::Ref object)
{
    return [object](NodeWriter& n) {
        if (object.token)
            n.W().Reference(object);
        else
            n.W().Null();
    };
}

namespace {

// Calling an empty std::function would throw, so an omitted field is written as null and its slot
// stays filled.
void Write(NodeWriter& n, const FieldWriter& field)
{
    if (field)
        field(n);
    else
        n.W().Null();
}

// Weight, kept and nodeVersion keep their defaults; a caller that needs others sets them on the
// returned record.
NodeRecord Record(const char* className, std::vector<NodeRecord> children, FieldWriter fields)
{
    NodeRecord r;
    r.className = className;
    r.children = std::move(children);
    r.fields = std::move(fields);
    return r;
}

// A class whose own record is its schema word and nothing more.
FieldWriter SchemaOnly(const char* className, short version, short threshold)
{
    // The function keeps the pointer, not the text, so className must live until the record is
    // written; literals do.
    return [=](NodeWriter& n) { n.W().Schema(className, version, threshold); };
}

} // namespace

NodeRecord PicNodeRecord(ArchiveWriter::Ref picture, FieldWriter duration, bool mirrored)
{
    // The mirrored class writes the complete plain record under its own class name and then adds
    // its own schema word.
    return Record(mirrored ? "PicMNode" : "PicNode", {}, [=](NodeWriter& n) {
        n.W().Schema("PicNode", 3, 2);
        Reference(picture)(n);
        Write(n, duration);
        if (mirrored)
            n.W().Schema("PicMNode", 2, 1);
    });
}

NodeRecord NamedPicNodeRecord(const char* name, FieldWriter duration, bool mirrored)
{
    return Record(mirrored ? "NamedPicMNode" : "NamedPicNode", {}, [=](NodeWriter& n) {
        n.W().Schema("NamedPicNode", 1, 0);
        WriteSimpString(n.W(), name);
        Write(n, duration);
        if (mirrored)
            n.W().Schema("NamedPicMNode", 1, 0);
    });
}

NodeRecord SeqNodeRecord(std::vector<NodeRecord> children)
{
    return Record("SeqNode", std::move(children), SchemaOnly("SeqNode", 2, 1));
}

NodeRecord RepNodeRecord(FieldWriter condition, std::vector<NodeRecord> children)
{
    return Record("RepNode", std::move(children), [=](NodeWriter& n) {
        n.W().Schema("RepNode", 2, 1);
        Write(n, condition);
    });
}

NodeRecord RandNodeRecord(std::vector<NodeRecord> children)
{
    return Record("RandNode", std::move(children), SchemaOnly("RandNode", 2, 1));
}

NodeRecord GotoNodeRecord(const std::string& target)
{
    // The target is looked up when the node is written, not when it is built, so its control may
    // be defined in between.
    return Record("GotoNode", {}, [=](NodeWriter& n) {
        n.W().Schema("GotoNode", 2, 1);
        n.FrameCtrl(target);
    });
}

NodeRecord GosubNodeRecord(const std::string& target)
{
    return Record("GosubNode", {}, [=](NodeWriter& n) {
        n.W().Schema("GosubNode", 2, 1);
        n.FrameCtrl(target);
    });
}

NodeRecord DieNodeRecord()
{
    return Record("DieNode", {}, SchemaOnly("DieNode", 2, 1));
}

NodeRecord FatherContinueNodeRecord()
{
    // The ContinueNode schema word comes before that of the more specific class, here and in
    // ChildContinueNode.
    return Record("FatherContinueNode", {}, [](NodeWriter& n) {
        n.W().Schema("ContinueNode", 2, 1);
        n.W().Schema("FatherContinueNode", 2, 1);
    });
}

NodeRecord ChildContinueNodeRecord(const std::string& child)
{
    return Record("ChildContinueNode", {}, [=](NodeWriter& n) {
        n.W().Schema("ContinueNode", 2, 1);
        n.W().Schema("ChildContinueNode", 3, 2);
        n.FrameCtrl(child);
    });
}

NodeRecord PathNodeRecord(FieldWriter path)
{
    return Record("PathNode", {}, [=](NodeWriter& n) {
        n.W().Schema("PathNode", 2, 1);
        Write(n, path);
    });
}

NodeRecord SelfSetNodeRecord(FieldWriter path, WORD ownsPath)
{
    return Record("SelfSetNode", {}, [=](NodeWriter& n) {
        n.W().Schema("SelfSetNode", 2, 1);
        Write(n, path);
        n.W().Word(ownsPath);
    });
}

NodeRecord SetNodeRecord(const std::string& child, FieldWriter path, WORD ownsPath)
{
    return Record("SetNode", {}, [=](NodeWriter& n) {
        n.W().Schema("SetNode", 3, 2);
        n.FrameCtrl(child);
        Write(n, path);
        n.W().Word(ownsPath);
    });
}

NodeRecord StartNodeRecord(FieldWriter path, const std::string& tree, WORD ownsPath)
{
    // The path precedes the tree here, whereas SetNode writes the child first.
    return Record("StartNode", {}, [=](NodeWriter& n) {
        n.W().Schema("StartNode", 2, 1);
        Write(n, path);
        n.FrameCtrl(tree);
        n.W().Word(ownsPath);
    });
}

NodeRecord UnchainNodeRecord(const std::string& child)
{
    return Record("UnchainNode", {}, [=](NodeWriter& n) {
        n.W().Schema("UnchainNode", 3, 2);
        n.FrameCtrl(child);
    });
}

NodeRecord CallbackNodeRecord(const char* name, short value, short version)
{
    // Version 1 writes the value and a null, versions 2 and 3 the name, value and null, version 4
    // the name and value.
    return Record("CallbackNode", {}, [=](NodeWriter& n) {
        n.W().Schema("CallbackNode", version, 2);
        if (version >= 2)
            n.W().Pooled(name);
        n.W().Word(static_cast<WORD>(value));
        if (version <= 3)
            n.W().Null(); // the project
    });
}

NodeRecord SoundNodeRecord(const char* className, const char* wave)
{
    // The class name is copied into the function, while the wave remains a pointer and must
    // outlive the record.
    std::string name = className;
    return Record(className, {}, [=](NodeWriter& n) {
        n.W().Schema(name.c_str(), 3, 2);
        n.W().Pooled(wave);
    });
}

// Wraps the field writer of the plain sound node: its schema word and wave come first, then the
// Vol class's own word and group. "SoundNode" becomes SoundVolNode, other names StartSoundVolNode.
NodeRecord SoundVolNodeRecord(const char* className, const char* wave, int32_t group)
{
    std::string base = className;
    NodeRecord record = SoundNodeRecord(className, wave);
    FieldWriter fields = record.fields;
    record.className = base == "SoundNode" ? "SoundVolNode" : "StartSoundVolNode";
    std::string own = record.className;
    record.fields = [=](NodeWriter& n) {
        fields(n);
        n.W().Schema(own.c_str(), 2, 1);
        n.W().Dword(static_cast<DWORD>(group));
    };
    return record;
}

NodeRecord PlainNodeRecord(const char* className, short version, short threshold)
{
    return Record(className, {}, SchemaOnly(className, version, threshold));
}

namespace {
// Opens a condition object and writes the schema word its classes share; the caller adds the
// class's own words and fields.
void ConditionRecord(NodeWriter& n, const char* className)
{
    n.W().Object(className);
    n.W().Schema("ConditionControl", 2, 1);
}
} // namespace

FieldWriter CountCondition(FieldWriter count)
{
    return [=](NodeWriter& n) {
        ConditionRecord(n, "CountConditionControl");
        n.W().Schema("CountConditionControl", 2, 1);
        Write(n, count);
    };
}

FieldWriter TimerCondition(FieldWriter duration)
{
    return [=](NodeWriter& n) {
        ConditionRecord(n, "TimerConditionControl");
        n.W().Schema("TimerConditionControl", 2, 1);
        Write(n, duration);
    };
}

FieldWriter SoundCondition(const char* wave, FieldWriter extra, int32_t group)
{
    std::string name = wave ? wave : "";
    // A std::string cannot be built from null, so this flag remembers that there was no wave and
    // null is written again later.
    bool hasName = wave != nullptr;
    return [=](NodeWriter& n) {
        // Group 0 is a real group; a negative one selects the plain class.
        ConditionRecord(n, group >= 0 ? "SoundVolConditionControl" : "SoundConditionControl");
        n.W().Schema("SoundConditionControl", 4, 3);
        Write(n, extra);
        n.W().Pooled(hasName ? name.c_str() : nullptr);
        if (group >= 0) {
            n.W().Schema("SoundVolConditionControl", 2, 1);
            n.W().Dword(static_cast<DWORD>(group));
        }
    };
}

FieldWriter WaitCondition()
{
    return [](NodeWriter& n) {
        ConditionRecord(n, "WaitConditionControl");
        n.W().Schema("WaitConditionControl", 2, 1);
    };
}

FieldWriter MouseCondition(int32_t condition, short version)
{
    return [=](NodeWriter& n) {
        ConditionRecord(n, "MouseConditionControl");
        n.W().Schema("MouseConditionControl", version, 2);
        // Versions other than 2 and 3 go straight from the schema word to the condition.
        if (version == 2 || version == 3)
            n.W().Null(); // the project
        n.W().Int(condition);
    };
}

FieldWriter PathCondition()
{
    return [](NodeWriter& n) {
        ConditionRecord(n, "PathConditionControl");
        n.W().Schema("PathConditionControl", 2, 1);
    };
}

FieldWriter NewPathCondition(FieldWriter path, WORD ownsPath)
{
    return [=](NodeWriter& n) {
        ConditionRecord(n, "NewPathConditionControl");
        // Three schema words in a row, from the general class to the specific one, before the
        // path.
        n.W().Schema("PathConditionControl", 2, 1);
        n.W().Schema("NewPathConditionControl", 2, 1);
        Write(n, path);
        n.W().Word(ownsPath);
    };
}
