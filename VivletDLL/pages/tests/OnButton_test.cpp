/*
 * Puts single buttons through presses, releases, hit tests, drags and drops, and compares the
 * state reached, the sprite shown and the calls reported. Table rows force a start state, trigger
 * one event and read the outcome. The page records callbacks as short words such as "down";
 * TakeCalls hands them over and empties the record, so a check sees just what came since the last
 * one. Mouse position, press times and the animation clock are set by hand, and the order of these
 * steps decides what a press means.
 */
#include "ButtonFixture.h"
#include "MonitorChild.h"

#include "core/CObString.h"
#include "pages/PageClass.h"
#include "pages/PageComponent.h"
#include "runtime/AnimTime.h"
#include "runtime/BaseObject.h"
#include "runtime/FrameCtrl.h"
#include "runtime/NodeSequence.h"
#include "runtime/SeqNode.h"
#include "runtime/Sequence.h"
#include "runtime/TransformMatrix.h"
#include "win32/Input.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"
#include "win32/Time.h"

#include <sstream>

namespace {

using Buttons = ButtonFixture;

// States appear as their numbers, so a row reads as start state, event, end state, call. In {5,
// Right, 9, "rdown"} a right press arrives while the left one is held: the button goes to 9 and
// reports it. Another right press in 9 changes and reports nothing. The Over releases pass true as
// their first argument: from 5, Up ends in 4 but UpOver in 11.
TEST_F(Buttons, PressesAndReleasesFollowTheStateTable)
{
    enum Op { Left, Right, Up, UpOver, RUp, RUpOver };
    struct Case {
        int from;
        Op op;
        int to;
        const char* call; // the press reported, "" for none
    } cases[] = {
        {0, Left, 0, ""}, {0, Right, 0, ""}, {0, Up, 0, ""},
        {1, Left, 5, "down"}, {2, Right, 7, "rdown"}, {3, UpOver, 3, ""}, {13, Left, 5, "down"},
        {4, Left, 5, "down"}, {4, Right, 7, "rdown"}, {4, UpOver, 11, ""}, {4, RUp, 4, ""},
        {5, Left, 5, ""}, {5, Right, 9, "rdown"}, {5, Up, 4, ""}, {5, UpOver, 11, ""}, {5, RUpOver, 5, ""},
        {6, Left, 5, ""}, {6, Right, 9, "rdown"}, {6, UpOver, 11, ""}, {6, RUp, 6, ""},
        {7, Left, 9, "down"}, {7, Right, 7, ""}, {7, Up, 7, ""}, {7, RUpOver, 11, ""},
        {8, Left, 9, "down"}, {8, Right, 7, ""}, {8, Up, 8, ""}, {8, RUp, 4, ""},
        {9, Left, 9, ""}, {9, Right, 9, ""}, {9, Up, 7, ""}, {9, RUp, 5, ""},
        {10, Left, 9, ""}, {10, Right, 9, ""}, {10, Up, 8, ""}, {10, RUp, 6, ""},
        {11, Left, 5, "down"}, {11, Right, 7, "rdown"}, {11, Up, 4, ""}, {11, RUpOver, 11, ""},
        {12, Left, 12, ""}, {12, Right, 12, ""}, {12, Up, 12, ""}, {12, RUp, 12, ""},
    };
    for (const Case& c : cases) {
        OnButton* b = Make(10, 10, {nullptr, Square()});
        // SetState reaches the start state without reporting a call, so what TakeCalls returns
        // below comes from the one event.
        b->SetState(OnButton::State(c.from));
        switch (c.op) {
        case Left: b->SetActive(); break;
        case Right: b->SetRActive(); break;
        case Up: b->SetInactive(false, true); break;
        case UpOver: b->SetInactive(true, true); break;
        case RUp: b->SetRInactive(false, true); break;
        case RUpOver: b->SetRInactive(true, true); break;
        }
        EXPECT_EQ(b->GetState(), c.to) << c.from << " op " << c.op;
        std::vector<std::string> calls = TakeCalls();
        EXPECT_EQ(calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << c.from << " op " << c.op;
        page.RemoveButton(b);
    }
}

TEST_F(Buttons, CallbacksReachThePagesCallbackObject)
{
    ButtonTestPage other;
    page.callbackThis = &other;
    OnButton* b = Make(10, 10, {nullptr, Square()});
    b->SetState(OnButton::Inactive);
    b->SetActive();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(other.calls, std::vector<std::string>{"down"});
    // The other page is a local and ends before the fixture's page, which still holds the button.
    // Clearing the pointer keeps a later callback from reaching an object that is gone.
    page.callbackThis = nullptr;
}

// The array order is disabled, inactive, active, two entries left null, focus and mask. Despite
// the two nulls, states 7, 9 and 10 find a picture: focus, active and inactive. State 0 shows
// none.
TEST_F(Buttons, EachStateShowsTheFirstPictureOfItsList)
{
    Picture* disabled = Square();
    Picture* inactive = Square();
    Picture* active = Square();
    Picture* focus = Square();
    Picture* mask = Square();
    OnButton* b = Make(10, 10, {disabled, inactive, active, nullptr, nullptr, focus, mask});
    struct Case {
        int state;
        Picture* shown;
    } cases[] = {{1, disabled}, {3, inactive}, {4, inactive}, {5, active}, {7, focus}, {9, active}, {10, inactive},
        {11, focus}, {0, nullptr}, {12, mask}};
    // State 12 has to be the last row. It is Frozen and ignores later SetState calls, so a row
    // after it would still see the mask; the checks below the loop rely on the button being left
    // in it.
    for (const Case& c : cases) {
        b->SetState(OnButton::State(c.state));
        EXPECT_EQ(b->GetCurrentActObj()->GetSequence()->GetPicture(0, 0), c.shown) << c.state;
    }
    b->SetState(OnButton::Inactive);
    EXPECT_EQ(b->GetState(), OnButton::Frozen) << "a frozen button ignores SetState";
    b->SetActive();
    EXPECT_EQ(b->GetState(), OnButton::Frozen);
    EXPECT_EQ(b->GetPicture(OnButton::StateSet0, OnButton::RActive), focus);
    EXPECT_EQ(b->GetPicture(OnButton::StateSet1, OnButton::Inactive), nullptr) << "no set 1";
}

// A set that does not exist is replaced by set 0 when shown; one that exists but lacks the picture
// is not. Hence the three results for the inactive button: normal without a set 1, nothing once
// DisabledAll has brought set 1 into being, pressed once set 1 has an Inactive entry.
TEST_F(Buttons, PictureSetsComeIntoBeingWithTheirFirstEntryAndGoWithTheirLast)
{
    Picture* normal = Square();
    Picture* pressed = Square();
    OnButton* b = Make(10, 10, {nullptr, normal});
    // Kinds without an entry change nothing and do not even allocate.
    for (OnButton::State kind : {OnButton::Hidden, OnButton::ActiveAway, OnButton::RActiveAway, OnButton::RLActiveAway})
        b->SetPicture(OnButton::StateSet1, kind, pressed);
    b->SetStateSet(OnButton::StateSet1);
    EXPECT_EQ(b->GetCurrentActObj()->GetSequence()->GetPicture(0, 0), normal) << "set 1 missing: set 0 shows";
    b->SetPicture(OnButton::StateSet1, OnButton::DisabledAll, pressed);
    EXPECT_EQ(b->GetCurrentActObj()->GetSequence()->GetPicture(0, 0), nullptr) << "an empty set 1 now exists";
    b->SetPicture(OnButton::StateSet1, OnButton::Inactive, pressed);
    EXPECT_EQ(b->GetCurrentActObj()->GetSequence()->GetPicture(0, 0), pressed);
    Picture* none[OnButton::kEntries] = {};
    b->SetPictures(OnButton::StateSet1, none);
    EXPECT_EQ(b->GetCurrentActObj()->GetSequence()->GetPicture(0, 0), normal) << "seven nulls free set 1";
    b->SetPressed(0);
    EXPECT_EQ(b->GetStateSet(), OnButton::StateSet0);
}

// The button is made at (40, 40), so (45, 45) lies on it and (5, 5) does not. In states 2 and 13
// it counts as under the mouse but not as enabled; 1 and 3 refuse both tests.
TEST_F(Buttons, HitTestsRefuseDisabledStatesAndHoldWhileDragging)
{
    OnButton* b = Make(40, 40, {nullptr, Square()});
    Tick();
    struct Case {
        int state;
        bool at, atEnabled;
    } cases[] = {{4, true, true}, {1, false, false}, {3, false, false}, {2, true, false}, {13, true, false},
        {11, true, true}};
    for (const Case& c : cases) {
        b->SetState(OnButton::State(c.state));
        Tick();
        EXPECT_EQ(b->IsAt(45, 45) != 0, c.at) << c.state;
        EXPECT_EQ(b->IsAtAndEnabled(45, 45) != 0, c.atEnabled) << c.state;
        EXPECT_FALSE(b->IsAt(5, 5)) << c.state;
    }
    b->SetState(OnButton::Inactive);
    b->SetDragMinMax(-100, -100, 100, 100);
    MouseAt(45, 45);
    // With a range set and the mouse placed, this press starts a drag. (5, 5) was refused in each
    // row above, so the hit below comes from the drag, not from the button's place.
    b->SetActive();
    EXPECT_TRUE(b->IsAt(5, 5)) << "a dragged button is under the mouse wherever it is";
}

// On a hit CheckIn sets Focus, makes the button the page's mouse-over button and reports "into";
// CheckOut takes all three back with "outof". A refused check changes nothing, so five calls leave
// just two words in the record.
TEST_F(Buttons, MouseEnterAndLeaveChangeTheStateAndCallIntoAndOutOf)
{
    OnButton* b = Make(40, 40, {nullptr, Square()});
    Tick();
    EXPECT_FALSE(b->CheckIn(OnButton::kAway, OnButton::kAway));
    EXPECT_FALSE(b->CheckIn(5, 5));
    EXPECT_TRUE(b->CheckIn(45, 45));
    EXPECT_EQ(b->GetState(), OnButton::Focus);
    EXPECT_EQ(page.GetMouseOverButton(), b);
    EXPECT_FALSE(b->CheckOut(45, 45)) << "still over it";
    EXPECT_TRUE(b->CheckOut(OnButton::kAway, OnButton::kAway)) << "forced, without a hit test";
    EXPECT_EQ(b->GetState(), OnButton::Inactive);
    EXPECT_EQ(page.GetMouseOverButton(), nullptr);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"into", "outof"}));
    b->SetState(OnButton::Disabled);
    EXPECT_TRUE(b->CheckOut(5, 5));
    EXPECT_TRUE(TakeCalls().empty()) << "a disabled button leaves without a call";
}

// The first row repeats the last press in place, button and time. Each later row spoils one of the
// three: one pixel to the side, another button pressed last, or a press 100 ms older than the
// system's double-click time. One difference is enough for a plain "down".
TEST_F(Buttons, ADoubleClickNeedsTheSamePlaceTheSameButtonAndLittleTime)
{
    OnButton* b = Make(40, 40, {nullptr, Square()});
    OnButton* other = Make(100, 40, {nullptr, Square()});
    auto& lists = PageButtonsTestAccess::Lists(page);
    struct Case {
        POINT press;
        OnButton* last;
        DWORD age;
        const char* call;
    } cases[] = {
        {{45, 45}, b, 0, "double"},
        {{46, 45}, b, 0, "down"},
        {{45, 45}, other, 0, "down"},
        {{45, 45}, b, GetDoubleClickTime() + 100, "down"},
    };
    MouseAt(45, 45);
    for (const Case& c : cases) {
        // Writes the earlier press straight into the page's record, as if it had happened age
        // milliseconds ago, so no real first click or waiting is needed.
        lists.lPressPos = c.press;
        lists.lastLPressed = c.last;
        lists.lPressTime = timeGetTime() - c.age;
        // A left press on a button that is already active reports nothing, so without this step
        // the rows after the first would get an empty list.
        b->SetState(OnButton::Inactive);
        b->SetActive();
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{c.call});
    }
}

// The drag is measured from the press at (45, 45). With the mouse at (100, 50) the way is (55, 5):
// 55 is cut to the maximum of 30, while 5 lies within -100 to 100 and stays.
TEST_F(Buttons, ADragMovesTheButtonWithinItsRangeAndCancelRestoresIt)
{
    OnButton* b = Make(40, 40, {nullptr, Square()});
    b->SetDragMinMax(-10, -100, 30, 100);
    MouseAt(45, 45);
    b->SetActive();
    MouseAt(100, 50);
    // The same call as the press, but on a button that is already active it makes the button
    // follow the mouse instead of reporting another press.
    b->SetActive();
    int x = 0, y = 0;
    b->GetXY(&x, &y);
    EXPECT_EQ(x, 30) << "raised to min, lowered to max";
    EXPECT_EQ(y, 5);
    EXPECT_TRUE(b->IsDragging());
    TakeCalls();
    EXPECT_TRUE(b->CancelDrag());
    b->GetXY(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b->GetState(), OnButton::Inactive);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"canceldrag", "click", "outof"}));
}

TEST_F(Buttons, ADragWithAMatrixMovesTheMatrixAndCancelRestoresItsTranslation)
{
    TransformMatrix matrix(7, 8);
    OnButton* b = Make(40, 40, {nullptr, Square()});
    b->SetDragData(new OnButton::DragData(&matrix, -100, -100, 100, 100, OnButton::kNoBorder));
    MouseAt(45, 45);
    b->SetActive();
    // Clears whatever marks the press may have left, which ties the bit checked below to the drag.
    matrix.ResetChanged();
    MouseAt(50, 60);
    b->SetActive();
    // The press kept the translation (7, 8); the drag adds the mouse's way (5, 15) to it.
    EXPECT_EQ(matrix.GetOffsetX(), 12);
    EXPECT_EQ(matrix.GetOffsetY(), 23);
    EXPECT_EQ(matrix.GetChanged() & 2, 2);
    int x = 0, y = 0;
    b->GetXY(&x, &y);
    EXPECT_EQ(x, 40) << "the button itself stays";
    // The cancel goes back to the translation kept at the press, (7, 8), not to zero. The marks
    // are not cleared in between, so the check asks for one bit and lets others be set.
    b->CancelDrag();
    EXPECT_EQ(matrix.GetOffsetX(), 7);
    EXPECT_EQ(matrix.GetOffsetY(), 8);
    EXPECT_EQ(matrix.GetChanged() & 1, 1);
}

TEST_F(Buttons, AKeepVisibleBorderHoldsTheButtonOnTheScreen)
{
    OnButton* b = Make(40, 40, {nullptr, Square()});
    b->SetDragData(new OnButton::DragData(nullptr, -1000, -1000, 1000, 1000, 5));
    Tick();
    MouseAt(45, 45);
    b->SetActive();
    MouseAt(45 + 500, 45 - 500);
    b->SetActive();
    int x = 0, y = 0;
    b->GetXY(&x, &y);
    // No Tick follows the drag, so this rectangle is still the one drawn before it. Taking off the
    // 40 the button was made at and adding the current x gives the left edge after the move.
    const CRect2 r = b->GetLastDisplayRect();
    // Moved so that its left edge lies border pixels inside the right side of the screen, and its
    // top edge border pixels above the bottom.
    EXPECT_EQ(r.left - 40 + x, W - 5);
    EXPECT_EQ(r.top - 40 + y, 5);
}

TEST_F(Buttons, KillCallbacksRunNewestFirstAndTheSpriteGoesWithTheButton)
{
    std::vector<int> order;
    auto record = [](void* data, OnButton*) { static_cast<std::vector<int>*>(data)->push_back(0); };
    auto record1 = [](void* data, OnButton*) { static_cast<std::vector<int>*>(data)->push_back(1); };
    OnButton* b = Make(40, 40, {nullptr, Square()});
    b->SetKillCallback(record, &order);
    b->SetKillCallback(record1, &order);
    b->SetKillCallback(record, nullptr);
    // A registration is cleared by function and data together. Were the one with null data to
    // stay, record would write through a null vector; were both of record's to go, the 0 would be
    // missing from the order below.
    b->ClearKillCallback(record, nullptr);
    ActiveObject* sprite = b->GetCurrentActObj();
    page.RemoveButton(b);
    page.RemoveButton(b);
    EXPECT_EQ(sprite->GetKillState(), 2);
    page.FlushKilledButtons();
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    EXPECT_NE(sprite->GetKillState(), 0);
}

// A sprite set with frame controllers made here.
class FrameSet : public BaseObject {
public:
    void Add(const char* name)
    {
        auto* frames = new FrameCtrl(CObString(name), new SeqNode);
        m_frames.AddTail(frames);
        m_frameMap.SetAt(name, frames);
    }
};

// Frame controllers of a sprite set on the page's screen stand in for pictures of their names.
class FrameButtons : public ButtonFixture {
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        PageButtonsTestAccess::SetProject(page, &project);
        for (const char* name : {"Dim", "Spin", "Glow", "Push", "PushGlow"})
            set.Add(name);
        screen.GetBaseObjects()->AddTail(&set);
    }
    // The screen's list holds a pointer to set, a member of this fixture, so it has to be emptied
    // before set is destroyed. The clock is put back because a time set with animSetTime would
    // carry over into later tests.
    void TearDown() override
    {
        ButtonFixture::TearDown();
        screen.GetBaseObjects()->RemoveAll();
        PageButtonsTestAccess::SetProject(page, nullptr);
        animSetTime(0);
    }
    // The frame controller the button's sprite plays, and since when; "" for a still picture.
    std::string Playing(OnButton* b, unsigned long* since = nullptr)
    {
        // For a still picture the cast yields null: the name returned is empty and since keeps the
        // value the caller gave it.
        auto* sequence = dynamic_cast<NodeSequence*>(b->GetCurrentActObj()->GetSequence());
        if (since && sequence)
            *since = sequence->GetStartTime();
        return sequence ? sequence->GetFrameCtrl()->GetName() : "";
    }

    FrameSet set;
};

// The names take the places of the pictures: Dim disabled, Spin inactive, Glow focus. Active has
// no entry and plays Glow; Disabled has none in set 1 and plays Push. Set 2 does not exist, so
// Focus there plays Glow from set 0.
TEST_F(FrameButtons, FrameControllerEntriesPlayFromTheMomentTheStateShowsThem)
{
    const char* names[OnButton::kEntries] = {"Dim", "Spin", nullptr, nullptr, nullptr, "Glow", nullptr};
    Picture* none[OnButton::kEntries] = {};
    OnButton* b = page.SetOnButton(new OnButton(&page, 10, 10, 1, nullptr, names, none, nullptr, {}, false));
    b->SetPictures(OnButton::StateSet1, &page, nullptr, "Push", nullptr, nullptr, nullptr, "PushGlow", nullptr);
    EXPECT_EQ(Playing(b), "Spin");
    EXPECT_EQ(b->GetPicture(OnButton::StateSet0, OnButton::Inactive), nullptr) << "no picture for a frame entry";
    struct Case {
        int state, stateSet;
        const char* plays;
    } cases[] = {{OnButton::Focus, 0, "Glow"}, {OnButton::Disabled, 0, "Dim"}, {OnButton::DisabledAll, 0, "Spin"},
        {OnButton::Active, 0, "Glow"}, {OnButton::Inactive, 1, "Push"}, {OnButton::Focus, 1, "PushGlow"},
        {OnButton::Disabled, 1, "Push"}, {OnButton::Focus, 2, "Glow"}};
    unsigned long now = 1000;
    for (const Case& c : cases) {
        // The clock moves on by 100 before each row, and the row's changes all happen at that
        // time. A sequence still running from an earlier row would report a start at least 100 too
        // small.
        animSetTime(now += 100);
        b->SetState(OnButton::Inactive);
        b->SetStateSet(OnButton::StateSet(c.stateSet));
        b->SetState(OnButton::State(c.state));
        unsigned long since = 0;
        EXPECT_EQ(Playing(b, &since), c.plays) << c.state << " in set " << c.stateSet;
        EXPECT_EQ(since, now) << c.state << " in set " << c.stateSet;
    }
}

// A runnable of the page that answers the named calls it is told to.
class DropRunnable : public IAnimRunnable {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The tests keep this object on the stack, so references are not counted and Release never
    // deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EventKey(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char* argument, void*, int,
                                           int* result) override
    {
        calls.push_back(std::string(function) + "(" + argument + ")");
        // -1 leaves the result as the caller had set it; any other answer, 0 included, overwrites
        // it.
        if (answer != -1)
            *result = answer;
        return S_OK;
    }
    std::vector<std::string> calls;
    int answer = -1;
};

// The key value picks the name: 1 the plain function, 2 the R one, 3 the RL one. An answer of 0
// gives result 1; -2 and an untouched result give 0. The effect starts at 7 to tell writing from
// leaving alone: the check rows end with 1 or 0, an answered drop with 0, and the drop without an
// answer keeps 7.
TEST_F(Buttons, DropsOnADescribedButtonAskThePagesRunnablesFirst)
{
    TestDescription& d = Describe("Target");
    OnButton* b = Make(10, 10, {nullptr, Square()});
    b->SetDynaButton(&d);
    DropRunnable runnable;
    page.COMAddAnimRunnable("drops", &runnable);
    struct Case {
        bool check;
        DWORD keys;
        int answer;
        const char* call;
        int result;
        DWORD effect;
    } cases[] = {
        {true, 1, 0, "CheckDragDrop(Target)", 1, 1},
        {true, 2, -2, "CheckRDragDrop(Target)", 0, 0},
        {true, 3, -1, "CheckRLDragDrop(Target)", 0, 0},
        {false, 1, 0, "DoDragDrop(Target)", 1, 0},
        {false, 2, -1, "DoRDragDrop(Target)", 0, 7},
        {false, 3, 0, "DoRLDragDrop(Target)", 1, 0},
    };
    for (const Case& c : cases) {
        runnable.answer = c.answer;
        runnable.calls.clear();
        DWORD effect = 7;
        const int result = c.check ? b->ExecCheckDragDropFunc(nullptr, c.keys, POINTL{0, 0}, &effect)
                                   : b->ExecDoDragDropFunc(nullptr, c.keys, POINTL{0, 0}, &effect);
        EXPECT_EQ(runnable.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(result, c.result) << c.call;
        EXPECT_EQ(effect, c.effect) << c.call;
    }
    // The runnable is a local, so the page has to forget it before the test returns.
    page.COMRemoveAnimRunnable("drops");
}

// While a window of another program is active, entering a button still changes its state but
// calls no into function; leaving it calls the out-of function as usual.
TEST_F(Buttons, EnteringWhileAnotherWindowIsActiveCallsNoIntoFunction)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "OtherProgramsWindow";
    RegisterClass(&wc);
    HWND other = CreateWindowEx(0, "OtherProgramsWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
        nullptr);
    // Asserted because, unless the other window exists and is active, a missing "into" would prove
    // nothing.
    ASSERT_NE(other, nullptr);
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    OnButton* b = Make(40, 40, {nullptr, Square()});
    Tick();
    EXPECT_TRUE(b->CheckIn(45, 45));
    EXPECT_EQ(b->GetState(), OnButton::Focus);
    EXPECT_EQ(page.GetMouseOverButton(), b);
    EXPECT_TRUE(TakeCalls().empty()) << "no into while another window is active";
    DestroyWindow(other);
    EXPECT_TRUE(b->CheckOut(OnButton::kAway, OnButton::kAway));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"outof"});
}

// The tests compare the addresses of this function and BaseDrop. Their different return values
// also keep a linker that folds identical functions from giving both one address.
int CheckDrop(void*, const char*, IDataObject*, DWORD, POINTL, DWORD*)
{
    return 7;
}
int BaseDrop(void*, const char*, IDataObject*, DWORD, POINTL, DWORD*)
{
    return 8;
}
// CheckDrop stands in both tables, DoDrop in the base one alone, so a search from the class
// towards its base ends in CheckDrop for the first name and BaseDrop for the second.
const PageClass::Entry<PageClass::DropProc> g_baseDrops[] = {{"DoDrop", BaseDrop}, {"CheckDrop", BaseDrop}};
const PageClass::Entry<PageClass::DropProc> g_drops[] = {{"CheckDrop", CheckDrop}};
const PageClass g_dropBase = [] {
    PageClass cls;
    cls.name = "DropBase";
    cls.dropProcs = {g_baseDrops, 2};
    return cls;
}();
const PageClass g_dropClass = [] {
    PageClass cls;
    cls.name = "DropPage";
    cls.base = &g_dropBase;
    cls.dropProcs = {g_drops, 1};
    return cls;
}();

class DropPage : public ButtonTestPage {
public:
    const PageClass* GetPageClass() override { return &g_dropClass; }
};

// A button's drop functions are looked up by name in its page's class, then up the chain of its
// base classes; a name found nowhere, or a page without class, gives no function and a line on
// the error channel for each such name, never a message box. The lines are read in a child run.
TEST_F(Buttons, DropFunctionsComeFromThePageClassChainAndEachMissingOneIsLogged)
{
    // This body runs in two processes. The parent skips the block and starts a child with the same
    // test; the child does the lookups and returns here, and the parent then reads what the child
    // logged.
    if (InMonitorChild()) {
        std::vector<std::string> boxes;
        // The hook writes to a local vector, so it is taken out again before the vector goes. A
        // box would be recorded and fail the check below.
        SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return 1;
        });
        DropPage dropPage;
        OnButton::OLEDragAndDropData found("CheckDrop", nullptr, "DoDrop", nullptr, &dropPage);
        EXPECT_EQ(found.check, &CheckDrop) << "the class's own entry first";
        EXPECT_EQ(found.doFunction, &BaseDrop) << "then its base class's";
        OnButton::OLEDragAndDropData missing("Nowhere", nullptr, nullptr, nullptr, &dropPage);
        EXPECT_EQ(missing.check, nullptr);
        EXPECT_EQ(missing.doFunction, nullptr);
        OnButton::OLEDragAndDropData noClass("CheckDrop", nullptr, "DoDrop", nullptr, nullptr);
        EXPECT_EQ(noClass.check, nullptr);
        EXPECT_EQ(noClass.doFunction, nullptr);
        SetMessageBoxHook({});
        EXPECT_TRUE(boxes.empty());
        return;
    }
    std::string out;
    // The second argument is this test's own full name and has to change along with it.
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_Error",
        "Buttons.DropFunctionsComeFromThePageClassChainAndEachMissingOneIsLogged", out)) << out;
    const std::string line = "VivletDLL_Error: ::OLEDragAndDropData::SearchFunc: ";
    std::vector<std::string> logged;
    std::istringstream lines(out);
    // getline leaves the carriage return of a line ending in the text, so it is cut off. With the
    // 51 characters of the prefix at position 0 and "Nowhere not found!" behind them, the text
    // without the return ends at 69, and 69 - 0 - 51 gives the message's 18 characters.
    for (std::string text; std::getline(lines, text);)
        if (size_t at = text.find(line); at != std::string::npos)
            logged.push_back(text.substr(at + line.size(), text.find_last_not_of('\r') + 1 - at - line.size()));
    EXPECT_EQ(logged, (std::vector<std::string>{"Nowhere not found!", "CheckDrop not found!", "DoDrop not found!"}))
        << "names found and names not given log nothing\n" << out;
}

} // namespace
