// Random edits of random documents, checking after every step what every document keeps true.
#include "FormattedTextFixture.h"
#include "RecordingDisplayer.h"

#include <random>
#include <sstream>

using namespace vivlet::test;
using Marker = FormattedText::Marker;
using Position = FormattedText::Position;

namespace {

class Edits {
public:
    Edits(unsigned seed) : random(seed) { }

    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); }

    std::string Text(int maxLength)
    {
        static const char letters[] = "abc de\xE4\n  fg\n";
        std::string s;
        for (int n = Below(maxLength + 1); n > 0; --n)
            s += letters[Below(sizeof letters - 1)];
        return s;
    }

    FormattedText::Font AnyFont()
    {
        return PlainFont(8 + Below(3) * 4, Below(2) == 1, static_cast<unsigned long>(Below(3)) * 0x404040);
    }

    Position AnyPosition(FormattedText& t)
    {
        int p = Below(t.GetNumOfPars());
        return Position(p, Below(t.GetPar(p)->GetNumOfChars() + 1));
    }

    Marker AnyRange(FormattedText& t)
    {
        Position a = AnyPosition(t), b = AnyPosition(t);
        return a > b ? Marker(b, a, false) : Marker(a, b, false);
    }

    // A document of several fonts, some paragraphs bulleted.
    std::unique_ptr<FormattedText> Document()
    {
        auto t = Doc(Text(40).c_str(), AnyFont());
        for (int pieces = Below(4); pieces > 0; --pieces) {
            auto piece = Doc(Text(12).c_str(), AnyFont());
            Position at = AnyPosition(*t);
            Marker inserted;
            t->InsertText(at.paragraph, at.index, *piece, inserted);
        }
        Marker none;
        for (int p = 0; p < t->GetNumOfPars(); ++p)
            if (Below(3) == 0)
                t->SetNumbering(p, 1, none, false, true);
        return t;
    }

    std::mt19937 random;
};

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
    auto t = e.Document();
    RecordingDisplayer d;
    d.keep = 64;
    t->AddDisplayer(&d);
    RecordingExit exit;
    if (withExit)
        t->SetReplaceTextExit(&exit);
    ASSERT_EQ(Broken(*t), "") << "seed " << seed << " built " << Shown(*t);
    for (int step = 0; step < steps; ++step) {
        std::string before = Shown(*t), what;
        switch (e.Below(6)) {
        case 0: {
            Marker m = e.AnyRange(*t);
            t->SetMarker(m, 0);
            std::string text = e.Text(6);
            Marker out;
            KwString old;
            t->ReplaceText(text.c_str(), e.AnyFont(), out, old, 1);
            what = "replace with '" + text + "'";
            break;
        }
        case 1: {
            Marker m = e.AnyRange(*t);
            t->DeleteRange(m, e.Below(2) == 0);
            what = "delete";
            break;
        }
        case 2: {
            auto piece = e.Below(2) ? Doc(e.Text(10).c_str(), e.AnyFont()) : e.Document();
            Position at = e.AnyPosition(*t);
            Marker inserted;
            t->InsertText(at.paragraph, at.index, *piece, inserted);
            what = "insert";
            break;
        }
        case 3: {
            FormattedText::TextAttribute a(false);
            a.weight = e.Below(2) ? 700 : 400;
            a.hasWeight = true;
            a.sizeDelta = e.Below(5) - 2;
            a.hasSizeDelta = true;
            a.numbering = e.Below(2);
            a.hasNumbering = e.Below(3) == 0;
            t->SetRangeAttributes(e.AnyRange(*t), a);
            what = "attributes";
            break;
        }
        case 4: {
            Marker adjust = e.AnyRange(*t);
            t->SetNumbering(e.Below(t->GetNumOfPars()), e.Below(2), adjust, e.Below(2) == 0, true);
            what = "numbering";
            break;
        }
        default: {
            Marker m = e.AnyRange(*t);
            m.selectUnit = e.Below(3);
            t->SetMarkerWithExit(m, e.Below(2));
            what = "marker";
            break;
        }
        }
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
