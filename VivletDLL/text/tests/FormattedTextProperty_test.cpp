// Random edits of random documents, checking after every step what every document keeps true.
#include "FormattedTextFixture.h"
#include "RandomEdits.h"
#include "RecordingDisplayer.h"

#include <random>
#include <sstream>

using namespace vivlet::test;
using Marker = FormattedText::Marker;
using Position = FormattedText::Position;

namespace {

// What holds after every operation; the empty string when all does.
std::string Broken(FormattedText& t)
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
            if (c.HasNoVisibleSelection() != (P->GetNumbering() == 1 && i < 2))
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
        if (P->GetNumbering() == 1 && (chars.size() < 2 || chars[0].code != 0xB7 || chars[1].code != 9))
            out << "paragraph " << p << " lacks its bullet; ";
    }
    // The caret's reference: the font it names is the one of GetCursor.
    FormattedText::Font* caret = nullptr;
    for (int i = 0; i < t.GetNumOfFonts(); ++i) {
        FormattedText::Font* f = t.GetFont(i);
        int expected = recount[static_cast<size_t>(i)];
        int extra = f->GetUsage() - expected;
        if (f->inherited == 0) {
            if (extra == 1 && !caret)
                caret = f;
            else if (extra != 0)
                out << "font " << i << " counts " << f->GetUsage() << " for " << expected << "; ";
        } else if (extra < prefix[static_cast<size_t>(i)] || (extra - (extra % 2)) < prefix[static_cast<size_t>(i)]) {
            out << "bullet font " << i << " counts " << f->GetUsage() << " for " << prefix[static_cast<size_t>(i)]
                << " prefix characters; ";
        }
    }
    for (int k = 0; k < 2; ++k) {
        Marker m = t.GetMarker(k);
        for (Position q : { m.start, m.end })
            if (q.paragraph < 0 || q.paragraph >= pars || q.index < 0 || q.index > t.GetPar(q.paragraph)->GetNumOfChars())
                out << "marker " << k << " lies outside the text; ";
    }
    return out.str();
}

void EditAtRandom(unsigned seed, int steps, bool withExit)
{
    Edits e(seed);
    // A third of the documents are read from RTF.
    auto t = e.Below(3) == 0 ? e.RtfDocument() : e.Document();
    RecordingDisplayer d;
    d.keep = 64;
    t->AddDisplayer(&d);
    RecordingExit exit;
    if (withExit)
        t->SetReplaceTextExit(&exit);
    ASSERT_EQ(Broken(*t), "") << "seed " << seed << " built " << Shown(*t);
    for (int step = 0; step < steps; ++step) {
        std::string before = Shown(*t);
        const std::string what = e.Step(*t);
        std::string broken = Broken(*t);
        ASSERT_EQ(broken, "") << "seed " << seed << " step " << step << " (" << what << ") on " << before
                              << " gave " << Shown(*t);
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
