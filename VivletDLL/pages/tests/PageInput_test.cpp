/*
 * Drives a page with mouse, wheel and key input and checks what its buttons, radio groups,
 * dialogs, cursors, key sequences and edit fields make of it. A test fills the fixture's record
 * writers, then calls Start, which writes them with the buttons into a project archive, loads it
 * and creates the page. Input enters through the headless display or as window messages, and the
 * page is ticked so that its state has settled before it is compared. Writers and flags have to be
 * set before Start, because the archive is written there.
 */
#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "CursorDialogRadioRecords.h"
#include "DisplayInput.h"
#include "ElementCommandRecords.h"
#include "FakeTextEdit.h"
#include "PageRecords.h"
#include "ScriptRecords.h"

#include "commonobject/CommonObjectButton.h"
#include "imaging/PDibPicture.h"
#include "pages/DynaButton.h"
#include "pages/DynaPage.h"
#include "pages/Keyboard.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"
#include "runtime/Sequence.h"

#include "RecordingRunnable.h"

#include "com/HResult.h"
#include "mfc/CException.h"
#include "mfc/CFrameWnd.h"
#include "mfc/CWinApp.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char kFrameClass[] = "PageInputTestFrame";
constexpr int W = 64, H = 48;

// Command ids that reached the frame. It is global because a plain window procedure has no access
// to the fixture, so a test has to clear it before counting.
std::vector<WORD> g_frameCommands;

// Notes the low word of each command, which is its id, and still passes the message on to the
// default handling.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_frameCommands.push_back(LOWORD(wParam));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A running top page whose description has the buttons of the test; mouse input arrives through
// the headless display as SDL would deliver it.
class PageInput : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
        frame = CreateWindowEx(0, kFrameClass, "frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
            nullptr, nullptr);
        // The fixture owns this child window and deletes it after the page that lives in it and
        // before the frame around it.
        window = new AniWindow(frame, WS_CHILD | WS_VISIBLE, nullptr, nullptr, 0, true);
        // The pointer starts in the frame, away from the page, whatever the test before left.
        vivlet::test::MoveMouse(frame, 700, 500);
        vivlet::test::DispatchPending();
    }
    void TearDown() override
    {
        // No button stays held for the next test, and no window keeps the focus.
        vivlet::test::PressMouse(frame, 700, 500, SDL_BUTTON_LEFT, false);
        vivlet::test::PressMouse(frame, 700, 500, SDL_BUTTON_RIGHT, false);
        vivlet::test::DispatchPending();
        SetFocus(nullptr);
        // Null when the test made no page or Start failed.
        if (page)
            page->Delete();
        ProjectFixture::TearDown();
        delete window;
        DestroyWindow(frame);
        // A window class can be unregistered only once its windows are destroyed, so this comes
        // last.
        UnregisterClass(kFrameClass, nullptr);
    }

    // The page "Start" with the buttons, and pictures of 16 x 16 under the names given.
    Page* Start(std::vector<ButtonSpec> buttons, std::vector<const char*> pictureNames)
    {
        ProjectSpec spec;
        spec.firstPage = "Start";
        // The writers are copied into the callback, so it does not depend on the fixture, and
        // changes made to the fields after Start have no effect on the page.
        spec.pages = [buttons, radios = radios, dialogs = dialogs, keys = keySequences, general = generalKeySequence,
                         superKeys = superKeySequences, ignoreKeys = ignoreKeyboard](ArchiveWriter& w,
                         ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "Start";
            description.project = project;
            description.colorMode = 2;
            description.xSize = W;
            description.ySize = H;
            description.buttons = [buttons](ArchiveWriter& w) {
                for (const ButtonSpec& b : buttons)
                    WriteDynaButton(w, b);
            };
            description.radios = radios;
            description.dialogs = dialogs;
            description.keySequences = keys;
            description.keySeq = general;
            description.ignoreKeyboard = ignoreKeys;
            // A super page is written only when a test gave it key sequences; otherwise the page
            // stands alone.
            if (superKeys)
                description.superPage = [superKeys](ArchiveWriter& w) {
                    DynaPageSpec base;
                    base.name = "Base";
                    base.keySequences = superKeys;
                    WriteDynaPage(w, base);
                };
            WriteDynaPage(w, description);
        };
        spec.cursors = cursors;
        Project* project = Load(Write(WriteProjectArchive(spec)));
        // Callers assert on the result of Start, since a project that fails to load gives null and
        // leaves no page to work with.
        if (!project)
            return nullptr;
        for (const char* name : pictureNames) {
            auto picture = std::make_unique<PDibPicture>(24, 16, 16, 1, 0);
            picture->SetName(name);
            // The project gets a plain pointer while the fixture keeps ownership. The pictures
            // therefore live until the fixture itself is destroyed, which is after TearDown has
            // deleted the page.
            project->AddPicture(picture.get());
            pictures.push_back(std::move(picture));
        }
        page = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
            project->GetCurrentPageSlot(), nullptr, true);
        return page;
    }
    // Screen coordinates (y upward) to the window's client area.
    void Press(int x, int y, Uint8 button, bool down, Uint8 clicks = 1)
    {
        // Turns the upward y into a client row: y = 15 on a page 48 high becomes 48 - 1 - 15 = 32.
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - y, button, down, clicks);
        Tick();
    }
    void Move(int x, int y)
    {
        vivlet::test::MoveMouse(page->GetPageWindow(), x, H - 1 - y);
        Tick();
    }
    void Tick()
    {
        // Runs one step of the page's loop, which also works off queued input, and then frees the
        // buttons removed so far. A pointer to a removed button must not be used after a Tick.
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
    }
    const char* Shown(OnButton* button)
    {
        ActiveObject* sprite = button->GetCurrentActObj();
        // A missing sprite, sequence or picture all end in an empty name, so callers can compare
        // strings without checking for null.
        Picture* picture = sprite && sprite->GetSequence() ? sprite->GetSequence()->GetPicture(0, 0) : nullptr;
        return picture ? picture->GetName() : "";
    }

    HWND frame = nullptr;
    AniWindow* window = nullptr;
    Page* page = nullptr;
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    // Radio groups, dialogs and key sequences of the page description (and of its super page when given),
    // the general key sequence, and cursors of the project, written by Start.
    RecordWriter radios, dialogs, keySequences, superKeySequences, generalKeySequence, cursors;
    BYTE ignoreKeyboard = 0;
};

// With pictures of 16 x 16 the button at (10, 10) reaches to 25 in x, so (15, 15) lies on it and
// (50, 40) beside it; the tests use these two spots throughout. Pictures a test does not care
// about may be left out of the list given to Start.
ButtonSpec PlayButton()
{
    ButtonSpec b;
    b.name = "Play";
    b.x = 10, b.y = 10, b.z = 5;
    b.inactive = "play", b.active = "play_on", b.focus = "play_hi", b.rActive = "play_r";
    return b;
}

TEST_F(PageInput, PressingAndReleasingAButtonShowsItsPicturesAndClicks)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on", "play_hi", "play_r"}), nullptr);
    OnButton* play = page->Button("Play");
    ASSERT_NE(play, nullptr);
    Tick();
    EXPECT_STREQ(Shown(play), "play");
    Move(15, 15);
    EXPECT_EQ(play->GetState(), OnButton::Focus) << "hovering";
    EXPECT_STREQ(Shown(play), "play_hi");
    Press(15, 15, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(play->GetState(), OnButton::Active);
    EXPECT_STREQ(Shown(play), "play_on");
    EXPECT_EQ(page->GetLPressedButton(), play);
    Press(15, 15, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(play->GetState(), OnButton::Focus);
    EXPECT_EQ(page->GetLPressedButton(), nullptr);
    Move(50, 40);
    EXPECT_EQ(play->GetState(), OnButton::Inactive) << "the mouse left";
    // The press carries its own position, so the button goes from Inactive straight to RActive
    // without a Move onto it first.
    Press(15, 15, SDL_BUTTON_RIGHT, true);
    EXPECT_EQ(play->GetState(), OnButton::RActive);
    EXPECT_STREQ(Shown(play), "play_r");
    Press(15, 15, SDL_BUTTON_RIGHT, false);
    EXPECT_EQ(play->GetState(), OnButton::Focus);
}

TEST_F(PageInput, AReleaseAwayFromTheButtonCancelsTheClick)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on", "play_hi"}), nullptr);
    OnButton* play = page->Button("Play");
    Tick();
    Press(15, 15, SDL_BUTTON_LEFT, true);
    // The button stays the pressed one while the mouse is away, in a state of its own. The release
    // out there ends it as Inactive and not as Focus.
    Move(50, 40);
    EXPECT_EQ(play->GetState(), OnButton::ActiveAway);
    Press(50, 40, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(play->GetState(), OnButton::Inactive);
}

TEST_F(PageInput, ADraggedButtonFollowsTheMouseWithinItsRange)
{
    ButtonSpec b = PlayButton();
    // The range holds the lowest x and y, then the highest x and y, as offsets from the button's
    // described place.
    b.drag[0] = -100, b.drag[1] = -100, b.drag[2] = 20, b.drag[3] = 100;
    ASSERT_NE(Start({b}, {"play", "play_on"}), nullptr);
    OnButton* play = page->Button("Play");
    Tick();
    Press(15, 15, SDL_BUTTON_LEFT, true);
    Move(45, 20);
    // Held buttons repeat their steps only half a second after the press; the release takes
    // the last step.
    Press(45, 20, SDL_BUTTON_LEFT, false);
    int x = 0, y = 0;
    // GetXY gives the offset by which the button was dragged. The mouse went from (15, 15) to (45,
    // 20), which is (30, 5); x is cut to 20 and y fits the range.
    play->GetXY(&x, &y);
    EXPECT_EQ(x, 20) << "the drag range ends at 20";
    EXPECT_EQ(y, 5);
    // The button now covers x from 10 + 20 = 30 to 45, so the mouse at 45 is still on its last
    // column.
    EXPECT_EQ(play->GetState(), OnButton::Focus) << "a dragged button is under the mouse";
}

TEST_F(PageInput, EscapeDuringADragCancelsItFromWhereItStarted)
{
    ButtonSpec b = PlayButton();
    b.drag[0] = -100, b.drag[1] = -100, b.drag[2] = 20, b.drag[3] = 100;
    ASSERT_NE(Start({b}, {"play", "play_on"}), nullptr);
    OnButton* play = page->Button("Play");
    Tick();
    Press(15, 15, SDL_BUTTON_LEFT, true);
    Move(45, 20);
    // Makes sure that a drag is under way, or the key below would have nothing to cancel.
    ASSERT_TRUE(play->IsDragging());
    // SendMessage calls the window procedure at once, so the results can be read without a Tick.
    SendMessage(page->GetPageWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(page->GetLPressedButton(), nullptr);
    EXPECT_EQ(play->GetState(), OnButton::Inactive);
    int x = 0, y = 0;
    play->GetXY(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0)) << "back to the drag's origin";
    EXPECT_EQ(page->GetMousePosX(), 45) << "the page's mouse position comes back";
    // The physical button is still down after the cancel, so it is let go here.
    Press(45, 20, SDL_BUTTON_LEFT, false);
}

TEST_F(PageInput, TheDragRegionOfAButtonComesFromItsDescription)
{
    ButtonSpec dragged = PlayButton();
    dragged.dragGroup = "$LB";
    dragged.drag[0] = -5, dragged.drag[1] = -6, dragged.drag[2] = 20, dragged.drag[3] = 30;
    ButtonSpec plain = PlayButton();
    plain.name = "Plain";
    plain.x = 40;
    ASSERT_NE(Start({dragged, plain}, {"play", "play_on"}), nullptr);
    page->Button("Play");
    page->Button("Plain");
    struct Case {
        const char* name;
        bool has;
        std::array<int, 4> region;
    } cases[] = {{"Play", true, {-5, -6, 20, 30}}, {"Plain", false, {9, 9, 9, 9}}, {"Nowhere", false, {9, 9, 9, 9}}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the call has to write the flag in each
        // case. The region starts as nines, which shows that it is left alone when there is no
        // drag region or no such button.
        bool has = !c.has;
        std::array<int, 4> region{9, 9, 9, 9};
        page->GetDragRegionOfButton(c.name, &has, &region[0], &region[1], &region[2], &region[3]);
        EXPECT_EQ(has, c.has) << c.name;
        EXPECT_EQ(region, c.region) << c.name;
    }
}

TEST_F(PageInput, DropsAskThePagesComponentsByTheMouseButtonsHeld)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on"}), nullptr);
    OnButton* play = page->Button("Play");
    std::vector<std::string> calls;
    // The runnable answers only the two functions listed. The held buttons pick the function asked
    // for: right alone asks CheckRDragDrop, left alone CheckDragDrop, and both together
    // DoRLDragDrop.
    RecordingRunnable runnable(calls, "r", "CheckRDragDrop DoRLDragDrop");
    page->COMAddAnimRunnable("r", &runnable);
    // Starts at a value that is neither answer, so both the 1 and the 0 below must have been
    // written by the call.
    DWORD effect = 9;
    const POINTL at{0, 0};
    EXPECT_EQ(play->ExecCheckDragDropFunc(nullptr, MK_RBUTTON, at, &effect), 1);
    EXPECT_EQ(effect, 1u) << "a copy";
    EXPECT_EQ(play->ExecCheckDragDropFunc(nullptr, MK_LBUTTON, at, &effect), 0);
    EXPECT_EQ(effect, 0u);
    EXPECT_EQ(play->ExecDoDragDropFunc(nullptr, MK_LBUTTON | MK_RBUTTON, at, &effect), 1);
    EXPECT_EQ(play->ExecDoDragDropFunc(nullptr, MK_LBUTTON, at, &effect), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"r CheckRDragDrop(Play) 8", "r CheckDragDrop(Play) 8",
                         "r DoRLDragDrop(Play) 8", "r DoDragDrop(Play) 8"}));
    // The runnable lives on this stack frame, so the page has to let go of it before the test
    // returns.
    page->COMRemoveAnimRunnable("r");
}

TEST_F(PageInput, AClonedButtonShowsUnderItsOwnNameWithItsTextsRewritten)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on", "stop", "stop_on"}), nullptr);
    DynaButton* source = page->GetDynaPage()->SearchButton("Play");
    ASSERT_NE(source, nullptr);
    {
        // The clone replaces "play" by "stop" within the names: "play" becomes "stop" and
        // "play_on" becomes "stop_on".
        DynaButton_Cloned clone("Copy", source, "play", "stop");
        OnButton* button = clone.Activate(page);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(page->GetOnButton("Copy"), button);
        EXPECT_STREQ(Shown(button), "stop");
        button->SetState(OnButton::Active);
        EXPECT_STREQ(Shown(button), "stop_on");
        // The button must be off the page and flushed before the clone it was made from leaves the
        // block.
        page->RemoveButton("Copy");
        page->FlushKilledButtons();
    }
    EXPECT_STREQ(Shown(page->Button("Play")), "play") << "the source keeps its own names";
}

TEST_F(PageInput, AButtonIsNotEnteredWhileAnotherWindowLiesOverThePage)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on", "play_hi"}), nullptr);
    OnButton* play = page->Button("Play");
    Tick();
    // The cover has the size and place of the frame and so hides the page. The move is still sent
    // to the page's window, but the button there must not react.
    HWND cover = CreateWindowEx(0, kFrameClass, "cover", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
        nullptr, nullptr);
    Move(15, 15);
    EXPECT_EQ(play->GetState(), OnButton::Inactive);
    DestroyWindow(cover);
    // One pixel further on, so this is a real change of position and not a repeat of the last one.
    Move(16, 15);
    EXPECT_EQ(play->GetState(), OnButton::Focus);
}

TEST_F(PageInput, DisabledButtonsTakeNoPresses)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on"}), nullptr);
    OnButton* play = page->Button("Play");
    Tick();
    page->DisableButton("Play");
    Press(15, 15, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(page->GetLPressedButton(), nullptr);
    // The release is sent although no button took the press, so the next press starts with the
    // mouse button up.
    Press(15, 15, SDL_BUTTON_LEFT, false);
    page->EnableButton("Play");
    Press(15, 15, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(page->GetLPressedButton(), play);
    Press(15, 15, SDL_BUTTON_LEFT, false);
}

TEST_F(PageInput, AButtonWidgetByNameActivatesTheButtonAndItsDumpNamesIt)
{
    ASSERT_NE(Start({PlayButton()}, {"play", "play_on"}), nullptr);
    // The bar is not part of the button's name, as the dump below shows with plain "Play".
    auto* widget = new CommonObjectButton(page->GetEventManager(), KwString("Play|"));
    ASSERT_NE(widget->GetOnButton(), nullptr);
    EXPECT_EQ(page->GetOnButton("Play"), widget->GetOnButton());
    char* dump = widget->DumpSequence(false, nullptr, 0);
    ASSERT_NE(dump, nullptr);
    EXPECT_STREQ(dump, "Call(%COBUTTON%,\"Play\")");
    // The caller owns the dumped text, an array made with new.
    delete[] dump;
    auto* missing = new CommonObjectButton(page->GetEventManager(), KwString("Nothing"));
    EXPECT_TRUE(missing->IsObjectType(0));
    EXPECT_STREQ(missing->GetName(), "") << "the name is kept only for a button found";
    delete missing;
    delete widget;
    // Deleting the widget takes its button off the page, and the Tick then frees it.
    Tick();
    EXPECT_EQ(page->GetOnButton("Play"), nullptr) << "the widget took its button off the page";
}

// A field that takes every key and printable character; Enter confirms the entry.
class TypingField : public FakeTextEdit {
public:
    // Characters go to the text and other messages to the key list. Control characters are turned
    // down unhandled, so the character 13 that goes with Enter does not end up in the text. The
    // answer 0 to the Enter key confirms the entry, while 1 lets typing go on.
    int DispatchKeyboardMessage(unsigned int message, unsigned int key, long, bool& handled) override
    {
        if (message == WM_CHAR && key < 0x20)
            return 0;
        handled = true;
        if (message == WM_CHAR)
            text += char(key);
        else
            keys.push_back(key);
        return message == WM_KEYDOWN && key == VK_RETURN ? 0 : 1;
    }
    std::vector<unsigned> keys;
};

TEST_F(PageInput, KeysAndCharactersTypedOnThePageReachTheFocusedField)
{
    ASSERT_NE(Start({}, {}), nullptr);
    auto* field = new TypingField;
    page->Edit(field);
    ASSERT_EQ(page->GetKeyboardEditor(), field);
    // Typed input belongs to the window with the focus, so the page's window needs it before
    // anything is typed.
    SetFocus(page->GetPageWindow());
    vivlet::test::TypeText(page->GetPageWindow(), "ab");
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_RETURN, true);
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_RETURN, false);
    vivlet::test::DispatchPending();
    EXPECT_STREQ(field->text, "ab");
    // A single entry: the letters arrived as characters, and the release of Enter is not passed on
    // as a key.
    EXPECT_EQ(field->keys, std::vector<unsigned>{VK_RETURN});
}

TEST_F(PageInput, TheMainFramesAcceleratorsTakeTheirKeysBeforeThePage)
{
    ASSERT_NE(Start({}, {}), nullptr);
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    page->COMAddAnimRunnable("r", &runnable);
    CWinApp app;
    CFrameWnd mainFrame;
    // The frame object borrows the fixture's window, so the commands its accelerators send end up
    // in FrameProc.
    mainFrame.m_hWnd = frame;
    // The first entry matches the key K in WM_KEYDOWN, the second the character k in WM_CHAR, so
    // one keystroke can be taken at either stage. L has no entry and must get through.
    ACCEL keys[] = {{FVIRTKEY, 'K', 77}, {0, 'k', 78}};
    mainFrame.m_hAccelTable = CreateAcceleratorTable(keys, 2);
    g_frameCommands.clear();
    for (bool withFrame : {false, true}) {
        app.m_pMainWnd = withFrame ? &mainFrame : nullptr;
        calls.clear();
        // Posted and not sent, because accelerators are looked up while the loop in Tick takes
        // messages from the queue.
        PostMessage(page->GetPageWindow(), WM_KEYDOWN, 'K', 0);
        PostMessage(page->GetPageWindow(), WM_CHAR, 'k', 0);
        PostMessage(page->GetPageWindow(), WM_KEYDOWN, 'L', 0);
        Tick();
        // The runnable is also called for other things during a Tick; only the key calls matter
        // here. K arrives as 75 and L as 76.
        std::erase_if(calls, [](const std::string& call) { return call.find(" key ") == std::string::npos; });
        if (withFrame)
            EXPECT_EQ(calls, std::vector<std::string>{"r key 76"});
        else
            EXPECT_EQ(calls, (std::vector<std::string>{"r key 75", "r key 76"}));
    }
    // Both commands come from the round with the main frame; the round without it adds none.
    EXPECT_EQ(g_frameCommands, (std::vector<WORD>{77, 78}));
    DestroyAcceleratorTable(mainFrame.m_hAccelTable);
    page->COMRemoveAnimRunnable("r");
}

TEST_F(PageInput, APageThatIgnoresTheKeyboardKeepsKeysFromItsComponentsOnly)
{
    // Has to be set before Start, which writes it into the page's description.
    ignoreKeyboard = 1;
    ASSERT_NE(Start({}, {}), nullptr);
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    page->COMAddAnimRunnable("r", &runnable);
    auto* field = new TypingField;
    page->Edit(field);
    SendMessage(page->GetPageWindow(), WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(field->keys, std::vector<unsigned>{'A'}) << "the field still gets its keys";
    page->COMRemoveAnimRunnable("r");
}

TEST_F(PageInput, AClickRunsTheButtonsClickSequenceFromTheArchive)
{
    ButtonSpec play = PlayButton();
    // The click sequence holds one command, which shows the button "Stop". That button is
    // described on the page but not yet active, so its appearance proves that the sequence ran.
    play.sequences["ClickSeq"] = [](ArchiveWriter& w) { WriteDynaSeq(w, [&w] { WriteDynaButtonCom(w, "Stop"); }); };
    ButtonSpec stop;
    stop.name = "Stop";
    stop.x = 40, stop.y = 10, stop.z = 5;
    stop.inactive = "stop";
    ASSERT_NE(Start({play, stop}, {"play", "play_on", "play_hi", "stop"}), nullptr);
    ASSERT_NE(page->Button("Play"), nullptr);
    Tick();
    EXPECT_EQ(page->GetOnButton("Stop"), nullptr);
    // This is the place where "Stop" will appear later. It is not shown yet, so the click hits
    // nothing.
    Press(45, 15, SDL_BUTTON_LEFT, true);
    Press(45, 15, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(page->GetOnButton("Stop"), nullptr) << "a click beside the button runs nothing";
    Press(15, 15, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(page->GetOnButton("Stop"), nullptr) << "the press alone runs nothing";
    Press(15, 15, SDL_BUTTON_LEFT, false);
    Tick();
    OnButton* shown = page->GetOnButton("Stop");
    ASSERT_NE(shown, nullptr) << "the click sequence showed the button";
    EXPECT_STREQ(Shown(shown), "stop");
}

// The set for the pressed look leaves its first name null and names "down" second. The button thus
// shows "up" until its group presses it.
ButtonSpec RadioButton(const char* name, int x)
{
    ButtonSpec b;
    b.name = name;
    b.x = x, b.y = 10, b.z = 5;
    b.inactive = "up";
    b.pressed = [](ArchiveWriter& w) { WriteNameSet(w, {nullptr, "down"}); };
    return b;
}

TEST_F(PageInput, ClickingARadioButtonPressesItAndReleasesTheOthersOfItsGroup)
{
    // The group starts with B selected. "Missing" has no button on the page and is passed over, as
    // is the unknown group asked for below.
    radios = [](ArchiveWriter& w) { WriteDynaRadio(w, {3, "Choice", "B", {"A", "B", "C", "Missing"}}); };
    ASSERT_NE(Start({RadioButton("A", 0), RadioButton("B", 20), RadioButton("C", 40)}, {"up", "down"}), nullptr);
    page->Radio("Choice");
    page->Radio("Nothing");
    Tick();
    OnButton* a = page->GetOnButton("A");
    OnButton* b = page->GetOnButton("B");
    OnButton* c = page->GetOnButton("C");
    ASSERT_TRUE(a && b && c);
    auto shown = [&] { return std::string(Shown(a)) + "," + Shown(b) + "," + Shown(c); };
    EXPECT_EQ(shown(), "up,down,up") << "the selected name is pressed at activation";
    Press(45, 15, SDL_BUTTON_LEFT, true);
    Press(45, 15, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(shown(), "up,up,down");
    // The Tick below frees A, so the pointer a and the helper that reads it are not used any more;
    // the rest of the test looks at b and c alone.
    page->RemoveButton("A");
    Tick();
    Press(25, 15, SDL_BUTTON_LEFT, true);
    Press(25, 15, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(std::string(Shown(b)) + "," + Shown(c), "down,up") << "a removed member is passed over";
    page->KillRadio("Choice");
    Tick();
    EXPECT_EQ(page->GetOnButton("B"), nullptr);
    EXPECT_EQ(page->GetOnButton("C"), nullptr);
}

TEST_F(PageInput, ARadioClickPressesTheButtonsOfItsOwnPageWhenAnotherPageSharesItsGroup)
{
    radios = [](ArchiveWriter& w) { WriteDynaRadio(w, {3, "Choice", "B", {"A", "B", "C"}}); };
    ASSERT_NE(Start({RadioButton("A", 0), RadioButton("B", 20), RadioButton("C", 40)}, {"up", "down"}), nullptr);
    page->Radio("Choice");
    // The second page comes from the same description, so its group and its buttons have the same
    // names as those of the first. A click must find its buttons by page and not by name alone.
    Page* twin = page->ChildPage("Start", "", 200, 0, 1, nullptr, page->GetProject(), true);
    ASSERT_NE(twin, nullptr);
    twin->Radio("Choice");
    Tick();
    auto shown = [&](Page* on) {
        return std::string(Shown(on->GetOnButton("A"))) + "," + Shown(on->GetOnButton("B")) + ","
            + Shown(on->GetOnButton("C"));
    };
    Press(45, 15, SDL_BUTTON_LEFT, true);
    Press(45, 15, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(shown(page), "up,up,down");
    EXPECT_EQ(shown(twin), "up,down,up") << "the other page's group is left as it was";
}

TEST_F(PageInput, ADialogsButtonsTakePressesWhileThePagesOthersAreDisabled)
{
    // Only "Ok" exists on the page; the other two names have no button and must do no harm.
    dialogs = [](ArchiveWriter& w) { WriteDynaDialog(w, {3, "Ask", {"Ok", "Missing"}, {"Nothing"}}); };
    ButtonSpec ok = PlayButton();
    ok.name = "Ok", ok.x = 40;
    ASSERT_NE(Start({PlayButton(), ok}, {"play", "play_on"}), nullptr);
    OnButton* play = page->Button("Play");
    // Opening the dialog disables the buttons already on the page and then shows its own, which
    // stay usable. KillDialog undoes both.
    page->Dialog("Ask");
    page->Dialog("Nowhere");
    Tick();
    OnButton* shown = page->GetOnButton("Ok");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(play->GetState(), OnButton::DisabledAll);
    Press(15, 15, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(page->GetLPressedButton(), nullptr) << "the page's own button is disabled";
    Press(15, 15, SDL_BUTTON_LEFT, false);
    Press(45, 15, SDL_BUTTON_LEFT, true);
    EXPECT_EQ(page->GetLPressedButton(), shown);
    Press(45, 15, SDL_BUTTON_LEFT, false);
    page->KillDialog("Ask");
    Tick();
    EXPECT_EQ(page->GetOnButton("Ok"), nullptr);
    EXPECT_EQ(play->GetState(), OnButton::Inactive);
}

TEST_F(PageInput, RadioDialogAndCursorRecordsOutsideTheirVersionsAreRefused)
{
    struct Case {
        const char* what;
        short version;
        bool accepted;
    } cases[] = {{"radio", 1, false}, {"radio", 2, true}, {"radio", 3, true}, {"radio", 4, false},
        {"dialog", 1, false}, {"dialog", 2, true}, {"dialog", 4, false}, {"cursor", 1, false}, {"cursor", 2, true},
        {"cursor", 5, true}, {"cursor", 6, false}};
    for (const Case& c : cases) {
        // Each case gets a fresh project with one record of the given version, and no page is
        // created: the check is made by loading. An empty failure text means that the archive was
        // accepted.
        ProjectSpec spec;
        const std::string what = c.what;
        if (what == "cursor")
            spec.cursors = [&c](ArchiveWriter& w) { WriteDynaCursor(w, {c.version}); };
        // The callback may refer to the loop's variables because the archive is written within the
        // same round.
        spec.pages = [&](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "Start";
            description.project = project;
            if (what == "radio")
                description.radios = [&c](ArchiveWriter& w) { WriteDynaRadio(w, {c.version, "R", "A", {"A"}}); };
            if (what == "dialog")
                description.dialogs = [&c](ArchiveWriter& w) { WriteDynaDialog(w, {c.version, "D", {"A"}, {"B"}}); };
            WriteDynaPage(w, description);
        };
        EXPECT_EQ(LoadFailure(WriteProjectArchive(spec)), c.accepted ? "" : "CNotSupportedException")
            << c.what << " " << c.version;
    }
}

// An empty name can also mean that there is no cursor sprite at all.
const char* CursorShown(Page* page)
{
    ActiveObject* sprite = page->GetCursorSprite();
    Picture* picture = sprite && sprite->GetSequence() ? sprite->GetSequence()->GetPicture(0, 0) : nullptr;
    return picture ? picture->GetName() : "";
}

TEST_F(PageInput, TheCursorSpriteShowsTheButtonsCursorOverItAndThePagesElsewhere)
{
    cursors = [](ArchiveWriter& w) {
        // "Hand" has a default picture but none for buttons, while "Busy" brings pictures for the
        // pointer over a button and for the right button held.
        WriteDynaCursor(w, {5, "Hand", "arrowpic", nullptr, nullptr, nullptr, nullptr, 2, 3});
        WriteDynaCursor(w, {5, "Busy", "arrowpic", "busypic", "rbusypic"});
    };
    ButtonSpec play = PlayButton();
    play.cursor = "Busy";
    ButtonSpec quiet = PlayButton();
    // The button names a cursor but also asks to keep the page's, and the second wins: over it the
    // picture stays "arrowpic".
    quiet.name = "Quiet", quiet.x = 40, quiet.cursor = "Busy", quiet.keepCursor = 1;
    ASSERT_NE(Start({play, quiet}, {"play", "play_on", "arrowpic", "busypic", "rbusypic"}), nullptr);
    page->Button("Play");
    page->Button("Quiet");
    page->SetCursor("Hand");
    ASSERT_NE(page->GetCursorSprite(), nullptr);
    EXPECT_STREQ(CursorShown(page), "arrowpic");
    EXPECT_EQ(page->GetWindowsCursor(), LoadCursor(nullptr, IDC_ICON)) << "the sprite is the cursor";
    Move(15, 15);
    EXPECT_STREQ(CursorShown(page), "busypic") << "over the button";
    Press(15, 15, SDL_BUTTON_RIGHT, true);
    Tick();
    EXPECT_STREQ(CursorShown(page), "rbusypic") << "the right button held";
    Press(15, 15, SDL_BUTTON_RIGHT, false);
    Move(50, 40);
    EXPECT_STREQ(CursorShown(page), "arrowpic") << "away from every button";
    Move(45, 15);
    EXPECT_STREQ(CursorShown(page), "arrowpic") << "a button that keeps the page cursor";
    // An unknown cursor name leaves the present cursor in place.
    page->SetCursor("Nothing");
    EXPECT_STREQ(CursorShown(page), "arrowpic");
    // An empty picture name takes the sprite away, after which the system's arrow is the page's
    // cursor again.
    page->CreateDefaultCursor("", 0, 0, 0);
    EXPECT_EQ(page->GetCursorSprite(), nullptr);
    EXPECT_EQ(page->GetWindowsCursor(), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(PageInput, TheSystemCursorOverThePageIsTheOneForAllPagesElseThePagesOwn)
{
    ASSERT_NE(Start({}, {}), nullptr);
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND), beam = LoadCursor(nullptr, IDC_IBEAM);
    page->SetWindowsCursor(hand);
    // Clears the system cursor, so that the hand found below must have been set by the move.
    SetCursor(nullptr);
    Move(5, 5);
    EXPECT_EQ(GetCursor(), hand);
    Page::SetStaticWindowsCursor(beam);
    Move(6, 6);
    EXPECT_EQ(GetCursor(), beam);
    // The call returns the cursor set before. Passing the arrow also resets this setting, which is
    // shared by all pages and would otherwise reach the next test.
    EXPECT_EQ(Page::SetStaticWindowsCursor(LoadCursor(nullptr, IDC_ARROW)), beam);
    Move(7, 7);
    EXPECT_EQ(GetCursor(), hand) << "the standard arrow clears the cursor for all pages";
}

// A button without pictures shows nothing; its presence on the page is the sign that a sequence
// ran.
ButtonSpec Marker(const char* name)
{
    ButtonSpec b;
    b.name = name;
    return b;
}

// A named key sequence that shows the button of that name.
RecordWriter ShowsOnKey(const char* key, const char* button)
{
    return [key, button](ArchiveWriter& w) {
        WriteDynaNamedSeq(w, key, [&w, button] { WriteDynaButtonCom(w, button); });
    };
}

TEST_F(PageInput, KeysRunTheNamedKeySequencesOfThePageThenOfItsSuperPagesThenTheGeneralOne)
{
    // With the key table changed below, Q is looked up as Z and finds "Zq". The key Z itself finds
    // no sequence of its own and falls through to the general one, as B falls through to the super
    // page.
    const std::vector<RecordWriter> own = {ShowsOnKey("A", "ForA"), ShowsOnKey("Zq", "ForZ")};
    keySequences = [own](ArchiveWriter& w) {
        for (const RecordWriter& write : own)
            write(w);
    };
    superKeySequences = ShowsOnKey("B", "ForB");
    generalKeySequence = [](ArchiveWriter& w) { WriteDynaSeq(w, [&w] { WriteDynaButtonCom(w, "General"); }); };
    ASSERT_NE(Start({Marker("ForA"), Marker("ForB"), Marker("ForZ"), Marker("General")}, {}), nullptr);
    // The key set translates Q to the key Z, for this test only: the key table is the process's.
    Keyboard::SetDefaultKey('Z', Keyboard::GetKeySet(), 'Q', 0);
    struct Case {
        UINT key;
        const char* shows;
    } cases[] = {{'A', "ForA"}, {'Q', "ForZ"}, {'B', "ForB"}, {'Z', "General"}};
    for (const Case& c : cases) {
        bool handled = false;
        page->DynaKeyDown(c.key, 0, handled);
        EXPECT_TRUE(handled) << c.key;
        // All four markers are checked for each key, so a second sequence running by mistake would
        // be seen. Each is then removed, so that the next key starts with none on the page.
        for (const char* name : {"ForA", "ForB", "ForZ", "General"}) {
            EXPECT_EQ(page->GetOnButton(name) != nullptr, std::strcmp(name, c.shows) == 0) << c.key << " " << name;
            page->RemoveButton(name);
        }
        Tick();
    }
    // The key table belongs to the process, so the change must not outlive this test.
    Keyboard::ResetAllKeys();
}

TEST_F(PageInput, ASecondPressOnTheSameSpotRunsTheDoubleClickSequence)
{
    ButtonSpec play = PlayButton();
    play.sequences["DoubleClickSeq"] = [](ArchiveWriter& w) {
        WriteDynaSeq(w, [&w] { WriteDynaButtonCom(w, "Twice"); });
    };
    ASSERT_NE(Start({play, Marker("Twice")}, {"play", "play_on"}), nullptr);
    page->Button("Play");
    Tick();
    // The first pair is at x = 15, the second at 16 and the third at 16 again, so only the third
    // repeats the spot before it. Each press is delivered with a click count of 1, so the count
    // does not make the double click.
    Press(15, 15, SDL_BUTTON_LEFT, true);
    Press(15, 15, SDL_BUTTON_LEFT, false);
    Press(16, 15, SDL_BUTTON_LEFT, true);
    Press(16, 15, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(page->GetOnButton("Twice"), nullptr) << "the second press was elsewhere";
    Press(16, 15, SDL_BUTTON_LEFT, true);
    Press(16, 15, SDL_BUTTON_LEFT, false);
    EXPECT_NE(page->GetOnButton("Twice"), nullptr);
}

TEST_F(PageInput, DisablingAllButtonsTakesTheFieldsFocusAwayAndEnablingGivesItBack)
{
    ASSERT_NE(Start({}, {}), nullptr);
    std::vector<std::string> log;
    auto* field = new FakeTextEdit(&log);
    page->Edit(field);
    ASSERT_EQ(page->GetKeyboardEditor(), field);
    log.clear();
    page->DisableAllButtons();
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    page->EnableAllButtons();
    EXPECT_EQ(page->GetKeyboardEditor(), field);
    EXPECT_EQ(log, (std::vector<std::string>{"field inactive", "field active"}));
    // The page remembers the field it took the focus from. Killing the field in between has to
    // clear that memory, or enabling would hand the focus to a deleted object.
    page->DisableAllButtons();
    page->KillEdit(field);
    page->EnableAllButtons();
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr) << "a field killed meanwhile stays gone";
}

TEST_F(PageInput, NestedDisablesCountInTheWindowAndOnlyTheLastEnableFreesIt)
{
    ASSERT_NE(Start({}, {}), nullptr);
    HWND hwnd = page->GetPageWindow();
    // The count is kept in the window itself, and the user data holds a mark while the count is
    // above zero. Two disables need two enables, and one enable too many leaves the count at 0 and
    // does not take it below.
    struct Step {
        bool disable;
        LONG count;
        DWORD userData;
    } steps[] = {{true, 1, 0xDEADCAFE}, {true, 2, 0xDEADCAFE}, {false, 1, 0xDEADCAFE}, {false, 0, 0}, {false, 0, 0}};
    for (const Step& s : steps) {
        if (s.disable)
            page->DisableAllButtons();
        else
            page->EnableAllButtons();
        EXPECT_EQ(GetWindowLong(hwnd, Page::kDisableCountLong), s.count);
        // GetWindowLong returns a signed value, which would be negative for this mark; the cast
        // makes the comparison unsigned.
        EXPECT_EQ(DWORD(GetWindowLong(hwnd, GWL_USERDATA)), s.userData);
    }
}

// A field whose activation throws, as a field of a page that went wrong does.
class ThrowingField : public FakeTextEdit {
public:
    using FakeTextEdit::FakeTextEdit;
    void SetActive() override
    {
        // MFC exceptions are thrown as pointers, and whoever catches one has to delete it.
        if (armed)
            throw new CUserException;
    }
    // Off at first, so that the field can be put on the page without trouble before a test turns
    // it on.
    bool armed = false;
};

TEST_F(PageInput, AFieldThatThrowsWhenTheFocusComesBackIsLoggedAndTheButtonsComeBackAllTheSame)
{
    ButtonSpec play = PlayButton();
    ASSERT_NE(Start({play}, {"play"}), nullptr);
    OnButton* button = page->Button("Play");
    ASSERT_NE(button, nullptr);
    auto* field = new ThrowingField;
    page->Edit(field);
    field->armed = true;
    page->DisableAllButtons();
    EXPECT_EQ(button->GetState(), OnButton::DisabledAll);
    // The field throws when it is given the focus back. The exception must stay inside this call,
    // and the button must still go from DisabledAll to Inactive.
    page->EnableAllButtons();
    EXPECT_EQ(button->GetState(), OnButton::Inactive);
}

// A wheel turn goes to the focused field like a key, and an answer of 0 confirms the entry.
class WheelField : public FakeTextEdit {
public:
    using FakeTextEdit::FakeTextEdit;
    int DispatchMouseWheelMessage(unsigned int delta, long, bool& handled) override
    {
        handled = true;
        // Keeps the turn as it was handed over; the answer 1 leaves the entry open.
        turns.push_back(delta);
        return 1;
    }
    std::vector<unsigned> turns;
};

TEST_F(PageInput, AWheelTurnOverThePageReachesTheFocusedField)
{
    ASSERT_NE(Start({}, {}), nullptr);
    auto* field = new WheelField;
    page->Edit(field);
    SendMessage(page->GetPageWindow(), WM_MOUSEWHEEL, 120, 0);
    EXPECT_EQ(field->turns, std::vector<unsigned>{120});
}

TEST_F(PageInput, ACursorRecordCarriesTheButtonCursorsItsVersionHas)
{
    struct Case {
        short version;
        const char* rl;
        const char* focus;
    } cases[] = {{3, "btn", "btn"}, {4, "btn", "foc"}, {5, "rlbtn", "foc"}};
    for (const Case& c : cases) {
        // Each round needs a page of its own, as the record is read at loading. The pointer is
        // cleared so that a failed Start does not leave TearDown with a deleted page.
        if (page)
            page->Delete();
        page = nullptr;
        cursors = [&c](ArchiveWriter& w) {
            WriteDynaCursor(w, {c.version, "C", "def", "btn", "rbtn", "rlbtn", "foc"});
        };
        ASSERT_NE(Start({}, {"def", "btn", "rbtn", "rlbtn", "foc"}), nullptr);
        page->SetCursor("C");
        EXPECT_STREQ(CursorShown(page), "def") << c.version;
        page->ShowRLButtonCursor();
        EXPECT_STREQ(CursorShown(page), c.rl) << c.version;
        page->ShowFocusCursor();
        EXPECT_STREQ(CursorShown(page), c.focus) << c.version;
    }
}

TEST_F(PageInput, TheKindOfADefaultCursorPicksItsFirstPicture)
{
    ASSERT_NE(Start({}, {"def", "btn", "rbtn", "foc", "wait"}), nullptr);
    struct Case {
        int kind;
        std::vector<const char*> names; // button, r-button, focus
        const char* shown;
    } cases[] = {
        {0, {"btn", "rbtn", "foc"}, "def"}, {1, {"btn", "rbtn", "foc"}, "btn"}, {1, {"", "rbtn", "foc"}, "def"},
        {2, {"btn", "rbtn", "foc"}, "foc"}, {2, {"btn", "rbtn", ""}, "btn"}, {3, {"", "rbtn", ""}, "rbtn"},
        {3, {"btn", "", ""}, "btn"}, {3, {"", "", ""}, "def"}, {7, {"btn", "rbtn", "foc"}, "def"},
    };
    for (const Case& c : cases) {
        // Removes the sprite of the round before. The three names have to be set before the second
        // call, which picks the first picture from them.
        page->CreateDefaultCursor("", 0, 0, 0);
        page->SetButtonCursor(c.names[0]);
        page->SetRButtonCursor(c.names[1]);
        page->SetFocusCursor(c.names[2]);
        page->CreateDefaultCursor("def", 4, 5, c.kind);
        EXPECT_STREQ(CursorShown(page), c.shown) << c.kind;
    }
    page->ShowDefaultCursor();
    EXPECT_STREQ(CursorShown(page), "def");
    page->SetWaitingCursor("wait");
    page->ShowWaitingCursor();
    // The first request is ignored for want of the focus; the same call after SetFocus and the
    // dispatch of its messages shows the waiting picture.
    EXPECT_STREQ(CursorShown(page), "def") << "the page's window does not have the focus";
    SetFocus(page->GetPageWindow());
    vivlet::test::DispatchPending();
    page->ShowWaitingCursor();
    EXPECT_STREQ(CursorShown(page), "wait");
}

} // namespace
