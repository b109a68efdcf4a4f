/*
 * Drives a PlainTextEdit through key and character messages and direct calls, then reads back its
 * text, selection, caret and scroll offset. The fixture builds the field over a TextObject, and a
 * test calls Field before it uses the other helpers. Text gives what the field stores, while Shown
 * gives what it displays after the mask or the cut at the field's edge.
 */
#include "GlyphScreen.h"

#include "text/PlainTextEdit.h"
#include "text/TextObject.h"

#include "win32/Clipboard.h"
#include "win32/Input.h"

#include <memory>
#include <string>

namespace glyphs {
namespace {

// These go in the data of a key message. Negative values name the modifiers held, while a positive
// value is a repeat count.
constexpr long kCtrl = -1, kShift = -2, kCtrlShift = -3;

// A field over a text of the glyph font ("g": digits, '-', '(', ')', 'i', 'x', 'A' and the blank),
// on no page.
class PlainTextEdits : public GlyphScreen {
protected:
    // A positive width limits what can be typed; a negative one makes a field of that width that
    // scrolls. The field's left edge is at x 10, which the caret checks add or subtract.
    PlainTextEdit& Field(const char* initial, int width = 100, const char* mask = nullptr)
    {
        text = std::make_unique<TextObject>(font.get(), nullptr, 10, 20, TextObjectNS::Left, nullptr, screen.get(),
                                            5, nullptr);
        if (mask)
            text->SetFormat(mask);
        edit.reset(new PlainTextEdit(text.get(), 10, 20, width, nullptr, 0, 0, initial, nullptr, nullptr, nullptr));
        return *edit;
    }
    // Expects the field to take the key, so a test of a key that is left to the page must dispatch
    // it directly. The return value is passed on because Enter answers 0 when it confirms.
    int Key(unsigned key, long data = 1)
    {
        bool handled = false;
        int r = edit->DispatchKeyboardMessage(WM_KEYDOWN, key, data, handled);
        EXPECT_TRUE(handled);
        return r;
    }
    // Ignores whether a character was handled, so tests can also type characters that the field
    // refuses. The cast keeps codes above 127 from becoming negative.
    void Type(const char* chars)
    {
        for (const char* c = chars; *c; ++c) {
            bool handled = false;
            edit->DispatchKeyboardMessage(WM_CHAR, static_cast<unsigned char>(*c), 1, handled);
        }
    }
    std::string Text() { return static_cast<const char*>(edit->GetText()); }
    std::string Shown() { return static_cast<const char*>(edit->GetDisplayText()); }

    void TearDown() override
    {
        // The field goes before the text object it was built on, and both go before the base class
        // tears down the screen and font.
        edit.reset();
        text.reset();
        GlyphScreen::TearDown();
    }

    std::unique_ptr<TextObject> text;
    std::unique_ptr<PlainTextEdit> edit;
};

TEST_F(PlainTextEdits, TypingReplacesTheInitialSelectionAndEnterConfirms)
{
    Field("12");
    EXPECT_EQ(edit->GetFocus(), std::make_pair(0, 2));
    // The whole initial text is selected, so the 3 replaces "12" and the other digits follow it.
    Type("345");
    EXPECT_EQ(Text(), "345");
    Key(VK_BACK);
    EXPECT_EQ(Text(), "34");
    EXPECT_EQ(Key(VK_RETURN), 0) << "Enter confirms";
    Type("6");
    Key(VK_ESCAPE, kShift);
    EXPECT_EQ(Text(), "34") << "Escape restores the confirmed text";
    EXPECT_TRUE(edit->IsActive()) << "Shift+Escape keeps the focus";
    Type("x");
    Key(VK_ESCAPE);
    EXPECT_FALSE(edit->IsActive()) << "Escape alone gives up the focus";
    bool handled = false;
    EXPECT_EQ(edit->DispatchKeyboardMessage(WM_CHAR, '7', 1, handled), 0);
    EXPECT_FALSE(handled) << "an inactive field leaves keys to the page";
    EXPECT_EQ(Text(), "34");
}

TEST_F(PlainTextEdits, CaretMovesAndSelections)
{
    Field("12 34 56");
    edit->StartWithInsert();
    Key(VK_END);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(8, 8));
    // Words start at 0, 3 and 6, so the caret goes from 8 to 6, and the next step selects 3..6.
    // Deleting that removes "34 " with its blank.
    Key(VK_LEFT, kCtrl);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(6, 6)) << "to the word start";
    Key(VK_LEFT, kCtrlShift);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(3, 6)) << "extends by a word";
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "12 56");
    Key(VK_HOME, kShift);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(0, 3));
    Key(VK_RIGHT);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(3, 3)) << "a selection collapses to its end";
    Key(VK_RIGHT, 2);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(5, 5)) << "repeat counts, stopping at the end";
    // Insert switches to overwriting, so the 9 takes the place of the 1 instead of moving it.
    Key(VK_INSERT);
    Key(VK_HOME);
    Type("9");
    EXPECT_EQ(Text(), "92 56") << "overwrite";
    Key('A', kCtrl);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(0, 5));
}

TEST_F(PlainTextEdits, NumericRangesCompleteAndClamp)
{
    Field("");
    edit->SetRange(1900, 2100, true);
    // Only the 1 was typed; the added "900" is selected as 1..4, so the next digit replaces it
    // instead of landing behind it.
    Type("1");
    EXPECT_EQ(Text(), "1900");
    EXPECT_EQ(edit->GetFocus(), std::make_pair(1, 4)) << "the completion is selected";
    Type("9");
    EXPECT_EQ(Text(), "1900");
    EXPECT_EQ(edit->GetFocus(), std::make_pair(2, 4));
    // Backspace removes the selected completion and the 9 before it. The remaining 1 is completed
    // to 1900 again.
    Key(VK_BACK);
    EXPECT_EQ(edit->GetFocus(), std::make_pair(1, 4)) << "the 9 and the completion went";
    Type("x-");
    EXPECT_EQ(Text(), "1900") << "only digits";
    // An active field keeps an out-of-range text until the correction is due; losing the focus
    // applies it at once.
    edit->SetText("2500");
    EXPECT_EQ(Text(), "2500");
    edit->SetInactive();
    EXPECT_EQ(Text(), "2100");
    edit->SetText("1");
    EXPECT_EQ(Text(), "1900") << "an inactive field is completed as well";
}

TEST_F(PlainTextEdits, NegativeRangesTakeAMinusFirst)
{
    Field("");
    edit->SetRange(-50, 50, true);
    Type("-7");
    EXPECT_EQ(Text(), "-7");
    // The caret must be behind the 7 here, since a minus is accepted only at the front.
    Key(VK_END);
    Type("-");
    EXPECT_EQ(Text(), "-7");
}

TEST_F(PlainTextEdits, PositionalMasks)
{
    Field("", 100, "99/99");
    Type("1");
    EXPECT_EQ(Shown(), "1");
    Type("2");
    EXPECT_EQ(Shown(), "12/") << "the literal shows after the second digit";
    // The caret stands behind the slash although the stored text is only "12", so its position is
    // measured on the displayed text.
    const int afterSlash = edit->GetCaretX();
    EXPECT_EQ(afterSlash, 10 + text->GetLength("12/"));
    // The A fits no digit place and is dropped, and the 3 takes the third place.
    Type("A3");
    EXPECT_EQ(Text(), "123");
    Type("456");
    EXPECT_EQ(Text(), "1234") << "no placeholder left";

    Field("", 100, "99-99");
    Type("1234");
    EXPECT_EQ(Shown(), "1234") << "the dash is a place for digits";
    // The 3 already took the dash's place, and the fifth place is for a digit, so this dash is
    // refused.
    Type("-");
    EXPECT_EQ(Text(), "1234");
    Field("", 100, "-99");
    Type("-1");
    EXPECT_EQ(Text(), "-1") << "a dash where a dash place comes first";
}

TEST_F(PlainTextEdits, SetMasksFilterCharacters)
{
    // A mask starting with "~" shuts out the characters it lists, while "+" admits only those it
    // lists.
    Field("", 100, "~x");
    Type("1x2");
    EXPECT_EQ(Text(), "12");
    Field("", 100, "+ai");
    Type("AixI");
    EXPECT_EQ(Text(), "ii") << "the case form the mask holds";
}

TEST_F(PlainTextEdits, LimitsOfWidthAndLength)
{
    Field("", 7);
    // Typing stops at the third 1 because the text has to stay narrower than the field.
    Type("1111111");
    EXPECT_LT(text->GetLength(static_cast<const char*>(edit->GetText())), 7);
    EXPECT_EQ(Text(), "111");
    Field("");
    edit->SetMaxChars(3);
    Type("12345");
    EXPECT_EQ(Text(), "123");
}

TEST_F(PlainTextEdits, ScrollingFieldsKeepTheCaretInside)
{
    Field("", -20);
    Type("0123456789012345");
    const int w = 20;
    EXPECT_GT(edit->GetScrollOffset(), 0);
    EXPECT_LE(text->GetLength(static_cast<const char*>(edit->GetDisplayText())), w);
    int inside = edit->GetCaretX() - 10;
    EXPECT_GE(inside, 0);
    // The caret may reach at most 18 of the 20, which keeps the last tenth of the field free.
    EXPECT_LE(inside, 9 * w / 10);
    Key(VK_HOME);
    EXPECT_EQ(edit->GetScrollOffset(), 0);
    EXPECT_EQ(edit->GetCaretX(), 10);
    EXPECT_EQ(Shown().substr(0, 3), "012") << "cut at the right edge";
}

struct Recorder : PlainTextEdit::PlainTextEditCallback {
    void Copy(PlainTextEdit*, KwString& selected, int start, int end) override
    {
        // Takes a copy, so the test can compare the text after the call has returned.
        copied = static_cast<const char*>(selected);
        range = {start, end};
    }
    std::string copied;
    std::pair<int, int> range;
};

TEST_F(PlainTextEdits, CopyTellsTheCallbackAndWithCtrlTheClipboard)
{
    Recorder recorder;
    Field("12 34");
    edit->SetCallback(&recorder);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Text left on the clipboard by an earlier test or another program would spoil the check after
    // the plain C.
    EmptyClipboard();
    CloseClipboard();
    Key('C', 1);
    EXPECT_EQ(recorder.copied, "12 34");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "plain c leaves the clipboard";
    edit->Cut();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(Text(), "");
    edit->Paste();
    // The first paste leaves the caret behind its text, so the second one appends.
    edit->Paste();
    EXPECT_EQ(Text(), "12 3412 34");
}

TEST_F(PlainTextEdits, ToggleCaseOfTheWordAtTheCaret)
{
    Field("xi ix");
    Key(VK_HOME);
    // Nothing is selected, so the word at the caret changes: xi becomes Xi, then XI, and "ix"
    // stays.
    Key('A', kCtrlShift);
    EXPECT_EQ(Text(), "Xi ix");
    edit->ExternalToggleCase();
    EXPECT_EQ(Text(), "XI ix");
}

TEST_F(PlainTextEdits, PasteMakesControlCharactersBlanks)
{
    Field("");
    // The pair \r\n yields a single blank, not two.
    edit->ExternalPaste("1\r\n2\t3", false);
    EXPECT_EQ(Text(), "1 2 3");
}

TEST_F(PlainTextEdits, PasteCountsAgainstTheMaximumAsTypingDoes)
{
    // Overwriting "123" with "45" keeps three characters and gives "453". Inserting would make
    // five, so the whole paste is refused rather than cut.
    struct Case {
        bool overwrite;
        const char* pasted;
        const char* result;
    } cases[] = {{true, "45", "453"}, {false, "45", "123"}, {true, "4567", "4567"}};
    for (const Case& c : cases) {
        Field("123");
        // The third character is the terminating zero for "45", giving a limit of 3, and '6' for
        // "4567", giving 4.
        edit->SetMaxChars(c.pasted[2] ? 4 : 3);
        // Drops the initial selection, which the paste would otherwise replace.
        Key(VK_HOME);
        if (c.overwrite)
            Key(VK_INSERT);
        edit->ExternalPaste(c.pasted, false);
        EXPECT_EQ(Text(), c.result) << c.pasted << (c.overwrite ? " overwriting" : " inserting");
    }
}

} // namespace
} // namespace glyphs
