// The formatted editor on a shown page: keys typed through the headless display move the caret,
// type, delete, toggle case and split, the hook sees every replacement with its mergeability,
// the clipboard carries three formats, and the page reads the edited text back.
#include "EditorKeys.h"
#include "FormattedEditPage.h"

#include "RecordingDisplayer.h"

#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Window.h"
#include "win32/Input.h"

#include <algorithm>
#include <cstring>
#include <random>

using namespace vivlet::test;

namespace {

// One typing scenario for the Row test: the document is filled from text, marker 0 is set to
// start, the strokes are played, and the remaining fields are compared with what is left. The
// strings are literals, so the table owns nothing. A typed text gains an end mark and an empty
// final paragraph: "ab" is shown as "ab/|", and position 1.0 then lies in that final paragraph.
struct KeyRow {
    const char* name;
    const char* text;   // set on Field (plain) before the strokes
    FormattedText::Marker start;
    const char* strokes;
    const char* shown;  // the document after them, '/' an end mark, '|' between paragraphs
    const char* marker; // marker 0 after them
    int keys;           // keysEntered
    const char* hook;   // the replacements the hook saw
};

// A caret is a marker whose two ends are the same position, so At(0, 2) reads "0.2-0.2" in the
// marker column.
FormattedText::Marker At(int p, int i)
{
    return Range(p, i, p, i);
}

const KeyRow kKeyRows[] = {
    {"typing over a selection", "ab\ncd", Range(1, 0, 1, 1), "'x'", "ab/|xd/|", "1.1-1.1", 1, "1@1.0-1.1 "},
    {"letters merge, blanks and marks do not", "", At(0, 0), "'a' '_' ',' '9'", "a ,9/|", "0.4-0.4", 4,
     "1@0.0-0.0 2@0.1-0.1 2@0.2-0.2 1@0.3-0.3 "},
    {"backspace and delete go out as 2", "abc", At(0, 1), "Back Del", "c/|", "0.0-0.0", 2, "2@0.0-0.1 2@0.0-0.1 "},
    {"backspace over a selection with count 2 takes only it", "abcd", Range(0, 1, 0, 3), "Back*2", "ad/|",
     "0.1-0.1", 1, "2@0.1-0.3 "},
    {"backspace over a selection with count 3 takes one more", "abcd", Range(0, 1, 0, 3), "Back*3", "d/|",
     "0.0-0.0", 1, "2@0.0-0.3 "},
    {"delete over a selection with count 2 takes only it", "abcd", Range(0, 1, 0, 3), "Del*2", "ad/|", "0.1-0.1", 1,
     "2@0.1-0.3 "},
    {"delete over a selection with count 3 takes one more", "abcd", Range(0, 1, 0, 3), "Del*3", "a/|", "0.1-0.1", 1,
     "2@0.1-0.4 "},
    {"ctrl+backspace takes the word", "one two", At(0, 7), "C-Back", "one /|", "0.4-0.4", 1, "2@0.4-0.7 "},
    {"right from the end of the text stays", "ab", At(0, 2), "Right", "ab/|", "0.2-0.2", 0, ""},
    {"shift+right there reaches the final paragraph", "ab", At(0, 2), "S-Right", "ab/|", "0.2-1.0", 0, ""},
    {"ctrl+end before the final end mark", "ab\ncd", At(0, 0), "C-End", "ab/|cd/|", "1.2-1.2", 0, ""},
    {"ctrl+shift+end into the final paragraph", "ab\ncd", At(0, 1), "CS-End", "ab/|cd/|", "0.1-2.0", 0, ""},
    {"down on the last line stays", "ab\ncd", At(1, 1), "Down", "ab/|cd/|", "1.1-1.1", 0, ""},
    {"shift+down there extends into the final paragraph", "ab\ncd", At(1, 1), "S-Down", "ab/|cd/|", "1.1-2.0", 0,
     ""},
    {"ctrl+left stops at word starts and paragraph starts", "zz\none, two", At(1, 8), "C-Left", "zz/|one, two/|",
     "1.5-1.5", 0, ""},
    {"ctrl+left twice", "zz\none, two", At(1, 8), "C-Left C-Left", "zz/|one, two/|", "1.3-1.3", 0, ""},
    {"ctrl+left three times", "zz\none, two", At(1, 8), "C-Left C-Left C-Left", "zz/|one, two/|", "1.0-1.0", 0, ""},
    {"ctrl+left into the paragraph before", "zz\none, two", At(1, 8), "C-Left C-Left C-Left C-Left",
     "zz/|one, two/|", "0.0-0.0", 0, ""},
    {"ctrl+right to the next word", "one two", At(0, 0), "C-Right", "one two/|", "0.4-0.4", 0, ""},
    {"shift+left then shift+right", "abc", At(0, 2), "S-Left S-Left S-Right", "abc/|", "0.1-0.2", 0, ""},
    {"home and end of the line", "abc", At(0, 1), "End", "abc/|", "0.3-0.3", 0, ""},
    {"shift+home selects to the line start", "abc", At(0, 2), "S-Home", "abc/|", "0.0-0.2", 0, ""},
    {"up keeps the column of the last move", "ab\ncd", At(1, 0), "Right Up", "ab/|cd/|", "0.1-0.1", 0, ""},
    {"ctrl+down to the next paragraph start", "ab\ncd\nef", At(0, 1), "C-Down", "ab/|cd/|ef/|", "1.0-1.0", 0, ""},
    {"enter over the final end mark changes nothing", "ab", Range(0, 2, 1, 0), "Enter", "ab/|", "0.2-1.0", 1, ""},
    {"enter splits the paragraph", "abcd", At(0, 2), "Enter", "ab/|cd/|", "1.0-1.0", 1, "2@0.2-0.2 "},
    {"overwrite replaces the character", "abc", At(0, 1), "Ins 'x'", "axc/|", "0.2-0.2", 1, "1@0.1-0.2 "},
    {"overwrite at a paragraph end inserts", "ab\ncd", At(0, 2), "Ins 'x'", "abx/|cd/|", "0.3-0.3", 1,
     "1@0.2-0.2 "},
    {"tab without a next field types a tab", "ab", At(0, 1), "Tab", "a>b/|", "0.2-0.2", 1, "2@0.1-0.1 "},
    {"ctrl+tab types nothing", "ab", At(0, 1), "C-Tab", "ab/|", "0.1-0.1", 0, ""},
    {"ctrl with a letter drops its control code", "ab", At(0, 1), "C-g C-k C-#1", "ab/|", "0.1-0.1", 0, ""},
    {"ctrl+shift+a capitalises lower-case words", "hello world", Range(0, 0, 0, 11), "CS-a", "Hello World/|",
     "0.0-0.11", 0, "0@0.0-0.11 "},
    {"ctrl+shift+a twice raises every letter", "hello world", Range(0, 0, 0, 11), "CS-a CS-a", "HELLO WORLD/|",
     "0.0-0.11", 0, "0@0.0-0.11 0@0.0-0.11 "},
    {"ctrl+shift+a three times lowers again", "hello world", Range(0, 0, 0, 11), "CS-a CS-a CS-a",
     "hello world/|", "0.0-0.11", 0, "0@0.0-0.11 0@0.0-0.11 0@0.0-0.11 "},
    {"ctrl+shift+a at a caret changes its word", "hello world", At(0, 8), "CS-a", "hello World/|", "0.6-0.11", 0,
     "0@0.6-0.11 "},
    {"bold over a selection into the final paragraph adds no line", "ab", Range(0, 0, 1, 0), "C-b", "ab/|",
     "0.0-0.2", 0, "0@0.0-0.2 "},
    {"ctrl+shift+a over a selection into the final paragraph adds no line", "ab", Range(0, 0, 1, 0), "CS-a",
     "Ab/|", "0.0-0.2", 0, "0@0.0-0.2 "},
    {"split at the text start changes nothing", "ab\ncd", At(0, 0), "C-j", "ab/|cd/|", "0.0-0.0", 0, ""},
    {"split at the text end changes nothing", "ab\ncd", At(1, 2), "C-j", "ab/|cd/|", "1.2-1.2", 0, ""},
    {"split inside a paragraph", "abcd\nef", At(0, 2), "C-j", "ab/|", "0.2-0.2", 1, "9@0.2-1.2 "},
    {"split at a paragraph end hands over from the next paragraph", "ab\ncd", At(0, 2), "C-j", "ab/|",
     "0.2-0.2", 1, "9@0.2-1.2 "},
    {"split at a paragraph start keeps the end mark before", "ab\ncd", At(1, 0), "C-j", "ab/|", "0.2-0.2", 1,
     "9@0.2-1.2 "},
    {"page up is left to the page", "ab", At(0, 1), "PgUp F5", "ab/|", "0.1-0.1", 0, ""},
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a row in a failure, in
// place of the bytes of the struct. It has to stay in the namespace of KeyRow to be found.
void PrintTo(const KeyRow& row, std::ostream* out)
{
    *out << row.name;
}

// TEST_P needs a fixture that also carries a parameter. The mix-in supplies GetParam and leaves
// the plain page fixture usable for the TEST_F tests below.
class FormattedEditKeys : public FormattedEditPage, public testing::WithParamInterface<KeyRow> { };

} // namespace

// Runs one row of the table. The hook's log is compared whole, so neither opening the field nor
// placing the marker may add to it: a row with an empty hook column passes only when the strokes
// and the preparation both replaced nothing.
TEST_P(FormattedEditKeys, Row)
{
    const KeyRow& row = GetParam();
    FormattedTextEdit* editor = Open("Field", row.text);
    ASSERT_NE(editor, nullptr);
    RecordingHook& hook = hooks["Field"];
    Doc(editor)->SetMarker(row.start, 0);
    Do(row.strokes);
    EXPECT_EQ(Shown(*Doc(editor)), row.shown);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), row.marker);
    EXPECT_EQ(editor->GetKeysEntered(), row.keys);
    EXPECT_EQ(hook.log, row.hook);
    // Marker 0 is moved and not joined by another: a stroke that left a second marker behind would
    // pass the comparisons above.
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
}

// GoogleTest takes the returned name as part of the test's name and demands letters, digits and
// underscores, without duplicates. Two rows therefore need names that still differ after RowName
// has converted them.
INSTANTIATE_TEST_SUITE_P(Table, FormattedEditKeys, testing::ValuesIn(kKeyRows),
                         [](const testing::TestParamInfo<KeyRow>& info) { return RowName(info.param.name); });

namespace {

// Reads a clipboard format as text. The two bracketed results keep a missing format apart from a
// clipboard that could not be opened, so a failed comparison tells which it was. The size check
// makes this fit only for blocks without zero bytes inside: "b" must come in a block of exactly 2
// bytes.
std::string ClipboardText(UINT format)
{
    std::string text = "(none)";
    if (!OpenClipboard(nullptr))
        return "(closed)";
    if (HANDLE block = GetClipboardData(format)) {
        const auto* p = static_cast<const char*>(GlobalLock(block));
        // The search for the NUL is bounded by the block's size, so a block without a terminator
        // is not read past its end; the size check then reports it.
        text = std::string(p, strnlen(p, GlobalSize(block)));
        EXPECT_EQ(GlobalSize(block), text.size() + 1) << "a block of the text's length + 1";
        GlobalUnlock(block);
    }
    // The handle belongs to the clipboard and is not freed here. It need not stay valid after
    // closing, so the text has been copied out before.
    CloseClipboard();
    return text;
}

// A block of the bytes and a NUL.
void PutOnClipboard(UINT format, const std::string& text)
{
    // The clipboard is not emptied first, so blocks of other formats stay beside the new one. A
    // test that wants a single format on offer calls ClearClipboard before this. A failed
    // assertion leaves this helper alone, not the test that called it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    const size_t size = text.size() + 1;
    // SetClipboardData requires memory allocated as moveable, which is why the block has to be
    // locked to be filled.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    // Copies by length and not up to a NUL, so zero bytes inside the text arrive too: the 5 bytes
    // of "ab\0cd" make a block of 6.
    std::memcpy(GlobalLock(block), text.c_str(), size);
    GlobalUnlock(block);
    // On success the system owns the block from here on, so it must not be freed or written to any
    // more.
    SetClipboardData(format, block);
    CloseClipboard();
}

} // namespace

TEST_F(FormattedEditPage, TypingIntoAFieldSetByThePageIsWhatThePageReadsBack)
{
    page->SetEditText("Field", "ab\ncd");
    auto* editor = static_cast<FormattedTextEdit*>(page->SearchEdit("Field"));
    ASSERT_NE(editor, nullptr);
    // The test calls neither Open nor Edit, so the field must already have the keyboard for the
    // strokes below to reach it.
    EXPECT_EQ(page->GetKeyboardEditor(), editor);
    EXPECT_EQ(Shown(*Doc(editor)), "ab/|cd/|") << "the editor's empty final paragraph";
    // Selects the 'c' of the second paragraph. Typing replaces it, and the result is read by two
    // routes, by the text's name "Story" and by the field's name "Field", which must agree.
    Doc(editor)->SetMarker(Range(1, 0, 1, 1), 0);
    Do("'x'");
    EXPECT_EQ(page->GetText("Story"), "ab\nxd") << "without the end mark the editor added";
    EXPECT_EQ(page->GetEditText("Field"), "ab\nxd");
}

TEST_F(FormattedEditPage, AnRtfFieldAnswersRtfAfterTyping)
{
    FormattedTextEdit* memo = Open("Memo", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 one\\par}");
    ASSERT_NE(memo, nullptr);
    Doc(memo)->SetMarker(Range(0, 3, 0, 3), 0);
    // Typing turns "one" into "ones" with the caret at 0.4; the shifted step back selects 0.3-0.4,
    // so bold reaches the new letter alone. The checks below look at both sides of that border:
    // weight 700 at index 3, still 400 at index 2.
    Do("'s' S-Left C-b");
    const std::string rtf = static_cast<const char*>(page->GetText("Note"));
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    // The answer is parsed into a separate document, because the exact RTF wording is not what
    // matters, only that text and formats survive the way out and back.
    FormattedText back(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    EXPECT_EQ(Shown(back).substr(0, 4), "ones");
    EXPECT_EQ(back.GetFont(FormattedText::Position(0, 3)).logFont.lfWeight, 700) << "the bold s";
    EXPECT_EQ(back.GetFont(FormattedText::Position(0, 2)).logFont.lfWeight, 400);
}

// The return value and the handled flag are two separate answers. An active field returns 1 even
// for Page Up, for which it leaves handled false; F5 gives 1 and true; an inactive field gives 0
// and false.
TEST_F(FormattedEditPage, KeyAnswersFollowTheFieldsActivity)
{
    FormattedTextEdit* editor = Open("Field", "ab");
    ASSERT_NE(editor, nullptr);
    bool handled = false;
    EXPECT_EQ(editor->DispatchKeyboardMessage(WM_KEYDOWN, VK_PRIOR, 1, handled), 1);
    EXPECT_FALSE(handled) << "page keys go to the page";
    // Reset before the next calls because a message the editor passes on leaves the flag as it
    // was, and an old true would be taken for an answer.
    handled = false;
    EXPECT_EQ(editor->DispatchKeyboardMessage(WM_KEYDOWN, 0x74 /* F5 */, 1, handled), 1);
    EXPECT_TRUE(handled) << "a key the table does not list is still taken";
    editor->SetInactive();
    handled = false;
    EXPECT_EQ(editor->DispatchKeyboardMessage(WM_KEYDOWN, VK_LEFT, 1, handled), 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(editor->DispatchMouseWheelMessage(0, 0, handled), 0);
    editor->SetActive();
    EXPECT_TRUE(editor->SelectAll(false)) << "selects everything whatever the argument";
    // Selecting everything runs past the end mark into the empty final paragraph, hence 1.0 and
    // not 0.2.
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.0-1.0");
}

TEST_F(FormattedEditPage, EscapeReleasesTheFocusUnlessShiftIsHeld)
{
    FormattedTextEdit* editor = Open("Field", "ab");
    Do("S-Esc");
    EXPECT_EQ(page->GetKeyboardEditor(), editor);
    Do("Esc");
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    // The editor outlives the loss of the focus: Escape makes its picture inactive and takes the
    // keyboard away, but the field stays usable through the same pointer.
    EXPECT_FALSE(editor->GetPic()->IsActive());
}

TEST_F(FormattedEditPage, TabFollowsTheChainPastDisabledFieldsAndTypesATabAtItsEnd)
{
    FormattedTextEdit* aside = Open("Aside", "zz");
    FormattedTextEdit* memo = Open("Memo", "memo");
    // Opened last, so that the keyboard is with this field when the first Tab is sent. The chain
    // set up below is Field to Memo, Memo to Aside, and Aside back to Memo.
    FormattedTextEdit* field = Open("Field", "ab");
    field->SetNextField("Memo");
    memo->SetNextField("Aside");
    aside->SetNextField("Memo");

    memo->Disable();
    Do("Tab");
    EXPECT_EQ(page->GetKeyboardEditor(), aside) << "the disabled field is passed over";
    EXPECT_EQ(MarkerText(Doc(aside)->GetMarker(0)), "0.0-1.0") << "the next field selects all";

    // The first Tab moved the keyboard to Aside, so it is brought back. With Memo and Aside both
    // disabled, the search runs Memo, Aside, Memo in a ring that does not contain Field; it has to
    // notice the repetition itself, as waiting to come back to its start would not end it.
    page->Edit("Field");
    aside->Disable();
    Doc(field)->SetMarker(At(0, 1), 0);
    Do("Tab");
    EXPECT_EQ(page->GetKeyboardEditor(), field) << "Memo and Aside lead round each other";
    EXPECT_EQ(Shown(*Doc(field)), "a>b/|");

    // Memo is still disabled, so the search passes it and arrives at the field it set out from.
    // That counts as no next field, and a second tab is typed.
    memo->SetNextField("Field");
    Do("Tab");
    EXPECT_EQ(page->GetKeyboardEditor(), field) << "the chain leads back here";
    EXPECT_EQ(Shown(*Doc(field)), "a>>b/|");

    field->SetPrevField("Nowhere");
    Do("S-Tab");
    EXPECT_EQ(page->GetKeyboardEditor(), field) << "a name without a field keeps the focus";
    // The two tabs typed count as keys, Shift+Tab towards a missing field does not: it types
    // nothing.
    EXPECT_EQ(field->GetKeysEntered(), 2);
}

TEST_F(FormattedEditPage, ALeftStepOverABulletsHiddenPrefixReachesTheParagraphBefore)
{
    FormattedTextEdit* editor = Open("Field", "zz\nyy");
    FormattedText::Marker adjust;
    Doc(editor)->SetNumbering(1, 1, adjust, true, true);
    // Numbering puts hidden characters in front of the paragraph's own text. The assertion makes
    // sure they are there, since otherwise the step below would start in the middle of "yy".
    ASSERT_TRUE(Doc(editor)->GetPar(1)->GetChar(0)->HasNoVisibleSelection());
    const int prefix = 2;
    Doc(editor)->SetMarker(At(1, prefix), 0);
    // From 1.2, before the first 'y', a single step has to jump both prefix characters and the
    // paragraph border to land at 0.2, behind "zz"; stopping at 1.1 would put the caret inside the
    // bullet.
    Do("Left");
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.2-0.2");
}

// No move leaves the caret, or a selection's start, on a bullet's hidden prefix, where the next
// key would act on the bullet: every pair of moves from a paragraph's start, middle and end. A
// selection made upward from the first line, then narrowed by a word to the left, starts at the
// first letter, which Delete takes.
TEST_F(FormattedEditPage, NoMoveLeavesTheCaretOnABulletsHiddenPrefix)
{
    FormattedTextEdit* editor = Open("Field", "ab cd\nef gh");
    FormattedText* t = Doc(editor);
    FormattedText::Marker adjust;
    t->SetNumbering(0, 1, adjust, true, true);
    t->SetNumbering(1, 1, adjust, true, true);
    const int prefix = 2;
    // Together with the next line this pins the prefix to exactly two characters, index 1 hidden
    // and index 2 visible. The start positions below are counted from it, so with another length
    // they would no longer be the places meant.
    ASSERT_TRUE(t->GetPar(1)->GetChar(prefix - 1)->HasNoVisibleSelection());
    ASSERT_FALSE(t->GetPar(1)->GetChar(prefix)->HasNoVisibleSelection());
    const char* const moves[] = {"Left", "Right", "Up", "Down", "Home", "End", "C-Left", "C-Right", "C-Home",
        "C-End", "C-Up", "C-Down", "S-Left", "S-Right", "S-Home", "S-End", "CS-Left", "CS-Right", "CS-Home",
        "CS-End", "S-Up", "S-Down", "CS-Up", "CS-Down"};
    // Behind the bullet and in the middle of the first paragraph, then the start and the end of
    // the second: 1.7 is behind the last letter of "ef gh". With 24 moves this gives 4 * 24 * 24 =
    // 2304 pairs, each from a freshly set caret.
    const FormattedText::Position starts[] = {{0, prefix}, {0, prefix + 3}, {1, prefix}, {1, prefix + 5}};
    for (const FormattedText::Position& start : starts)
        for (const char* first : moves)
            for (const char* second : moves) {
                t->SetMarker(FormattedText::Marker(start, start, false), 0);
                Do(std::string(first) + " " + second);
                const FormattedText::Marker m = t->GetMarker(0);
                // There may be no character at the marker's start, as in the empty final
                // paragraph; such a place cannot be a prefix, so null passes. For a selection it
                // is the start that is looked at, since that is where the next key would act.
                const FormattedText::Zeichen* c = t->GetPar(m.start.paragraph)->GetChar(m.start.index);
                ASSERT_FALSE(c && c->HasNoVisibleSelection())
                    << first << " " << second << " from " << start.paragraph << "." << start.index << ": "
                    << MarkerText(m);
            }
    t->SetMarker(At(0, prefix + 1), 0);
    Do("S-Up C-Left Del");
    EXPECT_EQ(Shown(*t), "*>b cd/|*>ef gh/|");
}

TEST_F(FormattedEditPage, TheHookTakesUndoRedoFormattingAndTheSplitText)
{
    FormattedTextEdit* editor = Open("Field", "ab\ncd");
    RecordingHook& hook = hooks["Field"];
    // Undo and redo are handed to the hook, which counts them here; the log below shows that they
    // replace nothing by themselves.
    Do("C-z C-y C-z");
    EXPECT_EQ(hook.undos, 2);
    EXPECT_EQ(hook.redos, 1);
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    // The selection survives each of the three changes, so they all report the same range and the
    // formats add up on the same two letters.
    Do("C-b C-i C-u");
    EXPECT_EQ(hook.log, "0@0.0-0.2 0@0.0-0.2 0@0.0-0.2 ");
    FormattedText::Font font = Doc(editor)->GetFont(FormattedText::Position(0, 1));
    EXPECT_EQ(font.logFont.lfWeight, 700);
    EXPECT_TRUE(font.logFont.lfItalic);
    EXPECT_TRUE(font.logFont.lfUnderline);
    Do("C-b");
    EXPECT_EQ(Doc(editor)->GetFont(FormattedText::Position(0, 1)).logFont.lfWeight, 400) << "bold toggles off";
    hook.log.clear();
    editor->SetLanguage(1031);
    editor->SetLanguage(1031);
    EXPECT_EQ(hook.log, "2@0.0-0.2 ") << "the same language again does nothing";

    // Without a selection the format is kept for what is typed next. The 'x' goes in at 0.1 and is
    // bold, while the 'b' it pushes to 0.2 keeps its weight of 400; nothing already in the text is
    // reformatted.
    Doc(editor)->SetMarker(At(0, 1), 0);
    Do("C-b 'x'");
    EXPECT_EQ(Doc(editor)->GetFont(FormattedText::Position(0, 1)).logFont.lfWeight, 700)
        << "at a caret only the caret format changes";
    EXPECT_EQ(Doc(editor)->GetFont(FormattedText::Position(0, 2)).logFont.lfWeight, 400);

    hook.log.clear();
    // The document is now "axb" and "cd" with the caret behind the 'x'. The rest of the caret's
    // paragraph and the paragraph after it go to the hook, and "ax" stays.
    Do("C-j");
    EXPECT_NE(hook.split.find("b"), std::string::npos) << hook.split;
    EXPECT_NE(hook.split.find("cd"), std::string::npos) << hook.split;
    EXPECT_EQ(Shown(*Doc(editor)), "ax/|");
    hook.canSplit = false;
    // A refusal by the hook makes Split answer false. At the start of the text, below, it answers
    // true although nothing is cut off, and the hook has still been asked once more.
    EXPECT_FALSE(editor->Split());
    hook.canSplit = true;
    const int asked = hook.splitAsked;
    Doc(editor)->SetMarker(At(0, 0), 0);
    EXPECT_TRUE(editor->Split()) << "nothing before the caret: done, without a change";
    EXPECT_EQ(hook.splitAsked, asked + 1);
    EXPECT_EQ(Shown(*Doc(editor)), "ax/|");
}

TEST_F(FormattedEditPage, AFieldWhoseTextNamesNoFormattedTextIsNotMade)
{
    // A failed Edit must not leave a half-made field behind, which is why the page is searched for
    // it afterwards.
    EXPECT_EQ(page->Edit("Broken"), nullptr);
    EXPECT_EQ(page->SearchEdit("Broken"), nullptr);
    EXPECT_EQ(page->FindFormattedText("Missing"), nullptr);
}

TEST_F(FormattedEditPage, ASplitWhoseHookThrowsLeavesMarkerNoticesOn)
{
    // Throws a plain int out of the middle of the split, so that the test can tell that the
    // exception passes through the editor unchanged.
    struct ThrowingHook : RecordingHook {
        void Split(KwString) override { throw 7; }
    } hook;
    FormattedTextEdit* editor = Open("Field", "abcd");
    Doc(editor)->SetReplaceTextExit(&hook);
    Doc(editor)->SetMarker(At(0, 2), 0);
    EXPECT_THROW(editor->Split(), int);
    // Added only after the throw, so what it records comes from the marker move below and not from
    // the split. If the split had left the notices switched off, that move would go unrecorded.
    RecordingDisplayer seen;
    Doc(editor)->AddDisplayer(&seen);
    Doc(editor)->SetMarker(At(0, 1), 0);
    // The displayer is a local object, so the document must let go of it before the test ends.
    Doc(editor)->RemoveDisplayer(&seen);
    EXPECT_TRUE(std::any_of(seen.notices.begin(), seen.notices.end(),
                            [](const std::string& n) { return n.rfind("Marker", 0) == 0; }))
        << "the marker move is told";
}

TEST_F(FormattedEditPage, ReadOnlyDocumentsRefuseChangesButCountStrokes)
{
    FormattedTextEdit* editor = Open("Field", "abc");
    Doc(editor)->SetReadOnly(true);
    Doc(editor)->SetMarker(At(0, 2), 0);
    // Three strokes count although each is refused: the 'x', the Backspace and the 'y'. Insert
    // only switches the mode. Backspace gets as far as selecting 0.1-0.2, the 'b', and the copy
    // and the cut below work on that selection.
    Do("'x' Back Ins 'y'");
    EXPECT_EQ(Shown(*Doc(editor)), "abc/|");
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.1-0.2") << "backspace still marks what it would remove";
    EXPECT_EQ(editor->GetKeysEntered(), 3);
    EXPECT_TRUE(editor->Copy());
    EXPECT_FALSE(editor->Cut()) << "the clipboard is filled, the removal refused";
    EXPECT_EQ(ClipboardText(CF_TEXT), "b");
    EXPECT_FALSE(editor->Paste());
    // The two ways of pasting answer differently while neither changes the text: from the
    // clipboard it is false, with a given text it is true. A caller cannot read from true alone
    // that something was inserted.
    EXPECT_TRUE(editor->Paste("pasted")) << "pasting a given text into a read-only document does nothing";
    EXPECT_EQ(Shown(*Doc(editor)), "abc/|");
    Doc(editor)->SetMarker(Range(0, 0, 0, 3), 0);
    EXPECT_FALSE(editor->ToggleCase()) << "the letters keep their case";
    EXPECT_EQ(Shown(*Doc(editor)), "abc/|");
}

TEST_F(FormattedEditPage, TheClipboardCarriesThreeFormatsRegisteredAtLoad)
{
    // Registered when the library loaded, in the runtime folder of the process's first home (each
    // test then gets a home of its own, whose table numbers names afresh).
    EXPECT_NE(FormattedTextEdit::PrivateFormat(), 0u);
    EXPECT_NE(FormattedTextEdit::RtfFormat(), 0u);
    EXPECT_NE(FormattedTextEdit::PrivateFormat(), FormattedTextEdit::RtfFormat());

    FormattedTextEdit* memo = Open("Memo", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 one {\\b two}\\par}");
    RecordingHook& hook = hooks["Memo"];
    Doc(memo)->SetMarker(At(0, 1), 0);
    EXPECT_FALSE(memo->Copy()) << "nothing selected";
    EXPECT_FALSE(memo->Cut());
    // Runs from the 'e' to the end, so the piece has a plain and a bold part and the formats have
    // something to lose on the way through the clipboard.
    Doc(memo)->SetMarker(Range(0, 2, 0, 7), 0);
    Do("C-c");
    const std::string rtf = ClipboardText(FormattedTextEdit::PrivateFormat());
    EXPECT_EQ(ClipboardText(FormattedTextEdit::RtfFormat()), rtf);
    EXPECT_EQ(ClipboardText(CF_TEXT), "e two");
    FormattedText copied(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    EXPECT_EQ(Shown(copied).substr(0, 5), "e two");

    Do("C-x");
    EXPECT_EQ(Shown(*Doc(memo)), "on/|");
    EXPECT_EQ(memo->GetKeysEntered(), 1);
    // The cut left "on", so End stands at 0.2 and the paste puts "e two" back there. Index 5 is
    // then the 'w' of the bold word. The log shows the cut of 0.2-0.7 and the insertion at 0.2;
    // the copy before them was neither logged nor counted as a key.
    Do("End C-v");
    EXPECT_EQ(Shown(*Doc(memo)), "one two/|");
    EXPECT_EQ(Doc(memo)->GetFont(FormattedText::Position(0, 5)).logFont.lfWeight, 700) << "the private format";
    EXPECT_EQ(hook.log, "2@0.2-0.7 2@0.2-0.2 ");
    EXPECT_EQ(memo->GetKeysEntered(), 2);

    // A field without the RTF flag takes the plain text only.
    FormattedTextEdit* field = Open("Field", "xy");
    Doc(field)->SetMarker(At(0, 1), 0);
    // "e two" lands between 'x' and 'y', which puts the once bold 't' at index 3. Its weight of
    // 400 shows that the formats offered beside the plain text were not used.
    Do("C-v");
    EXPECT_EQ(Shown(*Doc(field)), "xe twoy/|");
    EXPECT_EQ(Doc(field)->GetFont(FormattedText::Position(0, 3)).logFont.lfWeight, 400);

    // Standard RTF alone.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Removes what the cut left in all three formats. Otherwise the paste below could take the
    // private format, and the plain field would still find text.
    EmptyClipboard();
    CloseClipboard();
    PutOnClipboard(FormattedTextEdit::RtfFormat(), "{\\rtf1 {\\i it}}");
    Doc(memo)->SetMarker(At(0, 0), 0);
    EXPECT_TRUE(memo->Paste());
    EXPECT_EQ(Shown(*Doc(memo)).substr(0, 5), "itone");
    EXPECT_TRUE(Doc(memo)->GetFont(FormattedText::Position(0, 0)).logFont.lfItalic);
    EXPECT_FALSE(field->Paste()) << "none of the field's formats";

    // A host that refuses formatted pastes gets the plain text to filter.
    hook.pasteFormatted = false;
    Doc(memo)->SetMarker(At(0, 0), 0);
    const int filtered = hook.filtered;
    // The clipboard still holds nothing but the RTF block, so the plain text given to the hook has
    // to be drawn from it. A second "it" in front of the first makes "ititone".
    EXPECT_TRUE(memo->Paste());
    EXPECT_EQ(hook.filtered, filtered + 1);
    EXPECT_EQ(Shown(*Doc(memo)).substr(0, 7), "ititone");
}

namespace {

// EmptyClipboard works only while the clipboard is open, hence the pair around it. It drops the
// blocks of every format, which keeps one test's copy from being pasted by the next.
void ClearClipboard()
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

} // namespace

// An empty line with a bullet, all selected, holds the bullet's prefix alone: a copy or a cut of
// it takes nothing, as of a caret, and leaves the clipboard and the bullet as they were.
TEST_F(FormattedEditPage, ASelectionOfABulletAloneCopiesAndCutsNothing)
{
    ClearClipboard();
    FormattedTextEdit* memo = Open("Memo", "{\\rtf1 one two\\par three}");
    ASSERT_NE(memo, nullptr);
    FormattedText* t = Doc(memo);
    // Puts the whole text on the clipboard and then empties the document. The clipboard content
    // serves as the witness at the end: if the copy or the cut of the bare bullet had touched it,
    // the last paste could not bring back "one two" and "three".
    Do("C-a C-c Back");
    FormatParagraphs(*memo, 5);
    Do("C-a");
    ASSERT_EQ(VisibleText(*t), "");
    // Without this the test would prove little, as a caret copies nothing anyway. Here something
    // is selected, yet none of it is visible text.
    ASSERT_FALSE(t->GetMarker(0).IsCursor()) << "the bullet's prefix is selected";
    const std::string formats = ParagraphFormats(*t);
    EXPECT_FALSE(memo->Copy());
    EXPECT_FALSE(memo->Cut());
    EXPECT_EQ(ParagraphFormats(*t), formats);
    Do("C-c C-x C-v");
    EXPECT_EQ(VisibleText(*t), "one two\nthree");
    ClearClipboard();
}

TEST_F(FormattedEditPage, APastedRtfBlockArrivesWholePastZeroBytesInItsData)
{
    using namespace std::string_literals;
    // Zero bytes are data after "\binN"; in plain text the first one ends the text.
    const std::string rtf = "{\\rtf1 ab{\\*\\pict\\bin3 x\0y}cd\\par ef}"s;
    for (UINT format : {FormattedTextEdit::PrivateFormat(), FormattedTextEdit::RtfFormat()}) {
        ClearClipboard();
        // The block is as long as the string, with the zero byte inside. "\bin3" claims the three
        // bytes 'x', zero and 'y', and the text goes on with "cd". A reader that stopped at the
        // zero would end up with "ab" alone.
        PutOnClipboard(format, rtf);
        FormattedTextEdit* memo = Open("Memo", "");
        Doc(memo)->SetMarker(At(0, 0), 0);
        EXPECT_TRUE(memo->Paste());
        EXPECT_EQ(Shown(*Doc(memo)), "abcd/|ef/|") << format;
    }
    ClearClipboard();
    PutOnClipboard(CF_TEXT, "ab\0cd"s);
    FormattedTextEdit* field = Open("Field", "");
    Doc(field)->SetMarker(At(0, 0), 0);
    EXPECT_TRUE(field->Paste());
    EXPECT_EQ(Shown(*Doc(field)), "ab/|");
    ClearClipboard();
}

TEST_F(FormattedEditPage, PastingAndTypingKeepTheFinalParagraphEmptyAndTheCaretOutOfIt)
{
    struct Case {
        const char* start;
        const char* clipboard; // CF_TEXT before the strokes, or null
        const char* strokes;
        const char* shown;
        const char* text; // what the page reads back
    } cases[] = {
        { "ab", nullptr, "C-a C-c C-v 'z'", "abz/|", "abz" },
        { "ab", "x\n", "C-a C-v 'y' 'z'", "x/|yz/|", "x\nyz" },
        { "ab", "x\n", "C-End S-Right C-v 'y' 'z'", "abx/|yz/|", "abx\nyz" },
        { "", nullptr, "'abc' Enter 'def'", "abc/|def/|", "abc\ndef" },
        { "", nullptr, "'abc' Left Right 'd'", "abcd/|", "abcd" },
        { "", nullptr, "'abc' Home End 'd'", "abcd/|", "abcd" },
        { "", nullptr, "'abc' C-Home C-End 'd'", "abcd/|", "abcd" },
        { "", nullptr, "'ab' C-a C-x 'c' C-v", "cab/|", "cab" },
    };
    // In the second case "x\n" replaces everything. The caret must come to rest in a new, empty
    // paragraph before the final one, so that 'y' and 'z' give "x/|yz/|"; typed into the final
    // paragraph itself they would leave the document without its empty end. The page reads
    // "x\nyz", without the added end mark.
    for (const auto& c : cases) {
        ClearClipboard();
        if (c.clipboard)
            PutOnClipboard(CF_TEXT, c.clipboard);
        FormattedTextEdit* editor = Open("Field", c.start);
        ASSERT_NE(editor, nullptr);
        if (!*c.start) {
            EXPECT_EQ(Shown(*Doc(editor)), "/|") << "an empty field ends with its final paragraph too";
        }
        Doc(editor)->SetMarker(At(0, 0), 0);
        Do(c.strokes);
        EXPECT_EQ(Shown(*Doc(editor)), c.shown) << c.start << ": " << c.strokes;
        EXPECT_EQ(std::string(static_cast<const char*>(editor->GetText())), c.text) << c.start << ": " << c.strokes;
        // FinalParagraphBroken answers with an empty string when the end of the document is in
        // order, and its text otherwise becomes part of the failure.
        EXPECT_EQ(FinalParagraphBroken(*Doc(editor)), "") << c.start << ": " << c.strokes;
    }
    ClearClipboard();
}

TEST_F(FormattedEditPage, AHostUndoesWhatTheHookSawAlsoWhenTheSelectionReachedTheFinalParagraph)
{
    struct Case {
        const char* clipboard; // CF_TEXT before the strokes, or null
        const char* strokes;
        const char* edited;
    } cases[] = {
        { nullptr, "C-a Enter", "/|/|" },
        { nullptr, "C-a 'x'", "x/|" },
        { nullptr, "S-Down Enter", "/|/|" },
        { "x\n", "C-a C-v", "x/|/|" },
        { "x\n", "C-End S-Right C-v", "abx/|/|" },
        { nullptr, "C-a C-x", "/|" },
    };
    for (const auto& c : cases) {
        ClearClipboard();
        if (c.clipboard)
            PutOnClipboard(CF_TEXT, c.clipboard);
        FormattedTextEdit* editor = Open("Field", "ab");
        ASSERT_NE(editor, nullptr);
        // A new host is bound to the document in each round. It lives only until the end of the
        // round, so the fixture's hook is put back in its place before that.
        UndoingHost host(*Doc(editor));
        Doc(editor)->SetReplaceTextExit(&host);
        Doc(editor)->SetMarker(At(0, 0), 0);
        Do(c.strokes);
        EXPECT_EQ(Shown(*Doc(editor)), c.edited) << c.strokes;
        // A single undo must be enough. In "C-a Enter" the selection covers "ab", its end mark and
        // the final paragraph, and the edit leaves "/|/|"; if the hook had been told of a range
        // other than the one really changed, the text taken back would gain or lose an end mark.
        Do("C-z");
        EXPECT_EQ(Shown(*Doc(editor)), "ab/|") << c.strokes << " undone";
        EXPECT_EQ(FinalParagraphBroken(*Doc(editor)), "") << c.strokes << " undone";
        Doc(editor)->SetReplaceTextExit(&hooks["Field"]);
    }
    ClearClipboard();
}

// A host whose hook kills the field from inside a change: the key's work ends there, and the
// text keeps what the hook did.
TEST_F(FormattedEditPage, AHookThatKillsTheFieldInsideAChangeEndsTheKeysWork)
{
    struct Killing : RecordingHook {
        Page* page = nullptr;
        void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                         FormattedText& oldText, Mergeability merge) override
        {
            // The replacement is carried out first and the field is killed afterwards. The
            // expected texts therefore show the edit done: typing 'x' over "two" gives "one x",
            // and bold leaves the letters as they are.
            RecordingHook::ReplaceText(text, newText, marker, oldText, merge);
            page->KillEdit("Field");
        }
    };
    const struct {
        const char* strokes;
        const char* shown;
    } cases[] = {
        {"'x'", "one x/|"}, {"Enter", "one /|/|"}, {"Back", "one /|"}, {"Del", "one /|"}, {"C-x", "one /|"},
        {"C-v", "one pasted/|"}, {"C-b", "one two/|"},
    };
    for (const auto& c : cases) {
        // Filled again in each round, because the cut puts "two" on the clipboard just before the
        // row that pastes.
        PutOnClipboard(CF_TEXT, "pasted");
        FormattedTextEdit* editor = Open("Field", "one two");
        ASSERT_NE(editor, nullptr);
        // Taken before the strokes, since the editor is gone after them. The text belongs to the
        // page and outlives the field, so the checks go through this pointer and no longer through
        // the editor.
        FormattedText* text = Doc(editor);
        Killing hook;
        hook.page = page;
        text->SetReplaceTextExit(&hook);
        text->SetMarker(Range(0, 4, 0, 7), 0);
        Do(c.strokes);
        EXPECT_EQ(Shown(*text), c.shown) << c.strokes;
        EXPECT_NE(hook.log, "") << c.strokes;
        EXPECT_EQ(page->GetKeyboardEditor(), nullptr) << c.strokes;
        text->SetReplaceTextExit(&hooks["Field"]);
    }
    ClearClipboard();
}

// A paragraph format reaches every paragraph the selection touches, the first and last partly
// selected ones too, and the caret's paragraph without a selection; a selection that ends at a
// paragraph's start takes nothing of it. The selected text stays selected, and one undo step
// gives every paragraph its format back.
TEST_F(FormattedEditPage, AParagraphFormatReachesEveryParagraphTheSelectionTouches)
{
    const struct {
        const char* name;
        FormattedText::Marker selection;
        int format; // 0-3 an alignment, 4 no bullets, 5 bullets
        const char* formats; // alignment and numbering of each paragraph but the final one
        const char* selected;
    } rows[] = {
        {"caret", At(1, 1), 2, "a0n0 a2n0 a0n0", ""},
        {"from the middle of one into the next", Range(0, 1, 1, 1), 1, "a1n0 a1n0 a0n0", "ne\nt"},
        {"inside one paragraph", Range(2, 1, 2, 3), 3, "a0n0 a0n0 a3n0", "hr"},
        {"up to a paragraph's start", Range(1, 0, 2, 0), 2, "a0n0 a2n0 a0n0", "two\n"},
        {"the last paragraph from its middle to the end", Range(1, 2, 3, 0), 2, "a0n0 a2n0 a2n0", "o\nthree"},
        {"everything", Range(0, 0, 3, 0), 1, "a1n0 a1n0 a1n0", "one\ntwo\nthree"},
        {"bullets from a middle to a middle", Range(0, 2, 2, 1), 5, "a0n1 a0n1 a0n1", "e\ntwo\nt"},
        {"bullets at a caret in the last paragraph", At(2, 5), 5, "a0n0 a0n0 a0n1", ""},
    };
    // Writes alignment and numbering of each paragraph, so "a0n1" is alignment 0 with a bullet.
    // The loop stops one short of the end, which leaves out the final paragraph.
    const auto shown = [](FormattedText& t) {
        std::string out;
        for (int p = 0; p + 1 < t.GetNumOfPars(); ++p)
            out += (p ? " a" : "a") + std::to_string(t.GetPar(p)->GetAlignment()) + "n" +
                   std::to_string(t.GetPar(p)->GetNumbering());
        return out;
    };
    for (const auto& row : rows) {
        FormattedTextEdit* editor = Open("Memo", "{\\rtf1 one\\par two\\par three\\par}");
        ASSERT_NE(editor, nullptr);
        FormattedText* t = Doc(editor);
        UndoingHost host(*t);
        t->SetReplaceTextExit(&host);
        t->SetMarker(row.selection, 0);
        const std::string before = ParagraphFormats(*t);
        FormatParagraphs(*editor, row.format);
        EXPECT_EQ(shown(*t), row.formats) << row.name;
        // Compares the selected text and not the positions: a new bullet puts hidden characters in
        // front of a paragraph and shifts the indexes behind it, while the selection must still
        // cover the same letters.
        EXPECT_EQ(std::string(t->ExtractPlainTextOfRange(t->GetMarker(0))), row.selected) << row.name;
        EXPECT_EQ(VisibleText(*t), "one\ntwo\nthree") << row.name;
        EXPECT_EQ(FinalParagraphBroken(*t), "") << row.name;
        // A change over three paragraphs has to reach the host as one replacement. If each
        // paragraph were replaced by itself, there would be three steps, and the single undo below
        // would restore just the last of them.
        EXPECT_EQ(host.Steps(), 1u) << row.name;
        host.Undo();
        EXPECT_EQ(ParagraphFormats(*t), before) << row.name << ": the undo";
        t->SetReplaceTextExit(&hooks["Memo"]);
    }
}

// A host that refuses the replacement keeps the paragraphs' formats and the selection.
TEST_F(FormattedEditPage, AParagraphFormatTheHostRefusesLeavesTheSelection)
{
    struct Refusing : UndoingHost {
        using UndoingHost::UndoingHost;
        // Takes the call and does nothing, so the replacement does not reach the document. The
        // editor has to look at the document afterwards and must not assume that its request was
        // carried out.
        void ReplaceText(FormattedText*, FormattedText*, FormattedText::Marker&, FormattedText&, Mergeability) override { }
    };
    FormattedTextEdit* editor = Open("Memo", "{\\rtf1 one\\par two\\par three\\par}");
    ASSERT_NE(editor, nullptr);
    FormattedText* t = Doc(editor);
    Refusing host(*t);
    t->SetReplaceTextExit(&host);
    t->SetMarker(Range(0, 1, 2, 2), 0);
    const std::string before = ParagraphFormats(*t);
    FormatParagraphs(*editor, 5);
    EXPECT_EQ(ParagraphFormats(*t), before);
    // The selection would have to move if bullets had been put in, as they add characters before
    // the letters. Since none were, the marker must still stand at the old positions.
    EXPECT_EQ(MarkerText(t->GetMarker(0)), "0.1-2.2");
    t->SetReplaceTextExit(&hooks["Memo"]);
}

// A format changes no letter: through a host that filters what it inserts, a paragraph format at
// a caret or over paragraphs, and a character format over a selection, leave every letter (the
// host's undo takes back a replacement that lost some); a plain field takes no paragraph format.
TEST_F(FormattedEditPage, AFormatThroughAFilteringHostKeepsEveryLetter)
{
    const struct {
        const char* name;
        FormattedText::Marker selection;
        int format; // as FormatParagraphs gives it; -1: bold
    } rows[] = {
        {"centred at a caret", At(0, 1), 1},
        {"bullets at a caret", At(0, 1), 5},
        {"centred over two paragraphs", Range(0, 1, 1, 1), 1},
        {"bold over a selection", Range(0, 0, 0, 3), -1},
    };
    for (const auto& row : rows) {
        // Each word holds the 'q' that is also given to the host below, so a letter lost in
        // passing through the host would show in the comparison of the visible text.
        FormattedTextEdit* editor = Open("Memo", "{\\rtf1 aqa bqb\\par cqc\\par}");
        ASSERT_NE(editor, nullptr);
        FormattedText* t = Doc(editor);
        PartialHost host(*t, PartialHost::Filters, SIZE_MAX, 'q');
        t->SetReplaceTextExit(&host);
        t->SetMarker(row.selection, 0);
        // Bold is a character format with its own call; -1 lies outside the values
        // FormatParagraphs is given and serves just to choose this branch.
        if (row.format < 0)
            editor->SetToBold();
        else
            FormatParagraphs(*editor, row.format);
        EXPECT_EQ(VisibleText(*t), "aqa bqb\ncqc") << row.name;
        EXPECT_EQ(FinalParagraphBroken(*t), "") << row.name;
        t->SetReplaceTextExit(&hooks["Memo"]);
    }
    FormattedTextEdit* plain = Open("Field", "one two\nthree");
    ASSERT_NE(plain, nullptr);
    FormattedText* t = Doc(plain);
    const std::string formats = ParagraphFormats(*t);
    // An alignment and a bullet are both tried, each at a caret and over two paragraphs, because
    // these may take different ways through the editor.
    for (int format : {1, 5}) {
        t->SetMarker(At(0, 2), 0);
        FormatParagraphs(*plain, format);
        EXPECT_EQ(ParagraphFormats(*t), formats) << format;
        t->SetMarker(Range(0, 0, 1, 2), 0);
        FormatParagraphs(*plain, format);
        EXPECT_EQ(ParagraphFormats(*t), formats) << format;
        EXPECT_EQ(VisibleText(*t), "one two\nthree") << format;
    }
}

// Random keys in plain and RTF fields, from empty and written starts, through a host with
// undo and one without: after every key the final paragraph is empty and the caret outside it,
// and every edit changes the text as it would change a plain text at the same selection.
TEST_F(FormattedEditPage, RandomKeysEditTheTextAsAPlainTextWouldBe)
{
    for (unsigned seed = 1; seed <= 48; ++seed) {
        std::mt19937 random(seed);
        // The low three bits of the seed choose field, start text and host independently: seed 5
        // is a plain, empty field with undo, seed 6 an RTF field with text and undo. Seeds 1 to 48
        // therefore meet each of the eight combinations six times.
        const bool rtf = seed % 2 == 0, undo = seed % 8 >= 4;
        const char* field = rtf ? "Memo" : "Field";
        const char* start = seed % 4 < 2 ? "" : rtf ? "{\\rtf1 one two\\par three}" : "one two\nthree";
        ClearClipboard();
        FormattedTextEdit* editor = Open(field, start);
        ASSERT_NE(editor, nullptr);
        FormattedText* t = Doc(editor);
        UndoingHost host(*t);
        if (undo)
            t->SetReplaceTextExit(&host);
        // Skipped for an empty field, whose paragraph 1 is the final one; a bullet there would
        // break the rule that it stays empty. The written starts have two paragraphs before it.
        if (*start) {
            // Paragraph formats for the undo to give back: an alignment and a bullet.
            t->SetAlignment(0, static_cast<FormattedText::Alignment>(1 + seed % 3));
            FormattedText::Marker none;
            t->SetNumbering(1, 1, none, true, true);
        }
        t->SetMarker(At(0, 0), 0);
        ASSERT_EQ(FinalParagraphBroken(*t), "") << field << " seed " << seed << " opened as " << Shown(*t);
        // Made after the formats and the caret are set, so that it starts from the finished
        // document. Null tells it that this run has no host to undo with.
        EditorKeys keys(*editor, undo ? &host : nullptr);
        for (int step = 0; step < 150; ++step) {
            // Key picks a stroke from the low byte of the random number, has it typed through the
            // callback and answers with what went wrong, or an empty string. The first trouble
            // ends the test, as later keys would only build on a broken text; seed and strokes in
            // the message are enough to repeat the run.
            const std::string broken =
                keys.Key(static_cast<uint8_t>(random()), [this](const EditorKey& key) { Do(key.stroke); });
            ASSERT_EQ(broken, "") << field << " seed " << seed << ": " << keys.Done() << "gave " << Shown(*t);
        }
        t->SetReplaceTextExit(&hooks[field]);
    }
    ClearClipboard();
}


// Every method of the hook may kill the field or give it a new text: each key that calls it
// ends its work there, and the page goes on with the field or without it.
TEST_F(FormattedEditPage, EveryHookMethodMayEndTheFieldOrItsText)
{
    const struct {
        const char* method;
        const char* field;
        const char* clipboard; // CF_TEXT, or RTF in Memo
        const char* strokes;
    } rows[] = {
        {"ReplaceText", "Field", nullptr, "'x'"},
        {"SetMarker", "Field", nullptr, "Right"},
        {"SetMarker", "Field", nullptr, "S-Right"},
        {"Undo", "Field", nullptr, "C-z"},
        {"Redo", "Field", nullptr, "C-y"},
        {"CanSplit", "Field", nullptr, "Left C-j"},
        {"Split", "Field", nullptr, "Left C-j"},
        {"PasteFormatted", "Memo", "{\\rtf1 pasted}", "C-v"},
        {"CanSetAttributes", "Field", nullptr, "C-b"},
        {"CanSetAttributes", "Field", nullptr, "Right C-i"},
        {"FilterPlainText", "Field", nullptr, "C-x"},
        {"FilterPlainText", "Field", nullptr, "C-c"},
        {"FilterPlainText", "Field", "pasted", "C-v"},
        {"InsertChar", "Field", nullptr, "'x'"},
        {"InsertChar", "Field", nullptr, "Ins 'x'"},
        {"InsertChar", "Field", nullptr, "Enter"},
    };
    // Killing takes the field away, while a new text leaves it but exchanges the document under
    // it. After either one, the key's work may not go on with the pointers it held.
    for (const char* how : {"kill", "new text"}) {
        for (const auto& row : rows) {
            ClearClipboard();
            const bool memo = std::string(row.field) == "Memo";
            if (row.clipboard)
                PutOnClipboard(memo ? FormattedTextEdit::RtfFormat() : CF_TEXT, row.clipboard);
            FormattedTextEdit* editor = Open(row.field, memo ? "{\\rtf1 one two}" : "one two");
            ASSERT_NE(editor, nullptr);
            EndingHook hook;
            hook.method = row.method;
            const std::string field = row.field, textName = memo ? "Note" : "Story";
            // Called from inside the hook method named by the row, in the middle of the key's
            // work. Memo shows the text "Note" and Field the text "Story", so the new text has to
            // be set under the matching name.
            hook.end = [&] {
                if (std::string(how) == "kill")
                    page->KillEdit(field.c_str());
                else
                    page->Text(textName.c_str(), "fresh");
            };
            Doc(editor)->SetReplaceTextExit(&hook);
            Doc(editor)->SetMarker(Range(0, 4, 0, 7), 0);
            Do(row.strokes);
            const std::string name = std::string(how) + " at " + row.method + " on " + row.strokes;
            // Shows that the stroke really reached the named method. Without it, a row whose key
            // took another way would pass without having tested anything.
            EXPECT_EQ(hook.ended, 1) << name;
            // The page goes on: the field (or a new one) takes keys again.
            auto* again = static_cast<FormattedTextEdit*>(page->Edit(row.field));
            ASSERT_NE(again, nullptr) << name;
            // The local hook ends with this round, and a further call of the same method could end
            // the field again, so the reopened field gets the fixture's hook before more keys are
            // typed.
            Doc(again)->SetReplaceTextExit(&hooks[row.field]);
            Do("C-End 'z'");
            EXPECT_EQ(FinalParagraphBroken(*Doc(again)), "") << name;
            // After a new text the result is known: "fresh" with a 'z' at its end. After a kill it
            // depends on how far the key had come, so only the final paragraph is checked there;
            // Memo is left out as well.
            if (std::string(how) == "new text" && !memo) {
                EXPECT_EQ(Shown(*Doc(again)), "freshz/|") << name;
            }
        }
    }
    ClearClipboard();
}

// At each notice of an editing key a displayer of the text ends the field, as a host's KillEdit
// does: the key's work ends there, nothing of the gone field is used, the text keeps its final
// paragraph and the field, opened again, takes keys.
TEST_F(FormattedEditPage, ADisplayerMayEndTheFieldAtAnyNoticeOfAnEditingKey)
{
    const struct {
        const char* field;
        const char* strokes;
    } rows[] = {
        {"Field", "'x'"}, {"Field", "Tab"}, {"Field", "Enter"}, {"Field", "Ins 'x'"}, {"Field", "Back"},
        {"Field", "C-Back"}, {"Field", "Del"}, {"Field", "C-a Del"}, {"Field", "C-x"}, {"Field", "C-v"},
        {"Memo", "C-v"}, {"Field", "C-b"}, {"Field", "Right C-b"}, {"Field", "CS-a"}, {"Field", "Left C-j"},
        {"Field", "S-Right"},
    };
    int ended = 0;
    for (const auto& row : rows) {
        // Ends the field at the first notice, then in a new round at the second, and so on. A key
        // that sends three notices takes four rounds: in the last one the displayer is not
        // triggered, and that stops the loop. The number of notices a key sends is thus not
        // written down anywhere.
        for (int n = 1;; ++n) {
            ClearClipboard();
            const bool memo = std::string(row.field) == "Memo";
            PutOnClipboard(memo ? FormattedTextEdit::RtfFormat() : CF_TEXT, memo ? "{\\rtf1 pasted}" : "pasted");
            FormattedTextEdit* editor = Open(row.field, memo ? "{\\rtf1 one two}" : "one two");
            ASSERT_NE(editor, nullptr);
            FormattedText* text = Doc(editor);
            text->SetMarker(Range(0, 4, 0, 7), 0);
            EndingDisplayer displayer;
            displayer.at = n;
            const std::string field = row.field;
            displayer.end = [&] { page->KillEdit(field.c_str()); };
            // Joined after the marker is set, so notice 1 is the first that the key itself causes
            // and not that of the preparation.
            text->AddDisplayer(&displayer);
            Do(row.strokes);
            // Taken off before the field is opened again, so that the notices of reopening and of
            // the closing keys neither reach it nor end the new field.
            text->RemoveDisplayer(&displayer);
            const std::string name = std::string(row.strokes) + " notice " + std::to_string(n);
            if (!displayer.ended) {
                EXPECT_GT(n, 1) << name; // the key sent fewer notices: each one had its turn
                break;
            }
            ++ended;
            EXPECT_EQ(FinalParagraphBroken(*text), "") << name;
            auto* again = static_cast<FormattedTextEdit*>(page->Edit(row.field));
            ASSERT_NE(again, nullptr) << name;
            Doc(again)->SetReplaceTextExit(&hooks[row.field]);
            Do("C-End 'z'");
            EXPECT_EQ(FinalParagraphBroken(*Doc(again)), "") << name;
        }
    }
    EXPECT_GT(ended, 0);
    ClearClipboard();
}
