/*
 * Drives widgets and collections through their shared base: how an event code picks a handler and
 * how the answer travels back, how unhandled child events climb to a listener, and how keyed extra
 * data is stored, dumped and parsed again. A test makes its event manager first and its objects on
 * it afterwards, so stack objects go before their manager. Fakes record what reached them, and the
 * assertions compare those records.
 */
#include "FakeCommonObjects.h"

#include "commonobject/CommonObjectCollection.h"
#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A widget whose handlers record the call and answer as told.
class HandlerWidget : public FakeWidget {
public:
    using FakeWidget::FakeWidget;
    std::string called;
    bool answer = false;

protected:
    // Keeps just the latest call, since a second one overwrites the text; Record("Clicked", 3, -4)
    // leaves "Clicked(3,-4)".
    bool Record(const char* name, int x, int y)
    {
        called = std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        return answer;
    }
    bool OnKilled() override { return Record("Killed", 0, 0); }
    bool OnClicked(int x, int y) override { return Record("Clicked", x, y); }
    bool OnMouseDown(int x, int y) override { return Record("MouseDown", x, y); }
    bool OnMouseRUp(int x, int y) override { return Record("MouseRUp", x, y); }
    bool OnDoubleRClicked(int x, int y) override { return Record("DoubleRClicked", x, y); }
    bool OnPosChanged(int x, int y) override { return Record("PosChanged", x, y); }
    bool OnIdle(unsigned long t) override { return Record("Idle", static_cast<int>(t), 0); }
    bool OnChildClicked(long, int x, int y) override { return Record("ChildClicked", x, y); }
    bool OnChildAdded(long child) override { return Record("ChildAdded", static_cast<int>(child & 0xFF), 0); }
    bool OnChildBeginDrag(long id) override { return Record("ChildBeginDrag", static_cast<int>(id & 0xFF), 0); }
};

TEST(CommonObject, EventCodesReachTheirHandlers)
{
    CommonObjectEventManager manager(nullptr);
    struct Case {
        unsigned code;
        long data;
        // handlerAnswer is what the widget returns, answer what the sender must see. A click
        // counts as taken although its handler said false, while a mouse-down passes the handler's
        // own verdict on.
        bool handlerAnswer;
        const char* called;
        bool answer;
    } cases[] = {
        {EVT_CO_KILLED, 0, false, "Killed(0,0)", true},
        {EVT_CO_CLICKED, COPackXY(3, -4), false, "Clicked(3,-4)", true},
        {EVT_CO_MOUSE_DOWN, COPackXY(1, 2), false, "MouseDown(1,2)", false},
        {EVT_CO_MOUSE_DOWN, COPackXY(1, 2), true, "MouseDown(1,2)", true},
        {EVT_CO_MOUSE_RUP, COPackXY(-7, 8), true, "MouseRUp(-7,8)", true},
        {EVT_CO_DOUBLE_RCLICKED, COPackXY(5, 6), false, "DoubleRClicked(5,6)", true},
        {EVT_CO_POS_CHANGED, COPackXY(10, 20), false, "PosChanged(10,20)", true},
        {EVT_CO_IDLE, 77, false, "Idle(77,0)", true},
        {EVT_CO_CHILD_CLICKED, COPackXY(9, 9), true, "ChildClicked(9,9)", true},
        {EVT_CO_CHILD_CLICKED, COPackXY(9, 9), false, "ChildClicked(9,9)", false},
        {EVT_CO_CHILD_ADDED, 0x42, true, "ChildAdded(66,0)", true},
        {EVT_CO_CHILD_BEGIN_DRAG, 0x17, true, "ChildBeginDrag(23,0)", true},
        {0x5000, 0, true, "", false},
        {0xD123, 0, true, "", false},
    };
    for (const Case& c : cases) {
        // A new widget for each row starts with an empty record, without which a row expecting no
        // call would see the text of the row before.
        HandlerWidget widget(&manager, 0, 0, 1, 1);
        widget.answer = c.handlerAnswer;
        long result = CommonObjectEventManager::SendSimpleEvent(widget.GetID(), c.code, c.data);
        EXPECT_EQ(widget.called, c.called) << std::hex << c.code;
        // A taken event may answer with an object ID instead of 1, so just zero or non-zero is
        // compared.
        EXPECT_EQ(result != 0, c.answer) << std::hex << c.code;
    }
}

TEST(CommonObject, UnhandledChildEventsBubbleToTheRootWithTheFirstSender)
{
    CommonObjectEventManager manager(nullptr);
    auto* root = new CommonObjectCollection(&manager);
    auto* middle = new CommonObjectCollection(&manager);
    auto* leaf = new FakeWidget(&manager, 0, 0, 4, 4);
    root->AddObject(middle);
    middle->AddObject(leaf);
    RecordingObject listener;
    // The listener is no parent of the root; it is reached through the notify ID once the event
    // has climbed leaf, middle, root without an answer.
    root->SetNotifyID(listener.GetID());

    // Nobody answers: the click travels up and the send answers 0.
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(leaf->GetID(), EVT_CO_CLICKED, short(5), short(6)), leaf->GetID())
        << "a click itself is always taken";
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].code, EVT_CO_CHILD_CLICKED);
    // middle and root pass the event on without putting their own IDs in, so the listener can tell
    // which widget was clicked.
    EXPECT_EQ(listener.seen[0].sender, leaf->GetID());
    EXPECT_EQ(listener.seen[0].data, COPackXY(5, 6));

    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(leaf->GetID(), 0xD001, 1L), 0);
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_EQ(listener.seen[1].code, 0xD001u) << "0xD000 codes bubble unchanged";

    // Once the listener accepts the code, the same send returns the ID of the object that took it
    // instead of 0.
    listener.answers = {0xD001};
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(leaf->GetID(), 0xD001, 1L), listener.GetID());
    delete root;
}

TEST(CommonObject, UnhandledDragRefusesAndUnhandledDropWarns)
{
    CommonObjectEventManager manager(nullptr);
    CommonObjectCollection collection(&manager);
    auto* leaf = new FakeWidget(&manager, 0, 0, 4, 4);
    collection.AddObject(leaf);
    std::string shown;
    // The lambda captures shown by reference, so the hook has to be taken out again before this
    // test returns.
    SetMessageBoxHook([&](HWND, const char* text, const char* caption, UINT) {
        shown = std::string(caption) + ":" + text;
        return IDOK;
    });
    // A non-zero start value makes the handler's write of 0 through the pointer in data visible.
    DWORD effect = 5;
    ICommonObject::DnDData data{nullptr, 0, {0, 0}, &effect, 0};
    EXPECT_NE(leaf->SendEvent(leaf->GetID(), EVT_CO_DRAG, &data, 0), 0);
    EXPECT_EQ(effect, 0u);
    EXPECT_TRUE(shown.empty());

    // Set back to 5, because the drag has already left a 0 here that would hide a drop that writes
    // nothing.
    effect = 5;
    EXPECT_NE(leaf->SendEvent(leaf->GetID(), EVT_CO_DROP, &data, 0), 0);
    EXPECT_EQ(effect, 0u);
    EXPECT_EQ(shown.rfind("Alert:Ooops, someone droped something on me,\n", 0), 0u) << shown;
    SetMessageBoxHook(nullptr);
}

TEST(CommonObject, CollectionFunctionsOnAnObjectDoNothing)
{
    CommonObjectEventManager manager(nullptr);
    FakeWidget widget(&manager, 0, 0, 1, 1), other(&manager, 0, 0, 1, 1);
    EXPECT_EQ(widget.AddObject(&other), nullptr);
    EXPECT_EQ(widget.ExportChild(&other), nullptr);
    // True here means no refusal, not a deletion: other lives on the stack and is used again on
    // the next line.
    EXPECT_TRUE(widget.KillChild(&other));
    EXPECT_EQ(other.GetParent(), nullptr);
    POINT offset = widget.GetGroupOffset();
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
}

TEST(CommonObject, GenericLayoutInfo)
{
    CommonObjectEventManager manager(nullptr);
    auto* parent = new CommonObjectCollection(&manager);
    auto* anchored = new FakeWidget(&manager, 10, 20, 30, 40);
    // This 100 by 100 widget sets the parent's extent, against which the anchored widget's margins
    // are measured after Recalc.
    parent->AddObject(new FakeWidget(&manager, 0, 0, 100, 100));
    parent->AddObject(anchored);
    parent->Recalc();

    FakeWidget loose(&manager, 0, 0, 1, 1);
    struct Case {
        const char* anchor;
        const char* stored;
    } anchors[] = {{"RT", "RT"}, {"LEFT", "LB"}, {nullptr, "LB"}, {"C", "LB"}};
    // Anchors that are not two letters long, null included, fall back to LB: LEFT has four letters
    // and C has one.
    for (const Case& c : anchors) {
        loose.SetGenericLayoutInfo(c.anchor);
        EXPECT_STREQ(static_cast<const char*>(loose.GetAdditionalData("sLyXY", nullptr)), c.stored);
    }
    EXPECT_EQ(loose.GetAdditionalData("bLyFO", nullptr), nullptr) << "no parent, no offsets";

    anchored->SetGenericLayoutInfo("CC");
    long length = 0;
    auto* offsets = static_cast<const int32_t*>(anchored->GetAdditionalData("bLyFO", &length));
    ASSERT_EQ(length, 16);
    // The order is left, top, right, bottom: 10, then 100 - 20 - 40 = 40, then 100 - 10 - 30 = 60,
    // then 20.
    EXPECT_EQ((std::vector<int32_t>(offsets, offsets + 4)), (std::vector<int32_t>{10, 40, 60, 20}));

    loose.SetGenericLayoutInfo("LB", 1, 2, 3, 4);
    offsets = static_cast<const int32_t*>(loose.GetAdditionalData("bLyFO", &length));
    EXPECT_EQ((std::vector<int32_t>(offsets, offsets + 4)), (std::vector<int32_t>{1, 2, 3, 4}));
    delete parent;
}

TEST(CommonObject, AdditionalDataSurvivesItsDumpAndReadBack)
{
    CommonObjectEventManager manager(nullptr);
    FakeWidget source(&manager, 0, 0, 1, 1), copy(&manager, 0, 0, 1, 1);
    int32_t five = 5;
    // The key's first letter fixes the type: n for a 32-bit integer, s for a string, b for raw
    // bytes.
    source.SetAdditionalData("nLiNo", &five, 4L);
    source.SetAdditionalData("sLyXY", "RT");
    const unsigned char bytes[] = {0x00, 0x7f, 0xab, 0xff};
    source.SetAdditionalData("bData", bytes, 4L);
    // The dump is an array the caller owns, hence the char[] form of unique_ptr.
    std::unique_ptr<char[]> dump(source.DumpAdditionalData());
    std::string text = dump.get();
    EXPECT_NE(text.find("<nLiNo>=5|"), std::string::npos) << text;
    EXPECT_NE(text.find("<sLyXY>=RT|"), std::string::npos) << text;
    EXPECT_NE(text.find("<bData>=007fabff|"), std::string::npos) << text;
    // One bar closes the last entry and one more closes the dump, which is why an empty widget
    // dumps a single bar.
    EXPECT_EQ(text.substr(text.size() - 2), "||");

    copy.ReadDumpedAdditionalData(text.c_str());
    long length = 0;
    ASSERT_NE(copy.GetAdditionalData("nLiNo", &length), nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(*static_cast<int32_t*>(copy.GetAdditionalData("nLiNo", nullptr)), 5);
    EXPECT_STREQ(static_cast<const char*>(copy.GetAdditionalData("sLyXY", &length)), "RT");
    // Strings count their terminator: R, T and the null make 3.
    EXPECT_EQ(length, 3);
    ASSERT_NE(copy.GetAdditionalData("bData", &length), nullptr);
    EXPECT_EQ(std::memcmp(copy.GetAdditionalData("bData", nullptr), bytes, 4), 0);

    FakeWidget empty(&manager, 0, 0, 1, 1);
    std::unique_ptr<char[]> nothing(empty.DumpAdditionalData());
    EXPECT_STREQ(nothing.get(), "|");
}

TEST(CommonObject, MalformedDumpsStoreOnlyTheirWellFormedEntries)
{
    CommonObjectEventManager manager(nullptr);
    struct Case {
        const char* text;
        const char* key;
        // Says whether key can be found afterwards. In the row with abc the pair ab is kept and c
        // is lost; in the row with the x key, parsing goes on to the next entry.
        bool stored;
    } cases[] = {
        {"<sA>=x|<sB>=y", "sB", false},            // no closing bar
        {"<sA=x|", "sA", false},                    // no closing bracket
        {"<xA>=1|<sB>=y||", "sB", true},           // an unknown type letter is skipped
        {"<bA>=zz|<sB>=y||", "bA", false},         // not hexadecimal
        {"<nA>=99999999999|", "nA", false},        // out of range for 32 bits
        {"<bA>=abc|", "bA", true},                 // an odd digit is dropped
        {"sA>=x|", "sA", false},                    // not at an entry
    };
    for (const Case& c : cases) {
        FakeWidget widget(&manager, 0, 0, 1, 1);
        widget.ReadDumpedAdditionalData(c.text);
        EXPECT_EQ(widget.GetAdditionalData(c.key, nullptr) != nullptr, c.stored) << c.text;
    }
    // A key of 301 characters is dropped whole, not shortened, so the widget dumps like an empty
    // one.
    std::string longKey = "<s" + std::string(300, 'k') + ">=v|";
    FakeWidget widget(&manager, 0, 0, 1, 1);
    widget.ReadDumpedAdditionalData(longKey.c_str());
    std::unique_ptr<char[]> dump(widget.DumpAdditionalData());
    EXPECT_STREQ(dump.get(), "|");
}

TEST(CommonObject, HideClipsEverythingAndUnhideTellsTheParent)
{
    CommonObjectEventManager manager(nullptr);
    FakePage page;
    CommonObjectEventManager paged(&page);
    auto* collection = new CommonObjectCollection(&paged);
    auto* widget = new FakeWidget(&paged, 0, 0, 1, 1);
    collection->AddObject(widget);
    RecordingObject listener;
    listener.answers = {EVT_CO_CHILD_ADDED};
    collection->SetNotifyID(listener.GetID());

    collection->Hide();
    EXPECT_TRUE(widget->clipped);
    collection->Unhide();
    EXPECT_FALSE(widget->clipped);
    ASSERT_FALSE(listener.seen.empty());
    // The report that Unhide sends to the listener carries the widget's ID as data.
    EXPECT_EQ(listener.seen.back().data, widget->GetID());

    EXPECT_EQ(widget->GetCurrentPage(), &page);
    widget->SetMaxWait(40);
    // The page keeps the shortest wait asked for, so 90 after 40 changes nothing.
    widget->SetMaxWait(90);
    EXPECT_EQ(page.GetMaxWait(), 40u);
    FakeWidget pageless(&manager, 0, 0, 1, 1);
    EXPECT_EQ(pageless.GetCurrentPage(), nullptr);
    pageless.SetMaxWait(1);
    delete collection;
}

} // namespace
