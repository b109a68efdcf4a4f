// Node trees, frame controls and condition controls in archives that the reader must refuse or
// take apart exactly once.
#include "NodeFixture.h"

#include "mfc/CException.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to NodeFixture and only gives these tests a suite name of their own.
class NodeArchives : public NodeFixture {};

// The cases write a project archive with one record the reader must not accept, and compare the
// class name of the exception that loading ends with. A schema number out of range, an abstract
// class and a broken object reference lead to different exceptions. A case with a box text must
// also show exactly that one message.
TEST_F(NodeArchives, RecordsOutsideTheirSchemasAndAbstractClassesAreRefused)
{
    struct Case {
        const char* name;
        Define define;
        const char* exception;
        const char* box;
    };
    // Puts the node under test as the root of a frame control with the accepted schema 6, so the
    // refusal can come only from the node or what it holds.
    auto one = [](NodeRecord root) { return FrameCtrlRecord{ 6, 0, { std::move(root) }, {} }; };
    const Case cases[] = {
        { "node schema 6", [&](NodeWriter& n, const Pics& p) {
              // The record is built as a valid one and only its version is changed, to one above
              // the 5 that is written elsewhere for Node.
              NodeRecord r = Pic(p, A, 100);
              r.nodeVersion = 6;
              n.Define("main", one(r));
          }, "CNotSupportedException", nullptr },
        { "node schema 2", [&](NodeWriter& n, const Pics& p) {
              NodeRecord r = Pic(p, A, 100);
              r.nodeVersion = 2;
              n.Define("main", one(r));
          }, "CNotSupportedException", nullptr },
        { "frame control schema 4", [&](NodeWriter& n, const Pics& p) {
              n.Define("main", FrameCtrlRecord{ 4, 0, { Pic(p, A, 100) }, {} });
          }, "CNotSupportedException", nullptr },
        { "callback node schema 5", [&](NodeWriter& n, const Pics&) {
              n.Define("main", one(CallbackNodeRecord("x", 1, 5)));
          }, "CNotSupportedException", nullptr },
        { "continue node", [&](NodeWriter& n, const Pics&) {
              // The schema is not the trouble here: an object of this class cannot be made, and
              // the message names the class.
              n.Define("main", one(PlainNodeRecord("ContinueNode", 2, 1)));
          }, "CUserException", "Object of pure virtual class ContinueNode in archive" },
        { "condition control", [&](NodeWriter& n, const Pics& p) {
              n.Define("main", one(RepNodeRecord([](NodeWriter& w) {
                  w.W().Object("ConditionControl");
                  w.W().Schema("ConditionControl", 2, 1);
              }, { Pic(p, A, 100) })));
          }, "CUserException", "Object of pure virtual class ConditionControl in archive" },
        { "one tree in two frame controls", [&](NodeWriter& n, const Pics& p) {
              // Writes a frame control by hand up to the place of its root node. Define() would
              // write the tree itself and leave no way to put a reference there.
              auto head = [&](const char* name) {
                  n.W().Object("FrameCtrl");
                  n.W().Schema("FrameCtrl", 6, 5);
                  n.W().Word(0);
                  n.W().Pooled(name);
                  n.W().Word(0);
              };
              head("one");
              // The first control holds the tree as a new object, and its reference is kept for
              // the second.
              ArchiveWriter::Ref tree = n.Node(Pic(p, A, 100));
              head("two");
              // A back reference to a node that already has an owner. Were it accepted, both
              // controls would hold the same tree and both would take it apart.
              n.W().Reference(tree);
          }, "CArchiveException", nullptr },
        { "sound node schema 4", [&](NodeWriter& n, const Pics&) {
              NodeRecord r = SoundNodeRecord("SoundNode", "Bell");
              // Replaces the fields the helper made, as the wrong number sits in the class's own
              // part, after the common Node part.
              r.fields = [](NodeWriter& w) {
                  w.W().Schema("SoundNode", 4, 2);
                  w.W().Pooled("Bell");
              };
              n.Define("main", one(r));
          }, "CNotSupportedException", nullptr },
        { "sound volume node schema 3", [&](NodeWriter& n, const Pics&) {
              NodeRecord r = SoundVolNodeRecord("StartSoundNode", "Hum", 3);
              r.fields = [](NodeWriter& w) {
                  w.W().Schema("StartSoundNode", 3, 2);
                  w.W().Pooled("Hum");
                  w.W().Schema("StartSoundVolNode", 3, 1);
                  w.W().Dword(3);
              };
              n.Define("main", one(r));
          }, "CNotSupportedException", nullptr },
        { "sound condition schema 5", [&](NodeWriter& n, const Pics& p) {
              // Fields go base class first. The ConditionControl part has its usual schema 2, so
              // reading gets as far as the derived part before it is refused.
              n.Define("main", one(RepNodeRecord([](NodeWriter& w) {
                  w.W().Object("SoundConditionControl");
                  w.W().Schema("ConditionControl", 2, 1);
                  w.W().Schema("SoundConditionControl", 5, 3);
                  w.W().Null();
                  w.W().Pooled("Bell");
              }, { Pic(p, A, 100) })));
          }, "CNotSupportedException", nullptr },
        { "a node that is its own child", [&](NodeWriter& n, const Pics&) {
              n.Define("main", one(SeqNodeRecord({})));
              n.W().Object("FrameCtrl");
              n.W().Schema("FrameCtrl", 6, 5);
              n.W().Word(0);
              n.W().Pooled("loop");
              n.W().Word(0);
              // The reference is taken as soon as the object is begun, before its fields, so it
              // can name a node whose reading is not finished.
              ArchiveWriter::Ref self = n.W().Object("SeqNode");
              n.W().Schema("Node", 5, 3);
              n.W().Null();
              // The child in this place is the enclosing node itself. A tree like this would have
              // no end when walked or deleted.
              n.W().Reference(self);
          }, "CArchiveException", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes are counted per case, so those of the case before must go.
        boxes.clear();
        EXPECT_EQ(LoadFailure(Archive(c.define)), c.exception);
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.box);
        }
    }
}

// The last argument of the record helpers is mostly the old schema number, such as 2 for the
// callback node. The trees are also run, as a record read with the wrong layout could load and
// still show the wrong picture.
TEST_F(NodeArchives, OldRecordsOfTheNodeClassesRead)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0, { SeqNodeRecord({ CallbackNodeRecord("a", 1, 2),
            RepNodeRecord(MouseCondition(1, 3), { Pic(p, A, 100) }), StartNodeRecord(NoField(), "main", 0),
            SetNodeRecord("main", NoField(), 1), SelfSetNodeRecord(NoField(), 1),
            RepNodeRecord(NewPathCondition(NoField(), 1), {}) }) }, {} });
        // Frame control schema 5 is still read, one above the 4 refused in the other test.
        n.Define("early", FrameCtrlRecord{ 5, 0, { Pic(p, B, 100) }, {} });
    });
    ASSERT_NE(Frames("main"), nullptr);
    ASSERT_NE(Frames("early"), nullptr);
    ActiveObject* sprite = Sprite("early");
    Tick(1000);
    EXPECT_EQ(Shown(sprite), "b");
    ActiveObject* main = Sprite("main");
    Tick(1001);
    EXPECT_EQ(Shown(main), "a");
    // The two counted objects are the sprites made in this test.
    EXPECT_EQ(screen->GetObjects().size(), 2u) << "a start node without a path starts nothing";
}

// Unlike an abstract class, Node itself can be read from an archive. It fails only when a sequence
// reaches it, so loading and making the sprite succeed and the first tick throws.
TEST_F(NodeArchives, ANodeOfTheBaseClassStopsTheWalkWithTheMessage)
{
    LoadTrees([](NodeWriter& n, const Pics&) {
        NodeRecord plain;
        plain.className = "Node";
        n.Define("main", FrameCtrlRecord{ 6, 0, { SeqNodeRecord({ plain }) }, {} });
    });
    Sprite("main");
    std::string thrown;
    try {
        Tick(1000);
    } catch (CException* e) {
        // MFC throws exceptions by pointer, so the handler has to see to the object; the guard
        // takes it for the length of this block.
        CExceptionGuard guard(e);
        thrown = e->GetRuntimeClass()->m_lpszClassName;
    }
    // If nothing was thrown the string is still empty, and the comparison fails.
    EXPECT_EQ(thrown, "CUserException");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Node::StartCycle - unqualified node\n");
}

} // namespace
