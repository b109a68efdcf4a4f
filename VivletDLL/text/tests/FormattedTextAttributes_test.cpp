/*
 * Checks how formatted text stores and reports character, paragraph and caret formatting. The
 * tests build small documents from strings, change them through ranges or the caret, then read
 * back attributes, markers and reference counts in the font table. Where the order or number of
 * change notices matters, a displayer is attached first and its recorded list is compared whole,
 * so an added, missing or reordered notice fails the test. Positions are paragraph and character
 * index, both from 0, and a range excludes its end.
 */
#include "FormattedTextFixture.h"
#include "RecordingDisplayer.h"

using namespace vivlet::test;
using Notices = std::vector<std::string>;
using Marker = FormattedText::Marker;
using Attributes = FormattedText::TextAttribute;

namespace {

// The setter is a plain function pointer, so the lambdas passed here can't capture. They must set
// a value together with its has flag, which marks the value as part of the request.
Attributes Only(void (*set)(Attributes&))
{
    Attributes a(false);
    set(a);
    return a;
}

} // namespace

TEST_F(FormattedTextTest, ARangeReadsTheValuesItsCharactersShare)
{
    auto t = Doc("abcd\nef");
    t->SetRangeAttributes(Range(0, 0, 0, 2), Only([](Attributes& a) {
        a.weight = 700;
        a.hasWeight = true;
    }));
    // Characters 0-1 weigh 700 and 2-3 weigh 400, so the flag drops, yet the field keeps 700 from
    // the start of the range. Callers must test hasWeight before using weight.
    Attributes mixed = t->GetRangeAttributes(Range(0, 0, 0, 4));
    EXPECT_FALSE(mixed.hasWeight);
    EXPECT_EQ(mixed.weight, 700);
    EXPECT_TRUE(mixed.hasFontName && mixed.hasSize && mixed.hasColor && mixed.hasItalic && mixed.hasLink
        && mixed.hasHostTexts && mixed.hasLanguage && mixed.hasAlignment && mixed.hasMetrics);
    EXPECT_EQ(mixed.size, 12);
    EXPECT_EQ(std::string(mixed.fontName), "Arial");

    t->SetAlignment(1, 2);
    Attributes upToNext = t->GetRangeAttributes(Range(0, 2, 1, 0));
    EXPECT_TRUE(upToNext.hasAlignment) << "a range ending at a paragraph's start takes nothing from it";
    EXPECT_TRUE(upToNext.hasWeight);
    // One character further takes in the "e" of paragraph 1, whose alignment now differs from
    // paragraph 0, so the shared flag goes.
    EXPECT_FALSE(t->GetRangeAttributes(Range(0, 2, 1, 1)).hasAlignment);
}

TEST_F(FormattedTextTest, SizesAreClampedAndDeltasAddPoints)
{
    struct Case {
        int size;
        int delta;
        bool hasSize;
        LONG height;
    } cases[] = { { 300, 0, true, -384 }, { 0, 0, true, -1 }, { 0, 2, false, -16 }, { 0, -20, false, -1 } };
    // Heights are negative pixels at 4/3 per point. 300 points is cut to 288, giving -384, and 0
    // is raised to 1, giving -1. The deltas start from the document's 10 points: 10 + 2 = 12 gives
    // -16, while 10 - 20 falls below the minimum and ends at 1 point.
    for (const auto& c : cases) {
        auto t = Doc("abc", PlainFont(10));
        Attributes a(false);
        a.size = c.size;
        a.hasSize = c.hasSize;
        a.sizeDelta = c.delta;
        a.hasSizeDelta = c.delta != 0;
        t->SetRangeAttributes(Range(0, 0, 0, 3), a);
        EXPECT_EQ(t->GetFont(FormattedText::Position(0, 1)).logFont.lfHeight, c.height) << c.size << " " << c.delta;
    }
}

TEST_F(FormattedTextTest, FormattingARangeSharesAndReusesFontEntries)
{
    auto t = Doc("abcd");
    RecordingDisplayer d;
    t->AddDisplayer(&d);
    auto bold = Only([](Attributes& a) {
        a.weight = 700;
        a.hasWeight = true;
    });
    t->SetRangeAttributes(Range(0, 0, 0, 2), bold);
    EXPECT_EQ(d.notices, (Notices { "Begin", "FontInserted 1", "ParRedraw 0", "End" }));
    EXPECT_EQ(t->GetFont(1)->GetUsage(), 2);
    EXPECT_EQ(t->GetFont(0)->GetUsage(), 3) << "two characters and the caret";

    // Entry 1 becomes free when its characters go back; the next new font takes it.
    d.notices.clear();
    // Weight 400 makes the font equal to entry 0 again, so that entry is reused and no font notice
    // is sent. Entry 1 stays in the table with a count of 0.
    t->SetRangeAttributes(Range(0, 0, 0, 2), Only([](Attributes& a) {
        a.weight = 400;
        a.hasWeight = true;
    }));
    EXPECT_EQ(t->GetFont(1)->GetUsage(), 0);
    t->SetRangeAttributes(Range(0, 3, 0, 4), Only([](Attributes& a) {
        a.italic = true;
        a.hasItalic = true;
    }));
    EXPECT_EQ(d.notices, (Notices { "Begin", "ParRedraw 0", "End", "Begin", "FontModified 1", "ParRedraw 0", "End" }));
    // Looking up a copy of an existing font must return its index and leave the table at two
    // entries.
    FormattedText::Font same(*t->GetFont(0));
    EXPECT_EQ(t->FindOrAddFont(same), 0);
    EXPECT_EQ(t->GetNumOfFonts(), 2);
}

TEST_F(FormattedTextTest, BulletsAreGeneratedAtTheFrontAndMoveTheMarkers)
{
    auto t = Doc("abc\n", PlainFont(10, false, 0x00FF00));
    RecordingDisplayer d;
    t->AddDisplayer(&d);
    t->SetMarker(Range(0, 1, 0, 1), 0);
    d.notices.clear();
    // The caller's own range is passed by reference and shifted with the text: the two-character
    // prefix turns 1-3 into 3-5, and removing it below turns it back.
    Marker adjust = Range(0, 1, 0, 3);
    t->SetNumbering(0, 1, adjust, true, true);
    EXPECT_EQ(Shown(*t), "*>abc/|");
    EXPECT_EQ(adjust, Range(0, 3, 0, 5));
    EXPECT_EQ(t->GetMarker(0), Range(0, 3, 0, 3));
    EXPECT_EQ(t->GetPar(0)->GetFirstIndent(), -12);
    EXPECT_EQ(t->GetPar(0)->GetLeftIndent(), 12);
    EXPECT_EQ(d.notices, (Notices { "Begin", "FontInserted 1", "ParModified 3 0 -1 -1", "Marker (0,3)-(0,3) after",
                             "End" }));
    EXPECT_TRUE(t->GetAttributeChanged());

    FormattedText::Font bullet = t->GetFont(FormattedText::Position(0, 0));
    EXPECT_STREQ(bullet.logFont.lfFaceName, "Symbol");
    EXPECT_EQ(bullet.logFont.lfHeight, -13) << "the size of the paragraph end";
    EXPECT_EQ(bullet.color, 0x00FF00u);
    const int bulletUsage = t->GetFont(1)->GetUsage();
    EXPECT_EQ(bulletUsage, 2);

    t->SetNumbering(0, 0, adjust, false, true);
    EXPECT_EQ(Shown(*t), "abc/|");
    EXPECT_EQ(adjust, Range(0, 1, 0, 3));
    EXPECT_EQ(t->GetFont(1)->GetUsage(), bulletUsage - 2) << "the prefix gives back its references";
    EXPECT_EQ(t->GetPar(0)->GetFirstIndent(), 0);

    // A range over a bulleted paragraph reads past the prefix.
    t->SetNumbering(0, 1, adjust, false, true);
    // The range spans the Symbol prefix and the Arial "abc". If the prefix counted, the font names
    // would differ and hasFontName would be false.
    Attributes a = t->GetRangeAttributes(Range(0, 0, 0, 5));
    EXPECT_EQ(std::string(a.fontName), "Arial");
    EXPECT_TRUE(a.hasFontName);
    EXPECT_EQ(a.numbering, 1);
}

TEST_F(FormattedTextTest, WordAndParagraphRequestsExtendTheSelection)
{
    struct Case {
        const char* text;
        Marker request;
        int unit;
        Marker selected;
    } cases[] = {
        { "abcd efgh\n", Range(0, 5, 0, 5), 1, Range(0, 5, 0, 9) },
        { "abcd efgh more\n", Range(0, 5, 0, 5), 1, Range(0, 5, 0, 10) },
        { "abcd efgh more\n", Range(0, 4, 0, 4), 1, Range(0, 0, 0, 5) },
        { "ab, cd\n", Range(0, 2, 0, 2), 1, Range(0, 2, 0, 4) },
        { "a\nbb\ncccc\ndd\nee", Range(2, 3, 4, 1), 2, Range(2, 0, 4, 2) },
        { "abc", Range(3, 9, 7, 5), 0, Range(0, 3, 0, 3) },
    };
    // Unit 1 selects a word with the blank after it: 5-9 when "efgh" ends the line, 5-10 when
    // "more" follows. A caret on the blank at 4 takes the word before it, 0-5, and a comma is a
    // word of its own. Unit 2 widens both ends to whole paragraphs. Unit 0 only clamps, so
    // (3,9)-(7,5) in "abc" becomes (0,3).
    for (const auto& c : cases) {
        auto t = Doc(c.text);
        Marker m = c.request;
        m.selectUnit = c.unit;
        t->SetMarker(m, 0);
        EXPECT_EQ(t->GetMarker(0), c.selected) << c.text << " " << c.unit;
        // The unit is used up by the call; the stored marker is an ordinary range.
        EXPECT_EQ(t->GetMarker(0).selectUnit, 0);
    }
}

TEST_F(FormattedTextTest, MarkersTellTheirChangeOnceAndTheSecondMarkerNever)
{
    auto t = Doc("abc\ndef\nghi");
    RecordingDisplayer d;
    t->AddDisplayer(&d);
    Marker m = Range(1, 1, 1, 2);
    m.xPos = 40;
    t->SetMarker(m, 0);
    // Only xPos differs now. The new value must be stored, but displayers get no second Marker
    // notice.
    m.xPos = 77;
    t->SetMarker(m, 0);
    EXPECT_EQ(t->GetMarker(0).xPos, 77);
    t->SetMarker(Range(0, 0, 0, 1), 1);
    // The Marker notice carries the range held before the move, (0,0)-(0,0), not the new one.
    EXPECT_EQ(d.notices, (Notices { "Begin", "Marker (0,0)-(0,0) after", "End", "Begin", "End" }));
    t->MarkAll();
    EXPECT_EQ(t->GetMarker(0), Range(0, 0, 2, 3));
}

TEST_F(FormattedTextTest, TheCaretFormatFollowsTheTextBeforeIt)
{
    auto t = Doc("ab\n\ncd\n");
    // Index 2 is the end mark of "ab", so this makes "b" and the mark bold but leaves "a" at 400.
    t->SetRangeAttributes(Range(0, 1, 0, 3), Only([](Attributes& a) {
        a.weight = 700;
        a.hasWeight = true;
    }));
    // At the start of an empty line the line before gives the format: its end mark is bold.
    t->SetCursorFromPosition(1, 0);
    EXPECT_EQ(t->GetCursor().weight, 700);
    // The caret stands between "a" (400) and "b" (700) and takes the weight of "a".
    t->SetCursorFromPosition(0, 1);
    EXPECT_EQ(t->GetCursor().weight, 400);
    t->SetCursorFromPosition(99, 0);
    EXPECT_EQ(t->GetCursor().weight, 400) << "in the empty last paragraph nothing changes";

    Marker none;
    t->SetNumbering(2, 1, none, false, true);
    t->SetCursorFromPosition(2, 0);
    EXPECT_EQ(std::string(t->GetCursor().fontName), "Arial") << "the first character after the prefix";
    EXPECT_EQ(t->GetCursor().numbering, 1);

    // A bold caret adds (or finds) a font without touching the text.
    const std::string before = Shown(*t);
    const int fonts = t->GetNumOfFonts();
    t->SetCursorFromPosition(0, 1);
    t->SetCursor(Only([](Attributes& a) {
        a.weight = 700;
        a.hasWeight = true;
        a.size = 20;
        a.hasSize = true;
    }));
    Attributes caret = t->GetCursor();
    EXPECT_EQ(caret.weight, 700);
    EXPECT_EQ(caret.size, 20);
    EXPECT_GT(caret.ascent, 0);
    EXPECT_FALSE(caret.patternLine);
    EXPECT_EQ(Shown(*t), before);
    // The bold entry already in the table has size 12, so bold at 20 needs a new one.
    EXPECT_EQ(t->GetNumOfFonts(), fonts + 1);

    FormattedText empty(nullptr);
    empty.SetCursor(Only([](Attributes& a) {
        a.italic = true;
        a.hasItalic = true;
    }));
    EXPECT_EQ(std::string(empty.GetCursor().fontName), "Arial");
    EXPECT_EQ(empty.GetCursor().size, 12);
    // With no text in the document, the caret holds the only reference to the default font entry.
    EXPECT_EQ(empty.GetFont(0)->GetUsage(), 1);
}
