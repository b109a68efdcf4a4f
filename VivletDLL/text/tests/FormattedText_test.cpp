/*
 * Small documents are built from plain text or RTF, edited through FormattedText, and compared
 * with an expected picture, expected markers and font usage counts, and the exact list of notices
 * sent to displayers. In the pictures Shown returns, a slash is a paragraph's end mark, a bar
 * parts two paragraphs, and "*>" is a two-character bullet prefix, so "ab\ncd" reads "ab/|cd".
 * Displayers are attached, or their lists cleared, after the setup, so that a list holds the
 * tested edit alone. Further tests pin the virtual slot order, the font table when it is full, and
 * the ties between a text and its application.
 */
#include "FormattedTextFixture.h"
#include "RecordingDisplayer.h"
#include "TraceLogStd.h"

#include "text/FormattedTextApplication.h"
#include "text/FormattedTextDisplayer.h"

#include <cstring>
#include <stdexcept>

using namespace vivlet::test;
using Notices = std::vector<std::string>;
using Marker = FormattedText::Marker;
using Position = FormattedText::Position;

namespace {

// The vtable slot of a virtual member: pointers to virtual members hold 1 + the slot's offset.
template <class F>
int SlotOf(F member)
{
    // Under the Itanium C++ ABI a member pointer is two words, the function or slot word and a
    // this-adjustment. With any other layout the decoding below would read nonsense, so the build
    // stops here instead.
    static_assert(sizeof(F) == 2 * sizeof(void*));
    uintptr_t word;
    std::memcpy(&word, &member, sizeof word);
    // With 8-byte pointers, a member at offset 16 is held as 17, and (17 - 1) / 8 gives slot 2.
    return static_cast<int>((word - 1) / sizeof(void*));
}

// Fills the font table up to its room with entries of f's look in colours 0, 1, ..., each in use.
void FillFontTable(FormattedText& t, FormattedText::Font f)
{
    const int room = FormattedText::kFontTableSize - FormattedText::kStandInRoom;
    for (int i = 0; i < room; ++i) {
        f.color = static_cast<unsigned long>(i);
        // Each colour makes a look the table does not hold yet, so the index must equal i. The
        // tests rely on this when they expect colour 77 at entry 77. A failed ASSERT leaves only
        // this helper, not the test that called it.
        short n = t.FindOrAddFont(f);
        ASSERT_EQ(n, i);
        // An entry without usage may be handed to another font, as entry 500 is in the full-table
        // test. One use each keeps the table truly full.
        t.FontEntry(n)->AddUsage(1);
    }
}

} // namespace

TEST(FormattedTextSlots, HostsFindTheOperationsInTheirOrder)
{
    using T = FormattedText;
    using Font = T::Font;
    // Slot 0 is the destructor, which takes two entries here; slot n is entry n + 1.
    const int slots[] = {
        SlotOf(&T::AddDisplayer),
        SlotOf(&T::RemoveDisplayer),
        SlotOf(&T::SetMarkerWithExit),
        SlotOf(&T::SetMarker),
        SlotOf(&T::GetMarker),
        SlotOf(&T::GetMarkerArray),
        SlotOf(&T::GetNumOfMarkers),
        SlotOf(&T::SetNumOfMarkers),
        SlotOf(&T::MarkAll),
        SlotOf(&T::CopyText),
        SlotOf(static_cast<void (T::*)(const char*, Font, Marker&, KwString&, int)>(&T::ReplaceText)),
        SlotOf(static_cast<void (T::*)(const char*, Font, Marker&, T&, int)>(&T::ReplaceText)),
        SlotOf(static_cast<void (T::*)(T*, Marker&, T&, int)>(&T::ReplaceText)),
        SlotOf(&T::GetNumOfPars),
        SlotOf(&T::GetPar),
        SlotOf(&T::GetNumOfFonts),
        SlotOf(static_cast<Font (T::*)(Position)>(&T::GetFont)),
        SlotOf(static_cast<Font* (T::*)(int)>(&T::GetFont)),
        SlotOf(&T::ExtractPlainText),
        SlotOf(&T::ExtractRTFText),
        SlotOf(&T::ExtractHTMLText),
        SlotOf(&T::IsRTF),
        SlotOf(&T::GetTextAttributes),
        SlotOf(&T::SetTextAttributes),
        SlotOf(&T::GetCursor),
        SlotOf(&T::SetCursorFromPosition),
        SlotOf(&T::SetCursor),
        SlotOf(&T::GetAttributeChanged),
        SlotOf(&T::InhibitNotifyMarkerChanged),
        SlotOf(&T::ResetInhibitNotifyMarkerChanged),
    };
    // AddDisplayer, first in the array, is expected at entry 2, because the destructor's pair
    // occupies entries 0 and 1. Inserting or reordering a virtual member shifts all that follow it
    // and fails from that point on.
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(slots[n - 1], n + 1) << "slot " << n;

    using D = FormattedTextDisplayer;
    // BeginUpdate is expected at entry 0, so no virtual member, a destructor included, may be
    // declared before it in the displayer interface.
    const int displayer[] = { SlotOf(&D::BeginUpdate), SlotOf(&D::EndUpdate), SlotOf(&D::MarkerChanged),
        SlotOf(&D::NumOfMarkersChanging), SlotOf(&D::FontDeleted), SlotOf(&D::FontInserted),
        SlotOf(&D::FontModified), SlotOf(&D::ParagraphDeleted), SlotOf(&D::ParagraphInserted),
        SlotOf(&D::ParagraphModified), SlotOf(&D::ParagraphRedraw), SlotOf(&D::LinkAttributesChanged) };
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(displayer[n], n) << "displayer slot " << n;

    using E = T::ReplaceTextExit;
    // Four entries are sampled rather than the whole interface. A member added between two of them
    // still shows, since it moves the later ones.
    EXPECT_EQ(SlotOf(&E::ReplaceText), 0);
    EXPECT_EQ(SlotOf(&E::SetMarker), 4);
    EXPECT_EQ(SlotOf(&E::InsertChar), 10);
    EXPECT_EQ(SlotOf(&E::EndDrag), 12);
}

TEST_F(FormattedTextTest, PlainTextBuildsParagraphsAtItsLineFeedsInOneFont)
{
    // A line feed ends its paragraph and opens the next, so "\n\n" gives two paragraphs holding
    // only an end mark and an empty third one.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = { { "", "" }, { "ab\ncd", "ab/|cd" }, { "ab\n", "ab/|" }, { "\n\n", "/|/|" } };
    for (const auto& c : cases) {
        auto t = Doc(c.text);
        EXPECT_EQ(Shown(*t), c.shown) << c.text;
        ASSERT_EQ(t->GetNumOfFonts(), 1);
        // Line feeds count as characters: "ab\ncd" gives 5 + 1 = 6 uses. An empty text still has
        // its font entry, but with a usage of 0, as not even the caret counts there.
        EXPECT_EQ(t->GetFont(0)->GetUsage(), static_cast<int>(std::strlen(c.text)) + (c.text[0] ? 1 : 0))
            << "each character, and the caret";
        EXPECT_FALSE(t->IsRTF());
    }

    // Unlike Doc(""), this construction brings no font at all, yet there is still one paragraph
    // and one marker.
    FormattedText empty(nullptr);
    EXPECT_EQ(empty.GetNumOfPars(), 1);
    EXPECT_EQ(empty.GetNumOfFonts(), 0);
    EXPECT_EQ(empty.GetNumOfMarkers(), 1);
    FormattedText::TextAttribute caret = empty.GetCursor();
    // With no font entry to read, the caret reports no character attributes, while the paragraph
    // attributes come from the one empty paragraph.
    EXPECT_FALSE(caret.hasFontName || caret.hasSize || caret.hasWeight || caret.hasMetrics);
    EXPECT_TRUE(caret.hasAlignment && caret.hasNumbering && caret.hasTabs);
    EXPECT_EQ(empty.GetPar(1), nullptr);
    EXPECT_EQ(empty.GetPar(-1), nullptr);
    EXPECT_EQ(empty.GetFont(0), nullptr);
}

TEST_F(FormattedTextTest, EnsureLastCREndsTheTextWithAnEmptyParagraph)
{
    auto t = Doc("ab\ncd");
    // The alignment set here must not pass to the paragraph that EnsureLastCR appends, which
    // starts at 0.
    t->GetPar(1)->alignment = 2;
    t->EnsureLastCR();
    EXPECT_EQ(Shown(*t), "ab/|cd/|");
    // Five characters and the caret made 6; the new end mark is the seventh use of the same font.
    EXPECT_EQ(t->GetFont(0)->GetUsage(), 7);
    EXPECT_EQ(t->GetPar(2)->GetAlignment(), 0);
    // The text now ends in an empty paragraph, so a second call adds nothing, but it does set that
    // paragraph's alignment back to 0.
    t->GetPar(2)->alignment = 1;
    t->EnsureLastCR();
    EXPECT_EQ(Shown(*t), "ab/|cd/|");
    EXPECT_EQ(t->GetPar(2)->GetAlignment(), 0);
}

TEST_F(FormattedTextTest, TheEndMarkTakesTheTextFontNotThatOfABulletPrefix)
{
    // A last paragraph that holds only its bullet prefix: the end mark, and the caret in the
    // final paragraph behind it, show the paragraph's text face.
    auto t = Doc("ab\n", PlainFont(14));
    Marker none;
    t->SetNumbering(1, 1, none, false, true);
    ASSERT_EQ(Shown(*t), "ab/|*>");
    t->EnsureLastCR();
    ASSERT_EQ(Shown(*t), "ab/|*>/|");
    // Indexes 0 and 1 are the bullet prefix, so index 2 is the end mark. Taking the font of the
    // character before it would give the bullet's face instead of Arial.
    EXPECT_STREQ(t->GetFont(Position(1, 2)).logFont.lfFaceName, "Arial");
    EXPECT_EQ(t->GetFont(Position(1, 2)).logFont.lfHeight, PlainFont(14).logFont.lfHeight);
    t->SetCursorFromPosition(2, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(t->GetCursor().fontName)), "Arial");

    // A text of nothing but a prefix falls back to the default face.
    auto bare = std::make_unique<FormattedText>(nullptr);
    // No text font exists anywhere in this document, so there is none to take over from a
    // neighbouring character or paragraph.
    bare->SetNumbering(0, 1, none, false, true);
    bare->EnsureLastCR();
    ASSERT_EQ(Shown(*bare), "*>/|");
    EXPECT_STREQ(bare->GetFont(Position(0, 2)).logFont.lfFaceName, "Arial");
}

TEST_F(FormattedTextTest, FontsSizeFromPointsAndCompareWhatTheyDoNotInherit)
{
    // The heights fit points * 96 / 72 with the fraction dropped, negated: 10 points give 13.33
    // and so -13, 1 point gives 1.33 and so -1.
    for (auto [points, height] : { std::pair { 12, -16 }, { 10, -13 }, { 1, -1 } })
        EXPECT_EQ(PlainFont(points).logFont.lfHeight, height);
    FormattedText::Font red = PlainFont(12, false, 0xFF0000), blue = PlainFont(12, false, 0xFF);
    EXPECT_FALSE(red.IsSameFont(blue));
    // An attribute marked as inherited is left out of the comparison, provided both fonts carry
    // the same mask; red and blue then match despite their colours.
    red.inherited = blue.inherited = FormattedText::Font::InheritColor;
    EXPECT_TRUE(red.IsSameFont(blue));
    blue.inherited |= FormattedText::Font::InheritSize;
    EXPECT_FALSE(red.IsSameFont(blue)) << "different masks never match";

    FormattedText::Font longName(12, "A face name far longer than thirty-two characters", 0, 0, false, false, false,
        false, nullptr, KwString(), KwString(), 1033, false, false, 0);
    // The face name field has room for 32 characters with the terminator, so a longer name is cut
    // to 31.
    EXPECT_EQ(std::strlen(longName.logFont.lfFaceName), 31u);
    EXPECT_EQ(longName.logFont.lfOutPrecision, 4) << "a face that is not installed";
    EXPECT_EQ(longName.logFont.lfCharSet, 0);
    EXPECT_EQ(red.ascent, 13) << "from the glyph font";

    FormattedText::Absatz plain(0, 0);
    // Without tabs of its own a paragraph has stops every 48 units, and the answer lies strictly
    // beyond x: 47 gives 48, but 48 gives 96.
    for (auto [x, pos] : { std::pair { 50, 96 }, { 48, 96 }, { 0, 48 }, { 47, 48 } })
        EXPECT_EQ(plain.GetTabStop(x).pos, pos) << x;
    // A tab of the paragraph's own at 30 comes before the default stop at 48 when looked up from
    // 10.
    plain.tabs.push_back({ 1, 30 });
    EXPECT_EQ(plain.GetTabStop(10).type, 1);
}

TEST_F(FormattedTextTest, DisplayersAreToldInOrderAndRemovedEveryTime)
{
    auto t = Doc("abc");
    RecordingDisplayer a, b;
    t->AddDisplayer(&a);
    t->AddDisplayer(&b);
    // Adding a displayer twice is not filtered out: it hears every notice twice, and one
    // RemoveDisplayer call takes out both entries.
    t->AddDisplayer(&a);
    t->SetNumOfMarkers(2);
    EXPECT_EQ(a.notices, (Notices { "Markers 2", "Markers 2" }));
    t->RemoveDisplayer(&a);
    t->SetNumOfMarkers(1);
    EXPECT_EQ(a.notices.size(), 2u);
    EXPECT_EQ(b.notices, (Notices { "Markers 2", "Markers 1" }));

    // Brackets nest; an inhibited document sends none.
    b.notices.clear();
    // Only the outermost pair is announced, so two nested brackets yield one Begin and one End.
    // The third EndUpdate has no partner and sends nothing.
    t->BeginUpdate();
    t->BeginUpdate();
    t->EndUpdate();
    t->EndUpdate();
    t->EndUpdate();
    // Inhibiting silences the brackets too, not just the marker notices its name speaks of.
    t->InhibitNotifyMarkerChanged();
    t->BeginUpdate();
    t->EndUpdate();
    EXPECT_EQ(b.notices, (Notices { "Begin", "End" }));
}

TEST_F(FormattedTextTest, AnExceptionLeavingAnEditClosesItsBracket)
{
    struct Throwing : RecordingDisplayer {
        // The exception leaves from inside a notice, in the middle of DeleteRange, when the
        // bracket is already open.
        void ParagraphModified(ParagraphModifiedKind, int, int, int) override { throw std::runtime_error("full"); }
    } d;
    auto t = Doc("abc\ndef");
    t->AddDisplayer(&d);
    Marker m = Range(0, 1, 0, 2);
    EXPECT_THROW(t->DeleteRange(m, true), std::runtime_error);
    EXPECT_EQ(d.notices, (Notices { "Begin", "End" }));
    d.notices.clear();
    // The "Markers 1" notice and the fresh Begin and End prove that notices flow again. Had the
    // depth stayed at 1, this BeginUpdate would count as nested and remain silent.
    t->SetNumOfMarkers(1);
    t->BeginUpdate();
    t->EndUpdate();
    EXPECT_EQ(d.notices, (Notices { "Markers 1", "Begin", "End" })) << "the depth is back at 0";
}

TEST_F(FormattedTextTest, ReplacingASelectionKeepsItsShapeAndTellsEachStep)
{
    auto t = Doc("abcde\n");
    RecordingDisplayer d;
    t->AddDisplayer(&d);
    t->SetMarker(Range(0, 1, 0, 3), 0);
    // Setting the marker has itself sent notices, which are dropped so that the list below starts
    // at the replacement.
    d.notices.clear();
    Marker out;
    KwString old;
    t->ReplaceText("xy", vivlet::test::PlainFont(), out, old, 1);
    EXPECT_EQ(Shown(*t), "axyde/|");
    EXPECT_EQ(std::string(old), "bc");
    EXPECT_EQ(out, Range(0, 1, 0, 3));
    EXPECT_EQ(t->GetMarker(0), Range(0, 1, 0, 3));
    // ParModified lists a kind (1 removes, 0 inserts), the paragraph, the index and a count. "bc"
    // leaves from index 1 before "xy" enters there, and the marker is announced before and after
    // both steps.
    EXPECT_EQ(d.notices, (Notices { "Begin", "Marker (0,1)-(0,3) before", "ParModified 1 0 1 2",
                             "ParModified 0 0 1 2", "Marker (0,1)-(0,3) after", "End" }));
    EXPECT_TRUE(t->GetAttributeChanged());
    EXPECT_EQ(t->GetFont(0)->GetUsage(), 7) << "six characters and the caret";
}

TEST_F(FormattedTextTest, InsertingSplitsAndAddsParagraphsWithTheirNotices)
{
    // In the first case "xy" and an end mark, 3 characters, enter paragraph 0 at index 2;
    // paragraph 1 is then added with the rest "cd", and "uv" enters at its start. A source that
    // ends in a line feed and goes in at a paragraph's start adds whole paragraphs, so no
    // ParModified is sent.
    struct Case {
        const char* target;
        Position at;
        const char* source;
        const char* shown;
        Marker inserted;
        Notices notices;
    } cases[] = {
        { "abcd", { 0, 2 }, "xy\nuv", "abxy/|uvcd", Range(0, 2, 1, 2),
            { "Begin", "ParModified 0 0 2 3", "ParInserted 1", "ParModified 0 1 0 2", "End" } },
        { "a\nb\nc\n", { 2, 0 }, "xy\n", "a/|b/|xy/|c/|", Range(2, 0, 3, 0), { "Begin", "ParInserted 2", "End" } },
        { "ab", { 0, 1 }, "", "ab", Range(0, 1, 0, 1), { "Begin", "End" } },
        { "ab\n", { 0, 1 }, "1\n2\n3\n4", "a1/|2/|3/|4b/|", Range(0, 1, 3, 1),
            { "Begin", "ParModified 0 0 1 2", "ParInserted 1", "ParInserted 2", "ParInserted 3",
                "ParModified 0 3 0 1", "End" } },
        { "ab\n", { 0, 0 }, "1\n2\n", "1/|2/|ab/|", Range(0, 0, 2, 0),
            { "Begin", "ParInserted 0", "ParInserted 1", "End" } },
    };
    for (const auto& c : cases) {
        auto t = Doc(c.target);
        auto source = Doc(c.source);
        RecordingDisplayer d;
        // Attached after both documents are built, so the list holds nothing but the notices of
        // InsertText.
        t->AddDisplayer(&d);
        Marker m;
        t->InsertText(c.at.paragraph, c.at.index, *source, m);
        EXPECT_EQ(Shown(*t), c.shown) << c.target;
        EXPECT_EQ(m, c.inserted) << c.target;
        EXPECT_EQ(d.notices, c.notices) << c.target;
    }
}

TEST_F(FormattedTextTest, RunsOfParagraphsComeAndGoInOneStepWithOneNotice)
{
    auto t = Doc("ab\ncd\n");
    RecordingDisplayer runs;
    // A displayer that takes runs gets one ParsInserted for paragraphs 1 to 3, where the previous
    // test's displayer got three ParInserted notices for the same edit.
    runs.takesRuns = true;
    t->AddDisplayer(&runs);
    auto source = Doc("1\n2\n3\n4");
    Marker m;
    t->InsertText(0, 1, *source, m);
    EXPECT_EQ(Shown(*t), "a1/|2/|3/|4b/|cd/|");
    EXPECT_EQ(runs.notices, (Notices { "Begin", "ParModified 0 0 1 2", "ParsInserted 1 3", "ParModified 0 3 0 1",
                                "End" }));
    runs.notices.clear();
    // Paragraphs 1 to 3 go as a run, then paragraph 0, which the range covers from its start. "cd"
    // has thereby become paragraph 0 and loses its first character.
    m = Range(0, 0, 4, 1);
    t->DeleteRange(m, true);
    EXPECT_EQ(Shown(*t), "d/|");
    EXPECT_EQ(runs.notices, (Notices { "Begin", "ParsDeleted 1 3", "ParDeleted 0", "ParModified 1 0 0 1", "End" }));
}

// An observer that leaves, or brings another, while it is told.
class LeavingDisplayer final : public RecordingDisplayer {
public:
    LeavingDisplayer(FormattedText& text, bool deleteItself) : m_text(text), m_delete(deleteItself) { }
    // The steps have an order: the base class records first, the newcomer joins next, and leaving
    // comes before the deletion. Once the object has deleted itself no member may be touched.
    void ParagraphDeleted(int i) override
    {
        RecordingDisplayer::ParagraphDeleted(i);
        if (joining)
            m_text.AddDisplayer(joining);
        m_text.RemoveDisplayer(this);
        if (m_delete)
            delete this;
    }
    RecordingDisplayer* joining = nullptr;

private:
    FormattedText& m_text;
    bool m_delete;
};

TEST_F(FormattedTextTest, ADisplayerMayLeaveOrBringAnotherWhileItIsTold)
{
    for (const bool deleteItself : { false, true }) {
        auto t = Doc("a\nb\nc\nd\ne\n");
        RecordingDisplayer before, after, joining;
        auto* leaving = new LeavingDisplayer(*t, deleteItself);
        // Ownership depends on the case: a displayer that deletes itself must not be held here, or
        // it would be deleted twice.
        std::unique_ptr<LeavingDisplayer> kept(deleteItself ? nullptr : leaving);
        leaving->joining = &joining;
        t->AddDisplayer(&before);
        t->AddDisplayer(leaving);
        t->AddDisplayer(&after);
        Marker m = Range(0, 0, 4, 0);
        t->DeleteRange(m, true);
        EXPECT_EQ(Shown(*t), "e/|");
        // Paragraphs 1 to 3 are deleted as a run, index 1 each time because the following ones
        // move up, and paragraph 0 goes last. The displayers on either side of the leaving one
        // must miss nothing and hear nothing twice.
        const Notices told { "Begin", "ParDeleted 1", "ParDeleted 1", "ParDeleted 1", "ParDeleted 0", "End" };
        EXPECT_EQ(before.notices, told);
        EXPECT_EQ(after.notices, told);
        // The newcomer hears from the next notice on.
        EXPECT_EQ(joining.notices, (Notices { "ParDeleted 0", "End" }));
        if (kept) {
            // Leaving takes effect inside the run: the two remaining ParDeleted 1 notices no
            // longer reach it.
            EXPECT_EQ(kept->notices, (Notices { "Begin", "ParDeleted 1" }));
        }
        t->RemoveDisplayer(&joining);
    }
}

TEST_F(FormattedTextTest, DeletingRangesRemovesAndMergesParagraphs)
{
    // In the first case "efg" goes whole, then "d" with its end mark, then "h", and what is left
    // of paragraph 1 is joined to paragraph 0. The joining notice ends with 6, the length of the
    // merged "abcij/".
    struct Case {
        const char* text;
        Marker range;
        // When true, a range that starts earlier and reaches into the last paragraph stops short
        // of it: "ab\ncd" loses only "b" and keeps the end mark and "cd". A range wholly inside
        // the last paragraph is not held back, so "c" can still be deleted there.
        bool keepFinal;
        const char* shown;
        Notices notices;
    } cases[] = {
        { "abcd\nefg\nhij\n", Range(0, 3, 2, 1), true, "abcij/|",
            { "Begin", "ParDeleted 1", "ParModified 1 0 3 2", "ParModified 1 1 0 1", "ParModified 0 0 3 6",
                "ParDeleted 1", "End" } },
        { "ab\ncd", Range(0, 1, 1, 2), true, "a/|cd", { "Begin", "ParModified 1 0 1 1", "End" } },
        { "ab\ncd", Range(0, 1, 1, 2), false, "a", { "Begin", "ParModified 1 0 1 2", "ParModified 1 1 0 2",
                                                         "ParModified 0 0 1 1", "ParDeleted 1", "End" } },
        { "ab\ncd", Range(1, 0, 1, 1), true, "ab/|d", { "Begin", "ParModified 1 1 0 1", "End" } },
        { "ab\ncd\n", Range(0, 0, 1, 1), true, "d/|", { "Begin", "ParDeleted 0", "ParModified 1 0 0 1", "End" } },
        { "abc", Range(0, 1, 0, 1), true, "abc", { "Begin", "End" } },
    };
    for (const auto& c : cases) {
        auto t = Doc(c.text);
        RecordingDisplayer d;
        t->AddDisplayer(&d);
        Marker m = c.range;
        t->DeleteRange(m, c.keepFinal);
        EXPECT_EQ(Shown(*t), c.shown) << c.text;
        EXPECT_EQ(d.notices, c.notices) << c.text;
    }
}

TEST_F(FormattedTextTest, TypingOverASelectionInTheLastParagraphReplacesIt)
{
    auto t = Doc("ab\ncd");
    // The selection lies in the final paragraph, which has no end mark; the protection of a final
    // paragraph must not turn the replacement into a mere insertion.
    t->SetMarker(Range(1, 0, 1, 1), 0);
    Marker out;
    KwString old;
    t->ReplaceText("x", vivlet::test::PlainFont(), out, old, 1);
    EXPECT_EQ(Shown(*t), "ab/|xd");
    EXPECT_EQ(std::string(old), "c");
    EXPECT_EQ(t->GetMarker(0), Range(1, 0, 1, 1));
}

TEST_F(FormattedTextTest, BulletPrefixesSurviveDeletionAndAreMadeAnewInCopies)
{
    auto t = Doc("ab\ncd\n");
    Marker none;
    t->SetNumbering(0, 1, none, false, true);
    t->SetNumbering(1, 1, none, false, true);
    EXPECT_EQ(Shown(*t), "*>ab/|*>cd/|");
    // Indexes 0 to 2 cover the two prefix characters and "c", yet only "c" goes.
    Marker m = Range(1, 0, 1, 3);
    t->DeleteRange(m, true);
    EXPECT_EQ(Shown(*t), "*>ab/|*>d/|");

    // The selection spans prefix, "d" and end mark, 2 + 1 + 1 characters. Plain text leaves the
    // prefix out, while CopyText gives the copy the numbering and its own prefix.
    t->SetMarker(Range(1, 0, 1, 4), 0);
    EXPECT_EQ(std::string(t->ExtractPlainText()), "d\n");
    FormattedText copy(nullptr);
    t->CopyText(copy);
    EXPECT_EQ(Shown(copy), "*>d/|");
    EXPECT_EQ(copy.GetPar(0)->GetNumbering(), 1);
    EXPECT_EQ(copy.GetPar(0)->GetLeftIndent(), 12);
    ASSERT_EQ(copy.GetNumOfFonts(), 2) << "the text font and the bullet font, in the copy's own table";
    EXPECT_STREQ(copy.GetFont(copy.GetPar(0)->GetChar(0)->font)->logFont.lfFaceName, "Symbol");
}

TEST_F(FormattedTextTest, AHookTakesOverReplacementsMarkerMovesAndDrags)
{
    auto t = Doc("abc");
    RecordingExit exit;
    // While the hook refuses, neither the text nor the marker may change, though both calls still
    // reach it and are recorded.
    exit.refuse = true;
    t->SetReplaceTextExit(&exit);
    Marker out;
    KwString old;
    t->ReplaceText("x", vivlet::test::PlainFont(), out, old, 2);
    t->SetMarkerWithExit(Range(0, 1, 0, 2), 0);
    EXPECT_EQ(Shown(*t), "abc");
    EXPECT_EQ(t->GetMarker(0), Range(0, 0, 0, 0));
    exit.refuse = false;
    t->SetMarkerWithExit(Range(0, 1, 0, 2), 0);
    t->ReplaceText("x", vivlet::test::PlainFont(), out, old, 1);
    EXPECT_EQ(Shown(*t), "axc");
    // Dragging does nothing to the text here; the call is only handed to the hook.
    t->BeginDrag("x", nullptr, 3);
    t->EndDrag();
    EXPECT_EQ(exit.calls, (Notices { "ReplaceText 2", "SetMarker 0", "SetMarker 0", "ReplaceText 1", "BeginDrag x 3",
                              "EndDrag" }));
    t->SetReplaceTextExit(nullptr);
    // Without a hook the drag has no receiver, and the count stays at the six calls recorded
    // before.
    t->BeginDrag("y", nullptr, 1);
    EXPECT_EQ(exit.calls.size(), 6u);
}

TEST_F(FormattedTextTest, MappedCharactersUseTheOneEntryCacheForARun)
{
    auto source = Doc("ab");
    // The target's own font differs from the source's, so the source font becomes entry 1 there.
    // Different indexes on the two sides make a character that was copied unmapped show up.
    auto target = Doc("xyz", PlainFont(12, true));
    target->FindOrAddFont(*source->GetFont(0));
    ASSERT_EQ(target->GetNumOfFonts(), 2);
    target->GetFont(1)->AddUsage(1);

    // The first element holds the source index last mapped, the second its index in the target; -1
    // matches no font, so the first character forces a search.
    short cache[2] = { -1, -1 };
    FormattedText::Zeichen a = source->MapCharTo(*source->GetPar(0)->GetChar(0), *target, cache);
    EXPECT_EQ(a.font, 1);
    EXPECT_EQ(cache[0], 0);
    EXPECT_EQ(cache[1], 1);
    // One use was added by hand above, and the mapping counts the new character as the second.
    EXPECT_EQ(target->GetFont(1)->GetUsage(), 2);
    // A cached answer is taken without a search, even a wrong one.
    short stale[2] = { 0, 0 };
    EXPECT_EQ(source->MapCharTo(*source->GetPar(0)->GetChar(1), *target, stale).font, 0);

    FormattedText::Zeichen bullet(static_cast<char>(0xB7), 7);
    // Index 7 exists in neither table, so any lookup of it would show. Of the two flag bits set,
    // 0x02 is cleared by the mapping and 0x04 stays.
    bullet.flags = 0x06;
    FormattedText::Zeichen mapped = source->MapCharTo(bullet, *target, cache);
    EXPECT_EQ(mapped.font, 7) << "inheriting characters keep their index";
    EXPECT_EQ(mapped.flags, 0x04);
}

TEST_F(FormattedTextTest, TheApplicationServesItsTextsWhileEitherLives)
{
    auto app = std::make_unique<FormattedTextApplication>();
    RecordingDisplayer d;
    auto t = std::make_unique<FormattedText>(app.get());
    t->AddDisplayer(&d);
    EXPECT_FALSE(app->AddFormattedText(t.get())) << "served since its construction";
    app->SetDisplayedLinkMode(3);
    EXPECT_EQ(d.notices, (Notices { "Links" }));
    // Here the application goes first and must clear the pointer its text holds, so that the
    // text's own end does not reach back to it. The block below tries the opposite order.
    app.reset();
    EXPECT_EQ(t->GetApplication(), nullptr);
    t.reset();

    auto other = std::make_unique<FormattedTextApplication>();
    {
        FormattedText served(other.get());
        EXPECT_FALSE(other->RemoveFormattedText(nullptr));
    }
    // The cast pointer is merely an address that is not in the list. It may be compared but not
    // followed, since no FormattedText lies there.
    EXPECT_FALSE(other->RemoveFormattedText(reinterpret_cast<FormattedText*>(other.get())));
}

namespace {

// A host's link kind that does not give its own copy: copying it throws.
class HostLink : public KwLink {
public:
    void* GetIDAdress() override
    {
        // The address of this static is the kind's identity, one for the whole class and different
        // from that of other kinds; its value does not matter.
        static char kind;
        return &kind;
    }
};

class CountingApplication : public FormattedTextApplication {
public:
    // Counts the call before passing it on, so even a refused addition raises the count, as the
    // second one at the end of the test does.
    bool AddFormattedText(FormattedText* text) override
    {
        ++added;
        return FormattedTextApplication::AddFormattedText(text);
    }
    int added = 0;
};

} // namespace

TEST_F(FormattedTextTest, AConstructorThatThrowsLeavesNothingWithTheApplication)
{
    CountingApplication app;
    HostLink host;
    KwLinkList links { &host };
    const char* rtf = "{\\rtf1 x\\par y\\par{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt a\\par b\\par c}}}";
    EXPECT_THROW(FormattedText(&app, rtf, true, &links, true, nullptr, -1, 1.0), KwLink::KindMismatch);
    // The text registers itself only after its content is read, so a constructor that throws
    // during reading has nothing to take back.
    EXPECT_EQ(app.added, 0);
    // Had the unfinished text been listed, this walk would reach an object that no longer exists.
    app.SetDisplayedLinkMode(3); // walks only the texts that exist

    FormattedText made(&app, "{\\rtf1 a}", true, nullptr, false, nullptr, -1, 1.0);
    EXPECT_EQ(app.added, 1);
    EXPECT_FALSE(app.AddFormattedText(&made)) << "served once made";
}

TEST_F(FormattedTextTest, AnEntryAHostChangesIsFoundUnderItsNewValues)
{
    auto t = Doc("ab");
    FormattedText::Font* entry = t->GetFont(0);
    // Writing through the pointer tells the table nothing, so a lookup must not trust a key noted
    // when the entry was made.
    entry->color = 0x00FF00;
    entry->logFont.lfWeight = 700;
    FormattedText::Font changed(*entry);
    EXPECT_EQ(t->FindOrAddFont(changed), 0);
    EXPECT_EQ(t->GetNumOfFonts(), 1);
    // Its former values are no longer entry 0's.
    FormattedText::Font former = PlainFont();
    // The old look matches no entry any more and gets a new one, while the changed look goes on
    // being found at 0.
    EXPECT_EQ(t->FindOrAddFont(former), 1);
    EXPECT_EQ(t->FindOrAddFont(changed), 0);
}

TEST_F(FormattedTextTest, AnEntryChangedThroughAPointerKeptAcrossLookupsIsFound)
{
    auto t = Doc("ab");
    FormattedText::Font* entry = t->GetFont(0);
    FormattedText::Font other = PlainFont(20);
    t->FindOrAddFont(other); // a lookup between the pointer's making and its use
    entry->color = 0x0000FF;
    FormattedText::Font changed(*entry);
    // The count is taken after the other font went in, so it is compared with the lookup of the
    // changed entry alone.
    const int fonts = t->GetNumOfFonts();
    EXPECT_EQ(t->FindOrAddFont(changed), 0);
    EXPECT_EQ(t->GetNumOfFonts(), fonts) << "no duplicate entry";
}

// A full table's stand-in keeps the letters and links of the text it is given to: an entry of the
// same character set, link and host texts, of the same face where there is one, else one of the
// set without any, added in the room held back for them once per set.
TEST_F(FormattedTextTest, AFullFontTableAnswersAnEntryOfTheSameSetAndLink)
{
    FormattedText t(nullptr);
    FormattedText::Font f = PlainFont();
    const int room = FormattedText::kFontTableSize - FormattedText::kStandInRoom;
    FillFontTable(t, f);
    // Entries are altered in place to plant the candidates: two of another set with different
    // faces, one with a link, one with a host text. All remain in use.
    t.GetFont(1234)->logFont.lfCharSet = 204;
    t.GetFont(2345)->logFont.lfCharSet = 204;
    t.GetFont(2345)->SetFaceName("Times");
    KwLink target;
    target.SetLink("http://x/1");
    t.GetFont(3456)->SetLink(&target);
    t.GetFont(4567)->hostText1 = "note";
    f.color = 0xABCDEF;
    EXPECT_EQ(t.FindOrAddFont(f), 0);
    // Letters of another set keep their set: an entry of it stands in, of the same face first.
    f.logFont.lfCharSet = 204;
    EXPECT_EQ(t.FindOrAddFont(f), 1234);
    f.SetFaceName("Times");
    EXPECT_EQ(t.FindOrAddFont(f), 2345);
    // A link or host text stands in only for itself.
    f = PlainFont();
    f.color = 0xABCDEF;
    f.SetLink(&target);
    EXPECT_EQ(t.FindOrAddFont(f), 3456);
    KwLink other;
    other.SetLink("http://x/2");
    f.SetLink(&other);
    EXPECT_EQ(t.FindOrAddFont(f), 0) << "a link no entry has is left off";
    f.SetLink(nullptr);
    f.hostText1 = "note";
    EXPECT_EQ(t.FindOrAddFont(f), 4567);
    f.hostText1 = "other";
    EXPECT_EQ(t.FindOrAddFont(f), 0);
    // A set no entry has: one entry of it is added, with neither link nor host text, once.
    f.logFont.lfCharSet = 238;
    f.SetLink(&other);
    const short added = t.FindOrAddFont(f);
    // The index equals room, the first entry of the held-back part: the ordinary part offered none
    // of set 238.
    EXPECT_EQ(added, room);
    EXPECT_EQ(t.GetFont(added)->logFont.lfCharSet, 238);
    EXPECT_EQ(t.GetFont(added)->link, nullptr);
    EXPECT_STREQ(t.GetFont(added)->hostText1, "");
    f.SetLink(nullptr);
    f.color = 5;
    EXPECT_EQ(t.FindOrAddFont(f), added) << "the set's entry stands in from then on";
    EXPECT_EQ(t.GetNumOfFonts(), room + 1);
    // Every set fits in the room held back, and no entry of it is taken for another font.
    for (int set = 0; set < 256; ++set) {
        f.logFont.lfCharSet = static_cast<BYTE>(set);
        const short n = t.FindOrAddFont(f);
        EXPECT_EQ(t.GetFont(n)->logFont.lfCharSet, set);
    }
    EXPECT_LE(t.GetNumOfFonts(), FormattedText::kFontTableSize);
    f = PlainFont();
    f.color = 77;
    EXPECT_EQ(t.FindOrAddFont(f), 77) << "equal entries are still found";
    t.GetFont(500)->RemoveUsage(1);
    f.color = 0xABCDEF;
    EXPECT_EQ(t.FindOrAddFont(f), 500) << "a freed entry is reused";
    // The sets' entries are unused, yet never taken for another font.
    const unsigned long colour = t.GetFont(added)->color;
    f.color = 0xABCDEE;
    EXPECT_EQ(t.GetFont(t.FindOrAddFont(f))->logFont.lfCharSet, 0);
    EXPECT_EQ(t.GetFont(added)->logFont.lfCharSet, 238);
    EXPECT_EQ(t.GetFont(added)->color, colour);
}

// In the symbol set a code's picture is its face's: a full table's stand-in for a symbol face is an
// entry of that face, never another symbol face's, each face having its own entry in the room.
// Past the faces' room the codes are shown as plain letters, and the log says so.
TEST_F(FormattedTextTest, AFullFontTableStandsInForASymbolFaceWithThatFaceOnly)
{
    FormattedText t(nullptr);
    FormattedText::Font f = PlainFont();
    FillFontTable(t, f);
    FormattedText::Font* pictures = t.GetFont(1234);
    pictures->logFont.lfCharSet = SYMBOL_CHARSET;
    pictures->SetFaceName("Pictures");
    f.logFont.lfCharSet = SYMBOL_CHARSET;
    f.color = 0xABCDEF;
    f.SetFaceName("Pictures");
    EXPECT_EQ(t.FindOrAddFont(f), 1234);
    // Looks up the current font under another face and returns set and face of the entry that
    // answered, such as "2 Letters", where 2 is SYMBOL_CHARSET.
    const auto faceOf = [&](const char* face) {
        f.SetFaceName(face);
        const FormattedText::Font* entry = t.GetFont(t.FindOrAddFont(f));
        return std::to_string(entry->logFont.lfCharSet) + " " + entry->logFont.lfFaceName;
    };
    const int fonts = t.GetNumOfFonts();
    EXPECT_EQ(faceOf("Letters"), "2 Letters");
    EXPECT_EQ(faceOf("Letters"), "2 Letters");
    EXPECT_EQ(t.GetNumOfFonts(), fonts + 1) << "each face's entry is added once";
    // Starts at 1 because "Letters" has already taken one place. "Pictures" took none, having an
    // entry in the ordinary part, so this loop fills the symbol room exactly.
    for (int i = 1; i < FormattedText::kSymbolStandInRoom; ++i)
        EXPECT_EQ(faceOf(("Face" + std::to_string(i)).c_str()), "2 Face" + std::to_string(i));
    EXPECT_EQ(faceOf("Letters"), "2 Letters");
    EXPECT_EQ(faceOf("Pictures"), "2 Pictures");
    EXPECT_EQ(faceOf("One too many"), "0 Arial");
    EXPECT_NE(std::string(TraceLog::GetLastLogEntry()).find("One too many"), std::string::npos);
    // The other sets still have their room.
    for (int set = 0; set < 256; ++set) {
        f.logFont.lfCharSet = static_cast<BYTE>(set);
        // The face is still "One too many", which has no symbol entry, so the symbol set answers
        // with set 0 while the other sets answer with themselves.
        EXPECT_EQ(t.GetFont(t.FindOrAddFont(f))->logFont.lfCharSet, set == SYMBOL_CHARSET ? 0 : set);
    }
    EXPECT_LE(t.GetNumOfFonts(), FormattedText::kFontTableSize);
}

TEST_F(FormattedTextTest, EditsStayOutOfPrefixesAndBehindEndMarksAndKeepTheMarkersInside)
{
    auto t = Doc("ab\ncd\n");
    Marker none;
    t->SetNumbering(1, 1, none, false, true);
    auto x = Doc("x");
    Marker inserted;
    t->InsertText(1, 0, *x, inserted);
    EXPECT_EQ(Shown(*t), "ab/|*>xcd/|") << "a caret before the bullet types behind it";
    EXPECT_EQ(inserted, Range(1, 2, 1, 3));

    // (0, 3) is behind paragraph 0's end mark: the start of paragraph 1.
    t->InsertText(0, 3, *x, inserted);
    EXPECT_EQ(Shown(*t), "ab/|*>xxcd/|");
    // Starting behind the end mark of paragraph 0, the range counts as starting in paragraph 1.
    // The two paragraphs are not joined, the prefix stays, and only one "x" goes.
    Marker behind = Range(0, 3, 1, 3);
    t->DeleteRange(behind, true);
    EXPECT_EQ(Shown(*t), "ab/|*>xcd/|");

    // In "*>xcd/" index 5 is the end mark and 6 the place behind it, so both markers lie within
    // what is deleted next.
    t->SetMarker(Range(1, 5, 1, 6), 0);
    t->SetMarker(Range(1, 6, 1, 6), 1);
    // From the start of its text on, the paragraph goes whole, its bullet with it.
    Marker tail = Range(1, 2, 1, 6);
    t->DeleteRange(tail, false);
    EXPECT_EQ(Shown(*t), "ab/|");
    // Both markers must land on a position that still exists: the start of the empty paragraph
    // that has moved up to index 1.
    EXPECT_EQ(t->GetMarker(0), Range(1, 0, 1, 0));
    EXPECT_EQ(t->GetMarker(1), Range(1, 0, 1, 0));
}
