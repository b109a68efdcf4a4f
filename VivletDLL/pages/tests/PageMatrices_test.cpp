// The matrices a page builds from its description's groups, and the position callbacks of its
// sprites.
#include "PageProject.h"

#include "OneSpriteScreen.h"
#include "PageElementRecords.h"
#include "RecordingRunnable.h"
#include "ScriptRecords.h"
#include "TextSourceRecords.h"

#include "runtime/TransformMatrix.h"

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A sequence that calls the page function "Moved" with the argument.
RecordWriter Moved(const char* argument)
{
    // Only the pointer is captured, so the text has to live until the record is written; the
    // callers pass string literals.
    return [argument](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaCall(w, "Moved", argument); }); };
}

DynaGroupSpec Group(const char* name, const char* first, const char* second, int16_t x, int16_t y)
{
    DynaGroupSpec group;
    group.name = name;
    group.matrixName1 = first;
    group.matrixName2 = second;
    group.x = x;
    group.y = y;
    return group;
}

std::pair<int, int> Position(Page* page, const char* name)
{
    // The preset -99, -99 survives a name the page doesn't know, so a case expecting it proves
    // that the lookup wrote nothing.
    std::pair<int, int> at{-99, -99};
    page->GetGroupPosition(name, &at.first, &at.second);
    return at;
}

class PageMatrices : public PageProject {
protected:
    // "Start" with its groups; the "Moved" calls of their changed sequences go to a runnable.
    Page* MakePage()
    {
        DynaPageSpec start;
        start.name = "Start";
        start.xSize = 64;
        start.ySize = 48;
        start.groups = [](ArchiveWriter& w) {
            // The one group with two changed sequences, which lets a test tell which of them a
            // change runs.
            DynaGroupSpec plain = Group("Plain", nullptr, nullptr, 3, 4);
            plain.changedSeq1 = Moved("plain");
            plain.changedSeq2 = Moved("plain, second");
            WriteDynaGroup(w, plain);
            // Both names resolve, so this one is a product: its position comes from the two
            // factors and not from its own 0, 0.
            DynaGroupSpec sum = Group("Sum", "Plain", "$LT", 0, 0);
            sum.changedSeq1 = Moved("sum");
            WriteDynaGroup(w, sum);
            // With one factor or an unknown name there is no product, and the group stays at its
            // own x and y: 5, 6 here and 7, 8 for the next.
            WriteDynaGroup(w, Group("Half", "Plain", nullptr, 5, 6));
            WriteDynaGroup(w, Group("Orphan", "Nowhere", "Plain", 7, 8));
            // Names computed on the page are not checked at load: these come back to themselves.
            DynaGroupSpec self = Group("Self", nullptr, "$LB", 9, 9);
            self.matrixSource1 = [](ArchiveWriter& w) { WriteLocString(w, "SelfKey", {"Self", "Self"}); };
            WriteDynaGroup(w, self);
            // Ping names Pong and Pong names Ping, a cycle over two groups where Self closes on
            // itself directly.
            DynaGroupSpec ping = Group("Ping", nullptr, "$LB", 1, 1);
            ping.matrixSource1 = [](ArchiveWriter& w) { WriteLocString(w, "PongKey", {"Pong", "Pong"}); };
            WriteDynaGroup(w, ping);
            WriteDynaGroup(w, Group("Pong", "Ping", "$LB", 2, 2));
        };
        Project* project = LoadPages({start});
        Page* page = project ? MakeTopPage(project, "Start") : nullptr;
        if (page)
            page->COMAddAnimRunnable("recorder", &runnable);
        return page;
    }

    // The two steps of a tick that find changed matrices and run their callbacks.
    std::vector<std::string> Tick(Page* page)
    {
        // Emptied first, so the result holds this tick's calls alone.
        calls.clear();
        // The check has to come before the run, as it finds the changes whose callbacks the next
        // line runs.
        page->CheckTransformMatrices();
        page->RunPendingCallbacks();
        return calls;
    }

    // Declared before the runnable, which is constructed with it and records into it.
    std::vector<std::string> calls;
    RecordingRunnable runnable{calls, "r"};
};

TEST_F(PageMatrices, GroupsBuildTheirMatricesOnceOnDemand)
{
    Page* page = MakePage();
    ASSERT_NE(page, nullptr);
    auto isNamed = [](TransformMatrix* matrix, void* name) { return matrix->IsNamed(static_cast<char*>(name)) ? 1 : 0; };
    char plainName[] = "Plain";
    // FindTransformMatrixIf sees only matrices already built and builds none, unlike
    // GetTransformMatrix below.
    EXPECT_EQ(page->FindTransformMatrixIf(isNamed, plainName), nullptr) << "groups are built when asked for";

    TransformMatrix* plain = page->GetTransformMatrix("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetName(), "Plain");
    EXPECT_EQ(page->GetTransformMatrix("Plain"), plain);
    EXPECT_EQ(page->FindTransformMatrixIf(isNamed, plainName), plain);
    // The $LT anchor lies at y = screen height, so on a screen 1080 high Sum comes to 3 + 0, 4 +
    // 1080 = 3, 1084.
    int topY = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        std::pair<int, int> position;
    } cases[] = {
        {"Plain", {3, 4}},
        {"Sum", {3, 4 + topY}},
        {"Half", {5, 6}},
        {"Orphan", {7, 8}},
        {"Self", {9, 9}},
        {"Pong", {1, 1}},
        {"$LT", {0, topY}},
        {"Missing", {-99, -99}},
    };
    // Pong is asked for before Ping, so the cycle is entered from Pong: Ping falls back to its own
    // 1, 1, and Pong, as the product of Ping and $LB, reports 1, 1 rather than its own 2, 2.
    for (const Case& c : cases)
        EXPECT_EQ(Position(page, c.name), c.position) << c.name;
    EXPECT_EQ(page->GetTransformMatrix("Missing"), nullptr);
    EXPECT_EQ(page->GetTransformMatrix(nullptr), nullptr);
    char noneName[] = "None";
    EXPECT_EQ(page->FindTransformMatrixIf(isNamed, noneName), nullptr);

    TransformMatrix* left = nullptr;
    TransformMatrix* right = nullptr;
    page->GetTransformMatrix("Sum")->GetFactors(left, right);
    EXPECT_EQ(left, plain);
    EXPECT_EQ(right, page->GetTransformMatrix("$LT"));
    page->GetTransformMatrix("Pong")->GetFactors(left, right);
    EXPECT_EQ(left, page->GetTransformMatrix("Ping")) << "Ping, reached again inside its own build, is one matrix";
    // left still holds Ping from the call before, so the null below shows that GetFactors
    // overwrites it for a matrix without factors.
    page->GetTransformMatrix("Ping")->GetFactors(left, right);
    EXPECT_EQ(left, nullptr) << "a group that comes back to itself falls back to its own translation";
}

TEST_F(PageMatrices, ChangedSequencesRunInTheTickAfterTheChange)
{
    Page* page = MakePage();
    ASSERT_NE(page, nullptr);
    // Asking for Sum builds Plain too, as its factor, which is why the first tick reports both.
    page->GetTransformMatrix("Sum");
    EXPECT_EQ(Tick(page), (std::vector<std::string>{"r Moved(plain) 4", "r Moved(sum) 4"}))
        << "a new matrix counts as changed";
    // A tick uses up the change marks, so without a new change the next one is silent.
    EXPECT_TRUE(Tick(page).empty());

    page->SetGroupPosition("Plain", 10, 11);
    EXPECT_EQ(Tick(page), (std::vector<std::string>{"r Moved(plain) 4", "r Moved(sum) 4"}));
    EXPECT_EQ(Position(page, "Sum"), std::make_pair(10, 11 + GetSystemMetrics(SM_CYSCREEN)))
        << "a product follows its factors in the tick";
    page->SetGroupPosition("Plain", 10, 11);
    EXPECT_TRUE(Tick(page).empty()) << "the same position is no change";

    // The last argument holds the change bits: 2 sets bit 1 alone. Plain has a second sequence and
    // runs it; Sum has none and runs its first.
    page->GetTransformMatrix("Plain")->Reinit(1, 1, 2);
    EXPECT_EQ(Tick(page), (std::vector<std::string>{"r Moved(plain, second) 4", "r Moved(sum) 4"}))
        << "change bit 1 runs the second sequence of a group that has one, else the first";
    page->SetGroupPosition("Missing", 1, 1);
    EXPECT_TRUE(Tick(page).empty());
}

// A page whose member function records the positions its sprite reports.
class MovePage : public Page {
public:
    void OnMove(ActiveObject* object, int x, int y) { moves.emplace_back(object, x, y); }
    std::vector<std::tuple<ActiveObject*, int, int>> moves;
};

class PagePositionCallbacks : public testing::Test, public OneSpriteScreen {
protected:
    // The page goes here, while the screen and sprite of the base still exist.
    void TearDown() override { page.reset(); }
    CallBackSerializer* Watch()
    {
        // The cast to a Page member is valid only because the object behind the pointer is a
        // MovePage.
        return page->SetPosCallback(static_cast<void (Page::*)(ActiveObject*, int, int)>(&MovePage::OnMove), object);
    }

    std::unique_ptr<MovePage> page = std::make_unique<MovePage>();
};

TEST_F(PagePositionCallbacks, ThePageCallsItsMemberWithTheLatestPositionAtItsSafePoint)
{
    ASSERT_NE(Watch(), nullptr);
    Animate();
    // Two moves with a tick after each leave one pending call, holding the later position 6, 7;
    // the first is replaced, not queued.
    object->MoveTo(CPoint32{4, 5}, 0);
    Animate();
    object->MoveTo(CPoint32{6, 7}, 0);
    Animate();
    EXPECT_TRUE(page->moves.empty()) << "nothing runs before the safe point";
    page->RunPendingCallbacks();
    ASSERT_EQ(page->moves.size(), 1u);
    EXPECT_EQ(page->moves[0], std::make_tuple(object, 6, 7));

    // The sprite is killed and its deferred delete flushed before the callbacks run again, so a
    // record left behind would show as a second move.
    object->Kill();
    Animate();
    ActiveObject::FlushDeferredDeletes();
    page->RunPendingCallbacks();
    EXPECT_EQ(page->moves.size(), 1u) << "a killed sprite's record is gone from the page";
}

// Checked under the sanitizers: the sprite outlives the page, moves and dies.
TEST_F(PagePositionCallbacks, APageThatGoesFirstLeavesTheSpriteWithoutCallback)
{
    Watch();
    // The new page is made before the old one is destroyed, so the two never share an address and
    // a stale callback could not land on the new page by chance.
    page = std::make_unique<MovePage>();
    object->MoveTo(CPoint32{8, 8}, 0);
    Animate();
    // The new page has to register for itself; the move to 8, 8 came before that and is missing
    // from its list.
    Watch();
    object->MoveTo(CPoint32{9, 9}, 0);
    Animate();
    page->RunPendingCallbacks();
    EXPECT_EQ(page->moves, (std::vector<std::tuple<ActiveObject*, int, int>>{{object, 9, 9}}));
    // From here the sprite has no page at all, and its death must not reach for one.
    page.reset();
    object->Kill();
    Animate();
}

} // namespace
