// A running page with objects, texts and edit fields from its description: texts in a glyph font
// (Tag follows the object Ball at an offset of (5, 5)), fields with carets and edit marks, typed
// into, clicked and wheeled through the headless display.
#include "../../runtime/tests/ProjectFixture.h"

#include "BlockGlyphFont.h"
#include "ButtonRecords.h"
#include "DisplayInput.h"
#include "ElementCommandRecords.h"
#include "NodeRecords.h"
#include "FakeTextEdit.h"
#include "PageElementRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "ScriptRecords.h"
#include "SpriteSetRecords.h"
#include "TextFieldRecords.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PDibPicture.h"
#include "imaging/TiledPicture.h"
#include "pages/MultiLineText.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "pages/PageComponent.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen.h"
#include "runtime/Sequence.h"
#include "text/EditClickButton.h"
#include "text/PlainTextEdit.h"
#include "text/TextObject.h"

#include "com/HResult.h"
#include "commonobject/CommonObjectScrollCollection.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The page is described with this size, and the mouse helpers use H to turn page coordinates into
// client ones, so changing H moves both together. The positions written as plain numbers in the
// tests must still lie within 100 x 64.
constexpr int W = 100, H = 64;
// Every glyph is 3 x 6 pixels and advances 4.
constexpr int kAdvance = BlockGlyphFont::kAdvance;
// The font and the sprite data are both built from this list, so a character a test wants to see
// drawn has to be in it. The '/' is here for the mask of DateText and the blank for the word
// tests.
constexpr const char kGlyphs[] = "abcdefghijklmnopqrstuvwxyz0123456789-/ ";

// The lambda keeps the two pointers, not copies of the strings, and runs later, while the archive
// is being written. Pass string literals or something else that lives that long.
RecordWriter SetsText(const char* name, const char* text)
{
    return [name, text](ArchiveWriter& w) { WriteDynaSeq(w, [&w, name, text] { WriteDynaTextCom(w, name, text); }); };
}

// Records the keys a page hands its runnables.
class KeyRunnable : public IAnimRunnable {
public:
    // Clears the out pointer before refusing, as COM expects, so that a caller is not left with a
    // stale pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is kept but Release never deletes, because the test holds the object on its stack.
    // Its lifetime is that of the test's scope and not that of the references.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    // Keeps the key codes in the order they arrive. Returning S_OK does not use the key up: in the
    // test below the same press is noted here and still runs the click key of Play.
    HRESULT STDMETHODCALLTYPE EventKey(UINT key) override
    {
        keys.push_back(key);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CallFunction(const char*, const char*, void*, int, int*) override { return S_OK; }

    ULONG refs = 0;
    std::vector<UINT> keys;
};

// The page "Form" of a project whose font "Plain" draws the glyphs of kGlyphs from the sprite set
// "Glyphs". Its fields:
//   Name  (text NameText at (10, 30) with a text field, 40 pixels, an enter sequence writing the
//          text Status, edit mark Mark, chained to Year both ways)
//   Year  (text YearText at (10, 15), 1900 to 2100, chained to Name)
//   Long  (text LongText at (10, 45), scrolling through 20 pixels, into and out-of sequences
//          writing Status)
//   Date  (text DateText at (60, 15) with the mask 99/99)
//   Gone  (on YearText, killed by its own changed sequence)
//   Brief (on YearText, chained to Name, killed by its own no-focus sequence)
//   Hint  (on YearText, chained to Name, whose no-focus sequence kills Name)
//   Fleeting (on YearText, killed by the page's focus sequence)
// the button Play with the click key "P" whose click writes "played" into Status, the buttons Go
// (click key "G") and Stop whose clicks run element commands, the object Ball, whose kill
// sequence writes "killed" into Status and which shows "play" while it is removed, the object Runner,
// which runs "walk" while it is removed, and the object Walker, whose node tree "walk" shows the
// glyph 'a' until it is continued, then 'b'.
class FormPage : public ProjectFixture {
protected:
    // The order matters: the frame gives the page its parent window, the glyph data and the
    // archive are on disk before the page is made from them, and the pictures are in the project
    // before elements ask for them by name. A failed ASSERT leaves SetUp early with page still
    // null, which TearDown allows for.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        frame = std::make_unique<PageFrame>("FormPageTestFrame", true);
        WriteGlyphData();
        project = Load(Write(Archive()));
        ASSERT_NE(project, nullptr);
        // These names are the ones the objects and buttons in Archive give as their sequence or
        // picture. The project receives a bare pointer, while the vector owns the picture, so it
        // stays alive until the fixture object is destroyed, after TearDown.
        for (const char* name : {"caret", "mark", "play", "ball"}) {
            auto picture = std::make_unique<PDibPicture>(24, 1, 6, 1, 0);
            picture->SetName(name);
            project->AddPicture(picture.get());
            pictures.push_back(std::move(picture));
        }
        page = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Form", "",
                                project->GetCurrentPageSlot(), nullptr, true);
        ASSERT_NE(page, nullptr);
        // Typed keys are meant for the window that has the focus, so the page gets it before the
        // first Tick and before a test sends input.
        SetFocus(page->GetPageWindow());
        Tick();
    }
    void TearDown() override
    {
        // The page is null when SetUp failed or when a test has deleted it itself. It goes before
        // the project and before the frame whose window it was created in.
        if (page)
            page->Delete();
        // Tests move the animation clock as far as 30000; setting it back keeps one test's time
        // from reaching the next.
        animSetTime(0);
        ProjectFixture::TearDown();
        frame.reset();
    }

    // Builds the description mostly as callbacks, which run inside WriteProjectArchive at the end.
    // They capture this, and spec is handed the addresses of fonts and fields while both are still
    // empty: the references get in as the texts are written.
    std::vector<BYTE> Archive()
    {
        ProjectSpec spec;
        spec.firstPage = "Form";
        spec.pageFonts = &fonts;
        spec.pageTextFields = &fields;
        // The parameter project is the archive reference of the project being written and hides
        // the member of the same name, which is still null while the archive is built.
        spec.pages = [this](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec form;
            form.name = "Form";
            form.project = project;
            form.colorMode = 2;
            form.xSize = W;
            form.ySize = H;
            form.baseObjects = {"Glyphs"};
            form.focusSeq = [](ArchiveWriter& w) {
                WriteDynaSeq(w, [&w] { WritePooledNameCommand(w, "DynaKillEditCom", "Fleeting", 3, 2); });
            };
            // NameText has to be written first. Its font callback writes the font itself and puts
            // the reference into fonts, and the texts after it refer to fonts[0]. A plain text
            // moved ahead of it would index an empty vector.
            form.texts = [this](ArchiveWriter& w) {
                DynaTextSpec text;
                text.name = "NameText";
                text.x = 10, text.y = 30;
                text.font = [this](ArchiveWriter& w) { WriteGlyphFont(w); };
                text.textField = [this](ArchiveWriter& w) { fields.push_back(WriteTextField(w, {"Plain", 4, 5, {}})); };
                WriteDynaText(w, text);
                // A text that shares the font already written. Leaving out the format gives a text
                // without a mask; of the calls below, just DateText passes one.
                auto plain = [&](const char* name, int x, int y, const char* format = nullptr) {
                    DynaTextSpec t;
                    t.name = name;
                    t.x = x, t.y = y;
                    t.format = format;
                    t.font = [this](ArchiveWriter& w) { w.Reference(fonts[0]); };
                    WriteDynaText(w, t);
                };
                plain("YearText", 10, 15);
                plain("LongText", 10, 45);
                plain("DateText", 60, 15, "99/99");
                plain("Status", 60, 5);
                // The three texts share the stem "Line" and end in a number from 1 to 3, which is
                // how SetMultiLineText is given them: the stem, the first number and the last.
                plain("Line1", 10, 56);
                plain("Line2", 40, 56);
                plain("Line3", 70, 56);
                DynaTextSpec tag;
                tag.name = "Tag";
                tag.x = 5, tag.y = 5;
                tag.relativeName = "Ball";
                tag.font = [this](ArchiveWriter& w) { w.Reference(fonts[0]); };
                WriteDynaText(w, tag);
            };
            form.objects = [](ArchiveWriter& w) {
                DynaObjectSpec caret;
                caret.name = "Caret";
                caret.seqName = "caret";
                caret.zOrder = 9;
                WriteDynaObject(w, caret);
                DynaObjectSpec mark;
                mark.name = "Mark";
                mark.seqName = "mark";
                mark.zOrder = 2;
                WriteDynaObject(w, mark);
                DynaObjectSpec ball;
                ball.name = "Ball";
                ball.seqName = "ball";
                ball.x = 30, ball.y = 30;
                // Two different ends: the to-die sequence is what the object shows after
                // RemoveObject has taken it off its name, and the kill sequence runs when the
                // object really dies. With "play" and "killed" a test can tell the two apart.
                ball.toDieSeqName = "play";
                ball.killSeq = SetsText("Status", "killed");
                WriteDynaObject(w, ball);
                DynaObjectSpec runner;
                runner.name = "Runner";
                runner.seqName = "ball";
                runner.toDieSeqName = "walk";
                WriteDynaObject(w, runner);
                DynaObjectSpec walker;
                walker.name = "Walker";
                walker.seqName = "walk";
                walker.x = 50, walker.y = 50;
                WriteDynaObject(w, walker);
                DynaObjectSpec late;
                late.name = "Late";
                late.seqName = "ball";
                late.x = 70, late.y = 30;
                // Asking for this object does not give one at once. Asked for at time 10000, it is
                // due at 10200, so a test has to move the clock and tick before looking it up.
                late.delay = 200;
                WriteDynaObject(w, late);
            };
            form.edits = [](ArchiveWriter& w) {
                // Starts a description with what the fields have in common: the text they edit,
                // the one caret object and a width in pixels. Callers add their own settings to
                // the returned copy before writing it.
                auto field = [](const char* name, const char* textName, int16_t width) {
                    DynaEditSpec edit;
                    edit.name = name;
                    edit.textName = textName;
                    edit.caretName = "Caret";
                    edit.maxwidth = width;
                    return edit;
                };
                DynaEditSpec name = field("Name", "NameText", 40);
                name.enterSeq = SetsText("Status", "entered");
                // Both directions lead to Year, and Year names Name as its next field, so Tab goes
                // round between the two. Year names no previous field.
                name.nextEntryField = "Year";
                name.prevEntryField = "Year";
                name.editmark = "Mark";
                WriteDynaEdit(w, name);
                DynaEditSpec year = field("Year", "YearText", 40);
                // With these limits a typed "19" can be completed to 1900, the lowest year
                // allowed, which the keyboard test relies on.
                year.minRange = 1900, year.maxRange = 2100;
                year.nextEntryField = "Name";
                WriteDynaEdit(w, year);
                DynaEditSpec scrolling = field("Long", "LongText", 20);
                // Lets the text grow past the field's 20 pixels. Ten characters of 4 pixels need
                // 40, so part of the text has to scroll out of view.
                scrolling.autoHScroll = 1;
                scrolling.inSeq = SetsText("Status", "in");
                scrolling.outSeq = SetsText("Status", "out");
                WriteDynaEdit(w, scrolling);
                WriteDynaEdit(w, field("Date", "DateText", 40));
                DynaEditSpec gone = field("Gone", "YearText", 40);
                // The sequence kills the field whose change started it, so the kill arrives while
                // that field is still handling its key.
                gone.changedSeq = [](ArchiveWriter& w) {
                    WriteDynaSeq(w, [&w] { WritePooledNameCommand(w, "DynaKillEditCom", "Gone", 3, 2); });
                };
                WriteDynaEdit(w, gone);
                // Makes a field whose next field is Name and which kills the field called killed
                // when it loses the focus. Brief names itself, so the field being left disappears;
                // Hint names Name, so the field being entered disappears. These are the two sides
                // of a focus move that scripts can cut off.
                auto killsOnLeaving = [&](const char* name, const char* killed) {
                    DynaEditSpec edit = field(name, "YearText", 40);
                    edit.nextEntryField = "Name";
                    edit.nofocusSeq = [killed](ArchiveWriter& w) {
                        WriteDynaSeq(w, [&w, killed] { WritePooledNameCommand(w, "DynaKillEditCom", killed, 3, 2); });
                    };
                    WriteDynaEdit(w, edit);
                };
                killsOnLeaving("Brief", "Brief");
                killsOnLeaving("Hint", "Name");
                WriteDynaEdit(w, field("Fleeting", "YearText", 40));
            };
            form.buttons = [](ArchiveWriter& w) {
                ButtonSpec play;
                play.name = "Play";
                play.x = 80, play.y = 50, play.z = 5;
                play.inactive = "play";
                play.clickKey = "P";
                play.sequences["ClickSeq"] = SetsText("Status", "played");
                WriteDynaButton(w, play);
                ButtonSpec go;
                go.name = "Go";
                go.x = 80, go.y = 30, go.z = 5;
                go.inactive = "play";
                go.clickKey = "G";
                // One click touches many kinds of element, so a single key press can be checked
                // for all of them. Ball is shown rather than killed here, so its kill sequence
                // does not write over the "go" in Status.
                go.sequences["ClickSeq"] = [](ArchiveWriter& w) {
                    WriteDynaSeq(w, [&w] {
                        WriteSourceNameCommand(w, "DynaObjectCom", "Ball", 3, 2);
                        // Ends the wait in the Walker's node tree, which otherwise repeats 'a'
                        // without end.
                        WriteDynaCont(w, "Walker");
                        WriteDynaTextCom(w, "Status", "go");
                        WriteSourceNameCommand(w, "DynaDisableButton", "Play", 1, 0);
                        WriteDynaButtonCom(w, "Stop");
                        WriteSourceNameCommand(w, "DynaEditCom", "Name", 2, 1);
                        // Kinds of element the page cannot show yet: each finds nothing to do.
                        WritePooledNameCommand(w, "DynaDialogCom", "Box", 3, 2);
                        WriteDynaRadioCom(w, "Choice");
                        WriteDynaBubbleCom(w, "Tip", {{"hello", 1, 2}});
                        WriteSourceNameCommand(w, "DynaMenuCom", "File", 1, 0);
                        WriteSourceNameCommand(w, "DynaCursorCom", "Hand", 1, 0);
                    });
                };
                WriteDynaButton(w, go);
                ButtonSpec stop;
                stop.name = "Stop";
                stop.x = 80, stop.y = 10, stop.z = 5;
                stop.inactive = "play";
                // The order of the last commands is checked by a test: Play is enabled first and
                // then disabled with the rest, so it ends as DisabledAll and not as the Disabled
                // that Go left it in.
                stop.sequences["ClickSeq"] = [](ArchiveWriter& w) {
                    WriteDynaSeq(w, [&w] {
                        WritePooledNameCommand(w, "DynaKillObjectCom", "Ball", 3, 2);
                        WritePooledNameCommand(w, "DynaKillEditCom", "Name", 3, 2);
                        WriteSourceNameCommand(w, "DynaEnableButton", "Play", 1, 0);
                        WritePooledNameCommand(w, "DynaKillButtonCom", "Go", 3, 2);
                        WritePlainCommand(w, "DynaDisableButtons", 2, 1);
                    });
                };
                WriteDynaButton(w, stop);
            };
            WriteDynaPage(w, form);
        };
        spec.spriteSets = [this](ArchiveWriter& w) {
            BaseObjectRecord set;
            set.dataName = "glyphs";
            set.name = "Glyphs";
            set.earlierPictures = font.glyphs;
            set.frameCtrls = [this](ArchiveWriter& w, const std::vector<ArchiveWriter::Ref>&) {
                // The tree is a sequence of two steps. The first repeats the picture of 'a', 100
                // at a time, for as long as its wait condition holds; the second shows 'b' for
                // 100. Without a continue command the second step is not reached, which is why
                // Runner, too, stays on 'a' while it is being removed.
                NodeWriter n(w);
                n.Define("walk", FrameCtrlRecord{6, 0,
                    {SeqNodeRecord({RepNodeRecord(WaitCondition(), {PicNodeRecord(font.glyphOf['a'], ConstValue(100))}),
                                    PicNodeRecord(font.glyphOf['b'], ConstValue(100))})}, {}});
                n.AllFrameCtrls();
            };
            WriteBaseObject(w, set);
        };
        return WriteProjectArchive(spec);
    }
    // The font, written where the first text refers to it; its glyphs are the sprite set's frames.
    void WriteGlyphFont(ArchiveWriter& w) { fonts.push_back(font.Write(w)); }
    // The file name has to match the sprite set's dataName "glyphs", since that is the name the
    // set's record carries.
    void WriteGlyphData() { Write(font.SpriteData(), "glyphs.KWC"); }

    // Runs one round of the page's loop by hand. Waiting window messages come first, so that input
    // sent just before is seen by the run loop of the same round. Killed buttons and objects are
    // released last, when no handler of this round is still working with them. That is why a
    // killed object can still be found until the Tick after its Kill.
    void Tick()
    {
        vivlet::test::DispatchPending();
        // A page with nothing moving would wait for input on every tick.
        Page::ClearIdle();
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
        ActiveObject::FlushDeferredDeletes();
    }
    // Sends characters without the key presses that go with them on a real keyboard. A test that
    // cares about the press as well, such as one with click keys, sends press, text and release
    // itself.
    void Type(const char* text)
    {
        vivlet::test::TypeText(page->GetPageWindow(), text);
        Tick();
    }
    // Press and release are both sent before the one Tick, so the page sees them in the same
    // round. No character is sent along, so a letter given here works as a key and not as typed
    // text.
    void Key(SDL_Keycode key)
    {
        vivlet::test::PressKey(page->GetPageWindow(), key, true);
        vivlet::test::PressKey(page->GetPageWindow(), key, false);
        Tick();
    }
    // Page coordinates (y upward) to the window's client area.
    void Press(int x, int y, bool down)
    {
        // Flips y, since the window counts from the top: with H at 64, page row 47 becomes client
        // row 16, and page row 0 becomes 63.
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - y, SDL_BUTTON_LEFT, down);
        Tick();
    }
    // Press and release each get their own Tick. Repeated at the same point, clicks add up to a
    // double and a triple click; one pixel apart, as in the caret test, they just place the caret.
    void Click(int x, int y)
    {
        Press(x, y, true);
        Press(x, y, false);
    }
    void Move(int x, int y)
    {
        vivlet::test::MoveMouse(page->GetPageWindow(), x, H - 1 - y);
        Tick();
    }
    // Looks the field up without making it, unlike page->Edit. Null means that the field is not on
    // the page or is not a plain text field, so after a kill this must be asked again and an old
    // pointer not reused.
    PlainTextEdit* Field(const char* name)
    {
        TextEdit* editor = page->SearchEdit(name);
        return editor && editor->IsPlainTextEdit() ? static_cast<PlainTextEdit*>(editor) : nullptr;
    }
    // Copies the text into a std::string, so that comparisons do not depend on how long the page's
    // own value lives. A text that has not been set, or was removed, reads as "".
    std::string Var(const char* name) { return static_cast<const char*>(page->GetText(name)); }
    std::unique_ptr<PageFrame> frame;
    Project* project = nullptr;
    Page* page = nullptr;
    // Owns the pictures the project merely points to.
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    // Archive references, collected in the order of writing; fonts[0] is the one font that the
    // texts share.
    std::vector<ArchiveWriter::Ref> fonts, fields;
    // Supplies both the font record and the sprite data, so the glyph pictures and the characters
    // they stand for come from the same list.
    BlockGlyphFont font{kGlyphs};
};

// Setting the text of a field that is not there brings the field up and gives it the keyboard;
// setting it again has to reach the same object. A name without a description makes nothing and
// must do no harm.
TEST_F(FormPage, SetEditTextMakesAMissingFieldAndFillsAnExistingOne)
{
    ASSERT_EQ(page->SearchEdit("Name"), nullptr);
    page->SetEditText("Name", "12");
    PlainTextEdit* name = Field("Name");
    ASSERT_NE(name, nullptr) << "made from its description";
    EXPECT_STREQ(name->GetText(), "12");
    EXPECT_EQ(page->GetKeyboardEditor(), name);
    page->SetEditText("Name", "21");
    EXPECT_EQ(Field("Name"), name);
    EXPECT_STREQ(name->GetText(), "21");
    page->SetEditText("Nowhere", "x");
    EXPECT_EQ(page->SearchEdit("Nowhere"), nullptr);
}

TEST_F(FormPage, EnterStoresTheTextUnderItsNameAndRunsTheEnterSequence)
{
    page->SetTextText("NameText", "ab");
    TextEdit* name = page->Edit("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->IsPlainTextEdit());
    EXPECT_EQ(page->GetKeyboardEditor(), name);
    EXPECT_STREQ(name->GetText(), "ab") << "the field starts with the page's text";
    Type("cd");
    EXPECT_EQ(Var("NameText"), "cd") << "typing replaced the selected start text, and each key stored it";
    EXPECT_EQ(Var("Status"), "");
    Key(SDLK_RETURN);
    EXPECT_EQ(Var("Status"), "entered");
    EXPECT_EQ(Var("NameText"), "cd");
    // The caret stands behind the two characters: 10 for the start of the text plus 2 times 4
    // gives 18.
    EXPECT_EQ(static_cast<PlainTextEdit*>(name)->GetCaretX(), 10 + 2 * kAdvance);
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(Var("NameText"), "c");
    Key(SDLK_BACKSPACE);
    EXPECT_EQ(Var("NameText"), "") << "an empty field removes the text";
}

TEST_F(FormPage, ADescribedTextDrawsItsGlyphsOnThePage)
{
    page->Text("Status", "ab");
    Tick();
    BitmapPicture* shown = page->GetScreen()->GetPicture();
    // Tests one pixel for the gray of the glyphs, 0x80 in all three color bytes. Coordinates are
    // those of the page, and a row that cannot be had counts as not gray.
    auto gray = [&](int x, int y) {
        const uint8_t* p = shown->GetDataRow(y, x);
        return p && p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80;
    };
    // Status stands at (60, 5): 'a' on columns 60 to 62, 'b' on 64 to 66, rows 5 to 10.
    EXPECT_TRUE(gray(60, 5));
    EXPECT_TRUE(gray(66, 10));
    EXPECT_FALSE(gray(63, 7)) << "the gap between the glyphs";
    EXPECT_FALSE(gray(68, 7)) << "after the text";
    // Two glyphs take 2 * 4 - 1 = 7 pixels, because the gap after the last glyph is not counted.
    EXPECT_EQ(page->FindTextA("Status")->GetLength(), 2 * kAdvance - 1);

    ASSERT_NE(page->Object("Ball"), nullptr);
    page->Text("Tag", "a");
    Tick();
    // The tag starts at (30 + 5, 30 + 5) = (35, 35), so this pixel is in the second row of its
    // glyph. After the ball moves to (50, 40) the tag starts at (55, 45) and the same pixel of the
    // glyph is at (55, 46).
    EXPECT_TRUE(gray(35, 36)) << "the tag keeps its offset from the ball at (30, 30)";
    page->MoveObjectTo("Ball", 50, 40);
    Tick();
    EXPECT_TRUE(gray(55, 46)) << "and follows it";
    EXPECT_FALSE(gray(35, 36));
}

TEST_F(FormPage, MultiLineTextBreaksBetweenWordsOverTheNumberedTexts)
{
    // A glyph advances 4, so n characters draw 4n - 1 pixels; a line is cut before it reaches 20.
    auto width = [&](const char* name) { return page->FindTextA(name)->GetLength(); };
    // Adding "cde" to "ab " would make six characters, 23 pixels, so the line breaks before it.
    // "cde fg" would be six again, which leaves "fg" for the third line. The result 1 says that
    // the whole text found room.
    EXPECT_EQ(SetMultiLineText("Line", 1, 3, "ab cde fg", 20, page), 1);
    EXPECT_EQ(width("Line1"), 3 * kAdvance - 1) << "ab and its blank";
    EXPECT_EQ(width("Line2"), 4 * kAdvance - 1) << "cde and its blank";
    EXPECT_EQ(width("Line3"), 2 * kAdvance - 1) << "fg";

    EXPECT_EQ(SetMultiLineText("Line", 1, 2, "abcd", 20, page), 1);
    EXPECT_EQ(width("Line1"), 4 * kAdvance - 1);
    EXPECT_LT(width("Line2"), kAdvance - 1) << "a line the text does not reach is emptied";

    // Two lines take "ab" and "cde", and the rest is left over, so the result is 0. The calls
    // after it give 0 for a first number beyond the last and for a missing page.
    EXPECT_EQ(SetMultiLineText("Line", 1, 2, "ab cde fg hij", 20, page), 0) << "more words than lines";
    EXPECT_EQ(SetMultiLineText("Line", 3, 2, "ab", 20, page), 0);
    EXPECT_EQ(SetMultiLineText("Line", 1, 1, "ab", 20, nullptr), 0);
}

TEST_F(FormPage, ADelayedObjectComesAfterItsDelayAndGoesUnmadeWithItsPage)
{
    animSetTime(10000);
    EXPECT_EQ(page->Object("Late"), nullptr) << "made by the page's timer";
    Tick();
    EXPECT_EQ(page->GetAO("Late"), nullptr);
    animSetTime(10250);
    // Allows up to three rounds, because the timer's creation need not be finished in the first
    // one. The loop stops as soon as the object is there, and the ASSERT below catches the case
    // where it never comes.
    for (int i = 0; i < 3 && !page->GetAO("Late"); ++i)
        Tick();
    ActiveObject* late = page->GetAO("Late");
    ASSERT_NE(late, nullptr) << "made once the delay passed";
    EXPECT_EQ(late->GetCurrentPosition().x, 70);

    page->RemoveObject("Late");
    Tick();
    animSetTime(20000);
    EXPECT_EQ(page->Object("Late"), nullptr);
    // The page ends while the timer still waits: the waiting creation is dropped with it (the
    // sanitizers see it freed and never run).
    page->Delete();
    // Keeps TearDown from deleting the page a second time.
    page = nullptr;
    // The creation asked for at 20000 was due at 20200, so a timer left behind would fire now. The
    // steps are called one by one because Tick needs a page.
    animSetTime(30000);
    vivlet::test::DispatchPending();
    ActiveObject::FlushDeferredDeletes();
}

TEST_F(FormPage, FieldsShowTheirTextAndCaretAndGoWithKillEdit)
{
    TextEdit* name = page->Edit("Name");
    ASSERT_NE(name, nullptr);
    PlainTextEdit* plain = Field("Name");
    ASSERT_EQ(plain, name);
    ASSERT_NE(plain->GetClickButton(), nullptr);
    TextEdit* year = page->Edit("Year");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), year);
    EXPECT_FALSE(plain->IsActive()) << "the focus moved on";
    // Killing a field that does not have the keyboard must leave the keyboard where it is. The
    // kill removes the field and not its description, so page->Edit can make it anew.
    page->KillEdit("Name");
    Tick();
    EXPECT_EQ(page->SearchEdit("Name"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), year);
    EXPECT_NE(page->Edit("Name"), nullptr) << "a killed field is made again";
}

TEST_F(FormPage, RangesChainsMasksAndScrollingThroughTheKeyboard)
{
    ASSERT_NE(page->Edit("Year"), nullptr);
    // Year's next field is Name, which is described but not yet made. Tab does not make it, so the
    // focus stays.
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Year")) << "the chain only knows fields on show";
    // Name is made first and Year asked for last, since the field asked for last has the keyboard,
    // and the typing below is meant for Year.
    ASSERT_NE(page->Edit("Name"), nullptr);
    ASSERT_NE(page->Edit("Year"), nullptr);
    Type("19");
    PlainTextEdit* year = Field("Year");
    EXPECT_STREQ(year->GetText(), "1900") << "the range completes the year";
    // The pair gives the caret first and the other end of the selection second. Here the caret
    // stays behind the typed "19", and the completed "00" is selected, ready to be typed over.
    EXPECT_EQ(year->GetFocus(), std::make_pair(2, 4)) << "with the completion selected";
    EXPECT_EQ(Var("YearText"), "1900");
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Name")) << "Tab follows the chain";
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), year) << "and back";

    ASSERT_NE(page->Edit("Date"), nullptr);
    Type("1231");
    PlainTextEdit* date = Field("Date");
    // GetText holds the typed digits alone; the '/' comes from the mask and appears just in the
    // displayed text. The mask has four places, so a fifth digit changes nothing.
    EXPECT_STREQ(date->GetText(), "1231");
    EXPECT_STREQ(date->GetDisplayText(), "12/31");
    Type("5");
    EXPECT_STREQ(date->GetText(), "1231") << "the mask is full";

    ASSERT_NE(page->Edit("Long"), nullptr);
    Type("abcdefghij");
    PlainTextEdit* scrolling = Field("Long");
    EXPECT_STREQ(scrolling->GetText(), "abcdefghij");
    EXPECT_GT(scrolling->GetScrollOffset(), 0);
    // Twenty pixels hold at most five characters of 4 pixels, so the displayed text is a part of
    // the ten typed.
    EXPECT_LE(static_cast<int>(scrolling->GetDisplayText().GetLength()) * kAdvance, 20) << "cut at the field's edge";
    EXPECT_LE(scrolling->GetCaretX(), 10 + 20);
}

TEST_F(FormPage, KeysGoToRunnablesFirstThenTheFieldElseTheButtonsKeys)
{
    ASSERT_NE(page->Button("Play"), nullptr);
    KeyRunnable runnable;
    // The page is given a pointer to an object on this stack frame, so it has to be taken out
    // again before the test ends.
    page->COMAddAnimRunnable("keys", &runnable);
    Key(SDLK_p);
    EXPECT_EQ(Var("Status"), "played") << "no field has the focus: the click key runs";
    page->SetTextText("Status", "");
    ASSERT_NE(page->Edit("Name"), nullptr);
    // Sends what a real key sends: a press, its character and a release, all before one Tick. If
    // the press also reached the page's click keys, Status would read "played".
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_p, true);
    vivlet::test::TypeText(page->GetPageWindow(), "p");
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_p, false);
    Tick();
    EXPECT_EQ(Var("Status"), "") << "the field took the key";
    EXPECT_EQ(Var("NameText"), "p");
    // One 'P' comes from each of the two presses; neither the releases nor the typed character add
    // one.
    EXPECT_EQ(runnable.keys, (std::vector<UINT>{'P', 'P'})) << "the runnable saw both presses";
    page->COMRemoveAnimRunnable("keys");
}

// Play is on the page to catch a key that slips through. The press goes to Gone, whose changed
// sequence kills it in the middle of handling; the rest of that key must not then count as Play's
// click key. The next P finds no field with the keyboard and does run Play.
TEST_F(FormPage, AFieldKilledByItsOwnChangedSequenceGoesOnceItsKeyIsDone)
{
    ASSERT_NE(page->Button("Play"), nullptr);
    ASSERT_NE(page->Edit("Gone"), nullptr);
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_p, true);
    vivlet::test::TypeText(page->GetPageWindow(), "p");
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_p, false);
    Tick();
    EXPECT_EQ(page->SearchEdit("Gone"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    EXPECT_EQ(Var("Status"), "") << "the key went to the field";
    Key(SDLK_p);
    EXPECT_EQ(Var("Status"), "played") << "later keys go to the page";
}

TEST_F(FormPage, AFieldKilledByTheScriptsOfAFocusMoveIsNotUsedAgain)
{
    // Disabling a field hands the focus on, and leaving kills the field itself.
    ASSERT_NE(page->Edit("Name"), nullptr);
    ASSERT_NE(page->Edit("Brief"), nullptr);
    // Field is asked again here and no pointer is kept, because Disable ends with the field itself
    // killed. The focus goes to Brief's next field, Name, which is on the page already.
    Field("Brief")->Disable();
    EXPECT_EQ(page->SearchEdit("Brief"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Name"));

    // Tab leaves a field whose no-focus sequence kills the field the focus moves to.
    ASSERT_NE(page->Edit("Hint"), nullptr);
    // Tab leaves Hint for Name, but leaving Hint runs the sequence that kills Name. The focus must
    // then go to nobody, and not to the field that has just been removed.
    Type("\t");
    EXPECT_EQ(page->SearchEdit("Name"), nullptr);
    EXPECT_NE(page->SearchEdit("Hint"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr) << "nobody has the keyboard";
    EXPECT_EQ(page->Edit("Hint"), page->SearchEdit("Hint"));
    // Name is made anew, takes the focus from Hint and is killed by Hint's no-focus sequence
    // before Edit returns. The caller therefore gets null and not a pointer to a dead field.
    EXPECT_EQ(page->Edit("Name"), nullptr) << "the way in ran Hint's no-focus sequence again";
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
}

TEST_F(FormPage, AFieldKilledByThePagesFocusSequenceItsClickRanStaysGone)
{
    ASSERT_NE(page->Edit("Name"), nullptr);
    // The page takes the focus as the press arrives, or, for a button that leaves that to its
    // own handling, as the field's button takes the press.
    for (bool buttonTakesFocus : {false, true}) {
        ASSERT_NE(page->Edit("Fleeting"), nullptr);
        Field("Fleeting")->GetClickButton()->SetIgnorePageFocusOnClick(buttonTakesFocus);
        // Takes the keyboard away first, so that the click has to bring the focus back and so sets
        // off the page's focus sequence, which kills Fleeting.
        page->NoEditFocus();
        Click(11, 17);
        EXPECT_EQ(page->SearchEdit("Fleeting"), nullptr) << buttonTakesFocus;
        EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
        // A character typed after the kill must find no receiver; a page still holding the dead
        // field would use it here.
        Type("a");
        EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    }
}

// Counts the wheel turns that reach it.
class WheelField : public FakeTextEdit {
public:
    int DispatchMouseWheelMessage(unsigned int wParam, long, bool& handled) override
    {
        // The turn is in the high word as a signed 16-bit number. Without the cast to short, a
        // downward turn would read as a large positive value.
        turns.push_back(short(HIWORD(wParam)));
        handled = true;
        return 1;
    }
    std::vector<short> turns;
};

TEST_F(FormPage, TheWheelReachesTheFocusedField)
{
    // With no field holding the focus, the turn simply has to pass without harm. It is sent before
    // the field exists and so is not among the turns noted.
    vivlet::test::Wheel(page->GetPageWindow(), 1);
    Tick();
    auto* field = new WheelField;
    page->Edit(field);
    vivlet::test::Wheel(page->GetPageWindow(), -2);
    Tick();
    // Two notches downward arrive as one message of -2 * 120 = -240 and not as two.
    EXPECT_EQ(field->turns, std::vector<short>{-2 * WHEEL_DELTA});
}

TEST_F(FormPage, AClickPlacesTheCaretDoubleClicksSelectWordsAndADragSelects)
{
    page->SetTextText("LongText", "ab cd");
    ASSERT_NE(page->Edit("Long"), nullptr);
    PlainTextEdit* field = Field("Long");
    // Edit gave the field the keyboard; it is taken away so that the first click below can be seen
    // to give it back.
    page->NoEditFocus();
    Tick();
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    // The field covers x 10 to 30 around its text row, so this point is inside it. The next move
    // changes just y and leaves the field, which runs the out-of sequence.
    Move(12, 47);
    EXPECT_EQ(Var("Status"), "in");
    Move(12, 20);
    EXPECT_EQ(Var("Status"), "out");
    // The text's cells: 'a' from x 10, 'b' from 14, ' ' from 18, 'c' from 22; the glyphs stand on
    // y 45 to 50.
    Click(15, 47);
    // The cell of 'b' runs from x 14 to 17. A click on 14 or 15 puts the caret before it, at 1,
    // and one on 16 or 17 after it, at 2.
    EXPECT_EQ(page->GetKeyboardEditor(), field) << "the click gave the field the focus";
    EXPECT_EQ(field->GetFocus(), std::make_pair(1, 1)) << "left half of 'b'";
    Click(16, 47);
    EXPECT_EQ(field->GetFocus(), std::make_pair(2, 2)) << "right half of 'b'";
    // The field ends at 10 + 20 = 30, so x 40 is outside and the caret keeps its place.
    Click(40, 47);
    EXPECT_EQ(field->GetFocus(), std::make_pair(2, 2)) << "beside the field";
    Click(11, 47);
    Click(11, 47);
    EXPECT_EQ(field->GetFocus(), std::make_pair(0, 3)) << "a double click selects the word with its blank";
    Click(11, 47);
    EXPECT_EQ(field->GetFocus(), std::make_pair(0, 5)) << "a third click selects everything";
    // The press at 15 fixes one end at 1. The pointer then stops at 20, in the right half of the
    // blank's cell (18 to 21), which gives 3. The moving end comes first in the pair, hence (3,
    // 1).
    Press(15, 47, true);
    Move(20, 47);
    Press(20, 47, false);
    EXPECT_EQ(field->GetFocus(), std::make_pair(3, 1)) << "a drag selects from the press to the release";
    // The release is outside the field, both to the right of its end and below its row. The
    // selection still runs from 1 to the end of the text, 5, because the press keeps the mouse
    // with the field.
    Press(14, 47, true);
    Press(30, 20, false);
    EXPECT_EQ(field->GetFocus(), std::make_pair(5, 1)) << "a held field keeps the mouse past its end";
}

// Notes the right clicks a field reports.
class RightClicks : public PlainTextEdit::PlainTextEditCallback {
public:
    void RClick(PlainTextEdit* field) override { fields.push_back(field); }
    std::vector<PlainTextEdit*> fields;
};

TEST_F(FormPage, ARightPressInTheSelectionKeepsItAndMaskedFieldsPlaceTheCaretOnTheirDigits)
{
    page->SetTextText("LongText", "ab cd");
    ASSERT_NE(page->Edit("Long"), nullptr);
    PlainTextEdit* field = Field("Long");
    RightClicks callback;
    field->SetCallback(&callback);
    // A field that has just been made starts with its whole text selected, which is the selection
    // the right press has to leave alone.
    ASSERT_EQ(field->GetFocus(), std::make_pair(0, 5));
    auto right = [&](int x) {
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - 47, SDL_BUTTON_RIGHT, true);
        Tick();
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - 47, SDL_BUTTON_RIGHT, false);
        Tick();
    };
    right(15);
    EXPECT_EQ(field->GetFocus(), std::make_pair(0, 5)) << "inside the selection";
    EXPECT_EQ(callback.fields, std::vector<PlainTextEdit*>{field});
    // A left click reduces the selection to a caret at 1, so the right press that follows is
    // outside a selection. At x 25 it is in the right half of 'c' (22 to 25), which puts the caret
    // at 4.
    Click(15, 47);
    right(25);
    EXPECT_EQ(field->GetFocus(), std::make_pair(4, 4)) << "outside it the right button places the caret";
    EXPECT_EQ(callback.fields.size(), 2u);
    // The callback object is local to the test, so the field must let go of it before it goes out
    // of scope.
    field->SetCallback(nullptr);

    ASSERT_NE(page->Edit("Date"), nullptr);
    Type("1231");
    PlainTextEdit* date = Field("Date");
    ASSERT_STREQ(date->GetDisplayText(), "12/31");
    // Cells from x 60: '1', '2', '/' from 68, '3' from 72, '1'.
    Click(73, 17);
    EXPECT_EQ(date->GetFocus(), std::make_pair(2, 2)) << "before the '3', the third digit";
    Click(79, 17);
    EXPECT_EQ(date->GetFocus(), std::make_pair(4, 4)) << "after the last digit";
}

TEST_F(FormPage, OnAPageWindowWithAnInsetTheSelectionLinesUpWithTheCells)
{
    HWND hwnd = page->GetPageWindow();
    // The marker makes the window count as a page window, and the low word of the value at offset
    // 4 is then taken as the horizontal inset. Both are set back to 0 at the end, since the page
    // and its window live on into TearDown.
    SetWindowLong(hwnd, GWL_USERDATA, LONG(Page::PageWindowMarker));
    SetWindowLong(hwnd, 4, MAKELONG(5, 0));
    page->SetTextText("NameText", "12");
    ASSERT_NE(page->Edit("Name"), nullptr);
    PlainTextEdit* field = Field("Name");
    const auto& cells = field->GetCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells.front().x, 5) << "the text at x 10 less the inset";
    // The range includes its last pixel, hence the minus 1. Both ends are expected in the same
    // inset coordinates as the cells; mixing the two systems would shift the selection by 5.
    EXPECT_EQ(field->GetSelectionRange(), std::make_pair(cells.front().x, cells.back().x + cells.back().width - 1));
    SetWindowLong(hwnd, GWL_USERDATA, 0);
    SetWindowLong(hwnd, 4, 0);
}

TEST_F(FormPage, ARightDoubleClickInTheSelectionSelectsTheWordUnderIt)
{
    page->SetTextText("LongText", "ab cd");
    ASSERT_NE(page->Edit("Long"), nullptr);
    PlainTextEdit* field = Field("Long");
    ASSERT_EQ(field->GetFocus(), std::make_pair(0, 5));
    // The click count is passed with the press, 1 and then 2, so the second press arrives as a
    // double click. The first one lands in the selection and leaves it; the second narrows it to
    // "ab" and its blank, 0 to 3.
    for (int press = 0; press < 2; ++press) {
        vivlet::test::PressMouse(page->GetPageWindow(), 15, H - 1 - 47, SDL_BUTTON_RIGHT, true, Uint8(press + 1));
        Tick();
        vivlet::test::PressMouse(page->GetPageWindow(), 15, H - 1 - 47, SDL_BUTTON_RIGHT, false, Uint8(press + 1));
        Tick();
    }
    EXPECT_EQ(field->GetFocus(), std::make_pair(0, 3));
}

// Names the picture a sprite shows at the current animation time, so set the clock before asking.
// A missing sprite, sequence, picture or name gives "", which makes a failed comparison readable
// instead of a crash.
std::string Frame(ActiveObject* sprite)
{
    Picture* picture = sprite && sprite->GetSequence() ? sprite->GetSequence()->GetPicture(animTimeGetTime(), 0) : nullptr;
    return picture && picture->GetName() ? picture->GetName() : "";
}

TEST_F(FormPage, ObjectsLeaveTheirNameAndRunTheirKillSequenceWhenTheyDie)
{
    ActiveObject* ball = page->Object("Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(page->GetAO("Ball"), ball);
    ball->Kill();
    EXPECT_EQ(page->GetAO("Ball"), ball) << "a killed object lives to the end of the tick";
    Tick();
    EXPECT_EQ(page->GetAO("Ball"), nullptr);
    EXPECT_EQ(Var("Status"), "killed") << "the page's tick ran the kill sequence";

    // The second object takes over the name while the first is still alive. When the first dies,
    // it must not clear an entry that by then belongs to the second.
    ActiveObject* first = page->AddObject("Twin", "ball", 0, 0, nullptr, 0, 0, 0, 0, nullptr);
    ActiveObject* second = page->AddObject("Twin", "ball", 5, 5, nullptr, 0, 0, 0, 0, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->Kill();
    Tick();
    Tick();
    EXPECT_EQ(page->GetAO("Twin"), second) << "the old object's end leaves the new one's name alone";

    page->SetTextText("Status", "");
    ball = page->Object("Ball");
    // From here the object can no longer be found by name, so the pointer fetched before is the
    // one way to watch it. Status was emptied above to show that the kill sequence has not run
    // yet.
    page->RemoveObject("Ball");
    Tick();
    EXPECT_EQ(page->GetAO("Ball"), nullptr);
    ASSERT_NE(ball->GetSequence(), nullptr);
    EXPECT_STREQ(ball->GetSequence()->GetPicture(0, 0)->GetName(), "play") << "it shows its to-die picture";
    EXPECT_EQ(Var("Status"), "") << "and lives on";
    ball->Kill();
    Tick();
    Tick();
    EXPECT_EQ(Var("Status"), "killed");

    ActiveObject* runner = page->Object("Runner");
    ASSERT_NE(runner, nullptr);
    page->RemoveObject("Runner");
    Tick();
    EXPECT_EQ(page->GetAO("Runner"), nullptr);
    EXPECT_EQ(Frame(runner), "glypha") << "a to-die animation runs its node tree";
}

TEST_F(FormPage, ATiledObjectCoversTheScreenAndItsPictureGoesWithIt)
{
    // The 1 asks for a tiled object. Its picture is made to fill the page, so its size is W by H
    // and not that of "ball".
    ASSERT_NE(page->AddObject("Sky", "ball", 0, 0, nullptr, 0, 1, 0, 0, nullptr), nullptr);
    TiledPicture* sky = page->GetTiledPicOfObject("Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetXSize(), W);
    EXPECT_EQ(sky->GetYSize(), H);
    EXPECT_EQ(page->AddObject("Cloud", "nothing", 0, 0, nullptr, 0, 1, 10, 10, nullptr), nullptr)
        << "a tiled object needs its picture";
    // Removing the object has to release the tiled picture made for it as well; two rounds give
    // the removal time to finish.
    page->RemoveObject("Sky");
    Tick();
    Tick();
    EXPECT_EQ(page->GetTiledPicOfObject("Sky"), nullptr);
}

TEST_F(FormPage, ScriptsShowAndRemoveTheElementsOfThePage)
{
    // The clock is set before the Walker is made, so its animation starts at 1000. At 1150 one
    // pass of 100 is over, and still seeing 'a' shows that the picture repeats while it waits.
    animSetTime(1000);
    ActiveObject* walker = page->Object("Walker");
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(page->Button("Go"), nullptr);
    OnButton* play = page->Button("Play");
    ASSERT_NE(play, nullptr);
    animSetTime(1150);
    Tick();
    EXPECT_EQ(Frame(walker), "glypha") << "the walker waits";

    // No field has the keyboard yet, so the key reaches Go's click key. Play is on the page
    // beforehand, as Go's disable command needs it there to have an effect that can be checked.
    Key(SDLK_g);
    EXPECT_NE(page->GetAO("Ball"), nullptr);
    EXPECT_EQ(Var("Status"), "go");
    EXPECT_EQ(play->GetState(), OnButton::Disabled);
    EXPECT_NE(page->GetOnButton("Stop"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Name")) << "the edit command gave the field the focus";
    // The clock moves on in two steps, with a Tick at each, so that the pass of 'a' under way at
    // 1150 can end and the tree can go on to 'b'.
    animSetTime(1250);
    Tick();
    animSetTime(1300);
    Tick();
    EXPECT_EQ(Frame(walker), "glyphb") << "the walker went on";

    // Stop stands at (80, 10) and was put on the page by Go's click, so this part depends on the
    // one before. The additional Tick lets the kills finish before they are checked.
    Press(80, 12, true);
    Press(80, 12, false);
    Tick();
    EXPECT_EQ(page->GetAO("Ball"), nullptr);
    EXPECT_EQ(page->SearchEdit("Name"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    EXPECT_EQ(page->GetOnButton("Go"), nullptr);
    EXPECT_EQ(play->GetState(), OnButton::DisabledAll) << "enabled again, then all disabled";
}

TEST_F(FormPage, AScrollListTabsAlongTheFieldChainPastDisabledFieldsAndStopsAfterOneRound)
{
    // The walk along the chain knows just the fields on the page, so each is made first. Date is
    // in nobody's chain and serves as the target given by pointer at the end.
    for (const char* name : {"Date", "Name", "Year"})
        ASSERT_NE(page->Edit(name), nullptr);
    CommonObjectScrollCollection list(page->GetEventManager(), 10, 10, 40, 30);
    list.SetNextField(CString("Year"));
    list.SetPrevField(CString("Name"));
    // The cast picks the overload of Edit that takes a field object instead of a name.
    auto focusList = [&] { ASSERT_NE(page->Edit(static_cast<TextEdit*>(&list)), nullptr); };
    auto shiftTab = [&] {
        bool handled = false;
        // Goes straight to the list instead of through the window, as Type has no way to send a
        // Shift along. The handler takes this call as a step backward.
        list.DispatchKeyboardMessage(WM_CHAR, '\t', -2, handled);
        Tick();
    };
    focusList();
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Year")) << "the next field by name";
    focusList();
    shiftTab();
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Name")) << "Shift+Tab: the previous field";

    Field("Year")->Disable();
    focusList();
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Name")) << "past the disabled Year to its next field";

    // Name and Year now point at each other and are both disabled, so a walk without a limit would
    // go round forever. It has to stop after one round and leave the focus on the list.
    Field("Name")->Disable();
    focusList();
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), static_cast<TextEdit*>(&list)) << "a round of disabled fields ends the walk";
    shiftTab();
    EXPECT_EQ(page->GetKeyboardEditor(), static_cast<TextEdit*>(&list)) << "Name's previous field Year is disabled too";

    list.SetNextField(CString("Nowhere"));
    // Sets the next field by pointer in addition to the name "Nowhere", which no field has. The
    // pointer is what remains when the name finds nothing.
    list.SetNextField(Field("Date"));
    Type("\t");
    EXPECT_EQ(page->GetKeyboardEditor(), page->SearchEdit("Date")) << "no field of the name: the one given by pointer";
}

} // namespace
