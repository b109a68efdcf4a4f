/*
 * Tests the base object and the event bus it registers with: ID assignment, keyed data, names,
 * notification targets and hooks. Objects are found through static lookups by ID or name, so the
 * tests share state across objects and rely on scopes to decide when a bus or a widget goes away.
 * Events are checked from the receiving end, where a recording object keeps what reached it with
 * sender, receiver and data. Hooks sit in front of the object and can stop an event before it
 * arrives.
 */
#include "FakeCommonObjects.h"

#include "commonobject/COHook.h"
#include "commonobject/CommonObjectCollection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(CommonObjectBase, IdsCountUpAndStartAgainOnceTheBusIsFreed)
{
    {
        // Declared before the objects so that it is destroyed after them. At the closing brace no
        // object is left when the bus goes, which is what lets the numbering restart.
        auto manager = std::make_unique<CommonObjectEventManager>(nullptr);
        RecordingObject a, b;
        EXPECT_EQ(b.GetID(), a.GetID() + 1);
        EXPECT_EQ(CommonObjectBase::FindObjectByID(a.GetID()), &a);
    }
    RecordingObject first;
    EXPECT_EQ(first.GetID(), CommonObjectEventManager::kFirstID);
}

TEST(CommonObjectBase, ObjectsThatOutliveTheBusKeepTheirIdsUnique)
{
    // This object is alive while a bus is created and deleted, so the counter must not restart: a
    // reused ID would make the lookup below ambiguous.
    auto survivor = std::make_unique<RecordingObject>();
    delete new CommonObjectEventManager(nullptr);
    RecordingObject next;
    EXPECT_GT(next.GetID(), survivor->GetID());
    EXPECT_EQ(CommonObjectBase::FindObjectByID(survivor->GetID()), survivor.get());
}

TEST(CommonObjectBase, AdditionalDataStoresTypedValues)
{
    RecordingObject o;
    // Starts at -1 so that the 0 expected below proves the getter writes the length even when it
    // returns null.
    long length = -1;
    o.SetAdditionalData("sX", static_cast<const char*>(nullptr));
    EXPECT_EQ(o.GetAdditionalData("sX", &length), nullptr);
    EXPECT_EQ(length, 0);

    o.SetAdditionalData("nA", 42);
    auto* text = static_cast<const char*>(o.GetAdditionalData("nA", &length));
    ASSERT_NE(text, nullptr);
    // The number is stored as text and its length includes the terminator: '4', '2' and the zero
    // byte make 3.
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(text, "42");

    o.SetAdditionalData("bEmpty", "", 0L);
    EXPECT_EQ(o.GetAdditionalData("bEmpty", nullptr), nullptr) << "length 0 under an absent key stores nothing";

    EXPECT_TRUE(o.ClearAdditionalData("nA"));
    EXPECT_FALSE(o.ClearAdditionalData("nA"));
    EXPECT_EQ(o.GetAdditionalData("nA", &length), nullptr);
}

TEST(CommonObjectBase, SameLengthReusesTheBlockAndAnotherLengthReplacesIt)
{
    RecordingObject o;
    o.SetAdditionalData("bK", "abcd", 4L);
    // Points into the object's own storage. The second four-byte write lands in the same block, so
    // this pointer then reads "wxyz"; after the five-byte write it must not be used any more.
    auto* before = static_cast<const char*>(o.GetAdditionalData("bK", nullptr));
    o.SetAdditionalData("bK", "wxyz", 4L);
    EXPECT_EQ(o.GetAdditionalData("bK", nullptr), before);
    EXPECT_EQ(std::memcmp(before, "wxyz", 4), 0);

    o.SetAdditionalData("bK", "12345", 5L);
    long length = 0;
    auto* after = static_cast<const char*>(o.GetAdditionalData("bK", &length));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(after, "12345", 5), 0);
    // Unlike the absent key in the previous test, this key exists, so a zero length leaves a
    // non-null pointer with length 0.
    o.SetAdditionalData("bK", "", 0L);
    EXPECT_NE(o.GetAdditionalData("bK", &length), nullptr);
    EXPECT_EQ(length, 0) << "a present key keeps an empty value";
}

TEST(CommonObjectBase, NameAndNotifyTarget)
{
    RecordingObject o;
    EXPECT_TRUE(o.GetCOName().IsEmpty());
    o.SetCOName("knob");
    EXPECT_STREQ(o.GetCOName(), "knob");
    EXPECT_EQ(CommonObjectEventManager::FindObjectByCOName("knob"), &o);
    EXPECT_EQ(CommonObjectEventManager::FindObjectByCOName("Knob"), nullptr);
    // The setter returns the previous target ID: 0 at first, then the 7 that was just set.
    EXPECT_EQ(o.SetNotifyID(7), 0);
    EXPECT_EQ(o.SetNotifyID(0), 7);
    EXPECT_TRUE(o.IsObjectType(13));
    EXPECT_FALSE(o.IsObjectType(8));
}

TEST(CommonObjectBase, NotifyGoesToTheNotifyTargetElseNowhere)
{
    RecordingObject child, target;
    EXPECT_FALSE(child.Notify(EVT_CO_CHILD_CLICKED, short(1), short(2)));

    target.answers = {EVT_CO_CHILD_CLICKED};
    child.SetNotifyID(target.GetID());
    EXPECT_TRUE(child.Notify(EVT_CO_CHILD_CLICKED, short(3), short(-4)));
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].sender, child.GetID());
    EXPECT_EQ(target.seen[0].receiver, target.GetID());
    // Both shorts travel packed in one data value; the negative y checks that its sign does not
    // spill into x.
    EXPECT_EQ(target.seen[0].data, COPackXY(3, -4));
}

TEST(CommonObjectBase, KilledObjectTellsItsParentUnlessThePageIsTornDown)
{
    CommonObjectEventManager manager(nullptr);
    auto* parent = new CommonObjectCollection(&manager);
    auto* child = new FakeWidget(&manager, 0, 0, 5, 5);
    parent->AddObject(child);
    // The trees are not deleted in this test; the manager deletes those of its page when it is
    // destroyed.
    auto* outer = new CommonObjectCollection(&manager);
    outer->AddObject(parent);
    RecordingObject listener;
    listener.answers = {EVT_CO_CHILD_KILLED};
    outer->SetNotifyID(listener.GetID());

    manager.SetNoRearrange(true);
    EXPECT_TRUE(child->OnKilled());
    EXPECT_TRUE(listener.seen.empty());

    // With rearranging allowed again, the event climbs from child through parent to outer, whose
    // notify target is the listener. The sender remains the killed child, not the collection that
    // passed it on.
    manager.SetNoRearrange(false);
    EXPECT_TRUE(child->OnKilled());
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].code, EVT_CO_CHILD_KILLED);
    EXPECT_EQ(listener.seen[0].sender, child->GetID());
}

// Packs two facts into one counter: 100 for an event handled and 1 for the destructor. A total of
// 101 therefore means one event and one deletion. The counter must outlive the hook, because the
// destructor writes to it.
class CountingHook : public COHook {
public:
    CountingHook(int* seen, bool consume, bool accept = true) : m_seen(seen), m_consume(consume), m_accept(accept) {}
    ~CountingHook() override { ++*m_seen; }
    bool Init(ICommonObject*) override { return m_accept; }
    bool HandleEvent(CommonObjectBase*, COEvent*) override
    {
        *m_seen += 100;
        return m_consume;
    }

private:
    int* m_seen;
    bool m_consume;
    bool m_accept;
};

TEST(CommonObjectBase, HooksSeeEventsFirstAndTheLastAddedDecides)
{
    CommonObjectEventManager manager(nullptr);
    // Declared outside the widget's block so that they can still be read after the widget has
    // deleted its hooks.
    int early = 0, late = 0, refused = 0;
    {
        FakeWidget widget(&manager, 0, 0, 1, 1);
        EXPECT_NE(widget.AddHook(new CountingHook(&early, false)), nullptr);
        EXPECT_EQ(widget.AddHook(new CountingHook(&refused, true, false)), nullptr);
        EXPECT_EQ(refused, 1) << "a refused hook is deleted at once";
        // The newest hook becomes the head of the chain, so it sees the event before the earlier
        // one.
        COHook* head = widget.AddHook(new CountingHook(&late, true));
        EXPECT_EQ(widget.GetHook(), head);

        EXPECT_NE(CommonObjectEventManager::SendSimpleEvent(widget.GetID(), 0x5000, 0L), 0);
        EXPECT_EQ(late, 100);
        EXPECT_EQ(early, 0) << "a consuming hook hides the event from later hooks";
        EXPECT_TRUE(widget.seen.empty()) << "and from the object";
    }
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 101) << "the whole chain goes with the object";
    COHook plain;
    EXPECT_TRUE(plain.IsObjectType("COHook"));
    EXPECT_FALSE(plain.IsObjectType("cohook"));
}

} // namespace
