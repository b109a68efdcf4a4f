// Random edits of random documents, checking after every step what every document keeps true.
#include "FormattedTextFixture.h"
#include "EditorKeys.h"
#include "RandomEdits.h"
#include "RecordingDisplayer.h"

#include <random>
#include <sstream>

using namespace vivlet::test;
using Marker = FormattedText::Marker;
using Position = FormattedText::Position;

namespace {

// What holds after every operation; the empty string when all does.
std::string Broken(FormattedText& t, bool unprefixedBullets = false)
{
    std::ostringstream out;
    const int pars = t.GetNumOfPars();
    if (pars < 1)
        return "no paragraph";
    std::vector<int> recount(static_cast<size_t>(t.GetNumOfFonts()), 0), prefix(recount.size(), 0);
    for (int p = 0; p < pars; ++p) {
        FormattedText::Absatz* P = t.GetPar(p);
        const auto& chars = P->GetChars();
        int ends = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            const auto& c = chars[i];
            ends += c.code == 10;
            if (c.code == 10 && i + 1 != chars.size())
                out << "paragraph " << p << " holds an end mark inside; ";
            // A bulleted paragraph has its prefix, or none while an import is unfinished.
            if (c.HasNoVisibleSelection() && (P->GetNumbering() != 1 || i >= 2))
                out << "paragraph " << p << " character " << i << " is generated out of place; ";
            if (c.IsInherited()) {
                if (c.font >= 0 && c.font < t.GetNumOfFonts())
                    ++prefix[static_cast<size_t>(c.font)];
                continue;
            }
            if (c.font < 0 || c.font >= t.GetNumOfFonts())
                out << "paragraph " << p << " character " << i << " has font " << c.font << "; ";
            else
                ++recount[static_cast<size_t>(c.font)];
        }
        if (ends != (p + 1 < pars ? 1 : 0))
            out << "paragraph " << p << " has " << ends << " end marks; ";
        const bool prefixed = !chars.empty() && chars[0].HasNoVisibleSelection();
        if (P->GetNumbering() == 1 && prefixed
            && (chars.size() < 2 || chars[0].code != 0xB7 || chars[1].code != 9 || !chars[1].HasNoVisibleSelection()))
            out << "paragraph " << p << " has a broken bullet; ";
        if (P->GetNumbering() == 1 && !prefixed && !unprefixedBullets)
            out << "paragraph " << p << " lacks its bullet; ";
    }
    // The caret's reference: the font it names is the one of GetCursor.
    FormattedText::Font* caret = nullptr;
    for (int i = 0; i < t.GetNumOfFonts(); ++i) {
        FormattedText::Font* f = t.GetFont(i);
        // Characters and prefix characters count exactly, and the caret's font once more.
        const int expected = recount[static_cast<size_t>(i)] + prefix[static_cast<size_t>(i)];
        const int extra = f->GetUsage() - expected;
        if (extra == 1 && !caret)
            caret = f;
        else if (extra != 0)
            out << "font " << i << " counts " << f->GetUsage() << " for " << recount[static_cast<size_t>(i)]
                << " characters and " << prefix[static_cast<size_t>(i)] << " prefix characters; ";
    }
    for (int k = 0; k < 2; ++k) {
        Marker m = t.GetMarker(k);
        for (Position q : { m.start, m.end })
            if (q.paragraph < 0 || q.paragraph >= pars || q.index < 0 || q.index > t.GetPar(q.paragraph)->GetNumOfChars())
                out << "marker " << k << " lies outside the text; ";
    }
    return out.str();
}

// The characters that show, with '/' for paragraph ends and '|' between paragraphs.
std::string Visible(FormattedText& t)
{
    std::string out;
    for (int p = 0; p < t.GetNumOfPars(); ++p) {
        if (p)
            out += '|';
        for (const auto& c : t.GetPar(p)->GetChars())
            if (!c.HasNoVisibleSelection())
                out += c.code == 10 ? '/' : static_cast<char>(c.code);
    }
    return out;
}

void EditAtRandom(unsigned seed, int steps, bool withExit)
{
    Edits e(seed);
    // A third of the documents are read from RTF, half of them left unfinished, whose last
    // paragraph may be bulleted without its prefix.
    const int kind = e.Below(6);
    const bool unfinished = kind == 1;
    auto t = kind <= 1 ? e.RtfDocument(kind == 0) : e.Document();
    RecordingDisplayer d;
    d.keep = 64;
    t->AddDisplayer(&d);
    RecordingExit exit;
    if (withExit)
        t->SetReplaceTextExit(&exit);
    ASSERT_EQ(Broken(*t, unfinished), "") << "seed " << seed << " built " << Shown(*t);
    for (int step = 0; step < steps; ++step) {
        std::string before = Shown(*t);
        const std::string visible = Visible(*t);
        const std::string what = e.Step(*t);
        std::string broken = Broken(*t, unfinished);
        ASSERT_EQ(broken, "") << "seed " << seed << " step " << step << " (" << what << ") on " << before
                              << " gave " << Shown(*t);
        // Numbering adds and removes prefixes only.
        if (what == "numbering") {
            ASSERT_EQ(Visible(*t), visible) << "seed " << seed << " step " << step << " on " << before;
        }
    }
}

} // namespace

TEST_F(FormattedTextTest, TypingOverTheSelectedLetterOfTheLastParagraphKeepsTheInvariants)
{
    auto t = Doc("ab\ncd");
    t->SetMarker(Range(1, 0, 1, 1), 0);
    Marker out;
    KwString old;
    t->ReplaceText("x", PlainFont(), out, old, 1);
    EXPECT_EQ(Broken(*t), "");
    EXPECT_EQ(Shown(*t), "ab/|xd");
}

TEST_F(FormattedTextTest, RandomEditsKeepTheDocumentWhole)
{
    for (unsigned seed = 1; seed <= 300; ++seed)
        EditAtRandom(seed, 120, seed % 3 == 0);
}

TEST_F(FormattedTextTest, NumberingOfAParagraphWithoutItsPrefixKeepsItsText)
{
    // An import left unfinished marks the last paragraph bulleted before its prefix is made.
    auto t = std::make_unique<FormattedText>(nullptr, "{\\rtf1{\\pn\\pnlvlblt}wxyz}", false, nullptr, false,
        nullptr, -1, 1.0);
    ASSERT_EQ(t->GetPar(0)->GetNumbering(), 1);
    Marker none;
    t->SetNumbering(0, 0, none, false, true);
    EXPECT_EQ(Shown(*t), "wxyz");
    t->SetNumbering(0, 1, none, false, true);
    EXPECT_EQ(Shown(*t), "*>wxyz");
    t->SetNumbering(0, 0, none, false, true);
    EXPECT_EQ(Shown(*t), "wxyz");

    auto joined = std::make_unique<FormattedText>(nullptr, "{\\rtf1 ab\\par{\\pn\\pnlvlblt}cdef}", false,
        nullptr, false, nullptr, -1, 1.0);
    ASSERT_EQ(Shown(*joined), "ab/|cdef");
    Marker m = Range(0, 1, 1, 1);
    joined->DeleteRange(m, false);
    EXPECT_EQ(Shown(*joined), "adef");
}

TEST_F(FormattedTextTest, UndoingAReplacementGivesBackTheDocument)
{
    // The hook keeps what each replacement removed and replays it over what it inserted, as a
    // host's undo does.
    auto undone = [](FormattedText& t, Marker range, FormattedText* newText) {
        RecordingExit exit;
        t.SetReplaceTextExit(&exit);
        t.SetMarker(range, 0);
        Marker inserted;
        FormattedText old(nullptr);
        t.ReplaceText(newText, inserted, old, 1);
        t.SetMarker(inserted, 0);
        Marker back;
        FormattedText again(nullptr);
        t.ReplaceText(&old, back, again, 1);
        t.SetReplaceTextExit(nullptr);
    };

    // Each case's replacement, undone, gives back the text and its paragraph formats.
    auto bulleted = [](const char* text, std::initializer_list<int> paragraphs) {
        auto t = Doc(text);
        Marker none;
        for (int p : paragraphs)
            t->SetNumbering(p, 1, none, false, true);
        return t;
    };
    // An import left unfinished, whose empty final paragraph may be bulleted.
    auto imported = [](const char* rtf) {
        return std::make_unique<FormattedText>(nullptr, rtf, false, nullptr, false, nullptr, -1, 1.0);
    };
    struct Case {
        const char* what;
        std::unique_ptr<FormattedText> text;
        Marker range;
        const char* piece;
        std::string shown;
    };
    Case cases[] = {
        { "all", Doc("ab\ncd\n"), Range(0, 0, 2, 0), "x", "ab/|cd/|" },
        // Two bulleted paragraphs and a centred one merge into the first one's numbering and
        // the last one's alignment; the old text gives each its own back.
        { "merge", bulleted("one\ntwo\nthree\n", { 0, 1 }), Range(0, 3, 2, 4), "x", "*>one/|*>two/|three/|" },
        // A line typed at the final paragraph goes again whole.
        { "line", Doc("ab\n"), Range(1, 0, 1, 0), "x\n", "ab/|" },
        // Behind the end mark of a bulleted paragraph: what the caret replaced is nothing, not
        // that paragraph's bullet.
        { "lines", bulleted("ab\n", { 0 }), Range(0, 5, 0, 5), "x\ny", "*>ab/|" },
        // A bulleted final paragraph gives a bullet alone as the old text, which is no text.
        { "bulleted final", imported("{\\rtf1 ab\\par{\\pn\\pnlvlblt}}"), Range(1, 0, 1, 0), "x\n", "ab/|" },
        { "into bulleted final", imported("{\\rtf1 ab\\par cd\\par{\\pn\\pnlvlblt}}"), Range(0, 1, 2, 0),
            "x\n", "ab/|cd/|" },
    };
    cases[1].text->SetAlignment(2, 1);
    for (Case& c : cases) {
        FormattedText& t = *c.text;
        ASSERT_EQ(Shown(t), c.shown) << c.what;
        const std::string visible = Visible(t), formats = ParagraphFormats(t);
        auto piece = Doc(c.piece);
        undone(t, c.range, piece.get());
        EXPECT_EQ(Visible(t), visible) << c.what << " gave " << Shown(t);
        EXPECT_EQ(ParagraphFormats(t), formats) << c.what;
    }

    for (unsigned seed = 1; seed <= 300; ++seed) {
        Edits e(seed);
        const int kind = e.Below(3);
        auto t = kind == 0 ? e.RtfDocument(e.Below(2) == 0) : e.Document();
        for (int step = 0; step < 10; ++step) {
            // Edited text ends with its empty final paragraph, as the editor keeps it.
            t->EnsureLastCR();
            // The text and its paragraph formats come back whole.
            const std::string before = Visible(*t), formats = ParagraphFormats(*t);
            const Marker range = e.AnyRange(*t);
            if (t->GetNumOfPars() == 1)
                break; // an empty text has no end mark yet
            // One draw after another, so every compiler makes the same pieces.
            std::unique_ptr<FormattedText> piece;
            if (e.Below(2)) {
                const auto font = e.AnyFont();
                piece = Doc(e.Text(8).c_str(), font);
            } else {
                piece = e.Document();
            }
            undone(*t, range, piece.get());
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " range " +
                                      std::to_string(range.start.paragraph) + "," + std::to_string(range.start.index) +
                                      "-" + std::to_string(range.end.paragraph) + "," +
                                      std::to_string(range.end.index);
            ASSERT_EQ(Visible(*t), before) << where;
            ASSERT_EQ(ParagraphFormats(*t), formats) << where;
        }
    }
}
