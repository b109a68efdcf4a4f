// Random documents and positions for the property tests: several fonts, some paragraphs
// bulleted, seeded.
#pragma once

#include "FormattedTextFixture.h"

#include <random>
#include <string>

namespace vivlet::test {

// Builds random documents and applies random edits to them, drawing its choices from one seeded
// generator. Text and font helpers feed the document builders, position and range helpers read the
// document's present size, and Step joins both to change a document in place. Since the draws
// share one sequence, an added, dropped or reordered draw changes what a seed produces from there
// on.
class Edits {
public:
    using Marker = FormattedText::Marker;
    using Position = FormattedText::Position;

    Edits(unsigned seed) : random(seed) { }

    // Gives 0 to n - 1, or 0 for n of zero or less, in which case nothing is drawn. The remainder
    // is taken unsigned, so it cannot turn negative.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); }

    std::string Text(int maxLength)
    {
        // The 13 characters include two line feeds, a double blank and the byte 0xE4, which is
        // negative where char is signed. The - 1 below keeps the closing zero byte out of the
        // draw.
        static const char letters[] = "abc de\xE4\n  fg\n";
        std::string s;
        // The length is drawn once, from 0 to maxLength inclusive, so an empty text is a regular
        // result.
        for (int n = Below(maxLength + 1); n > 0; --n)
            s += letters[Below(sizeof letters - 1)];
        return s;
    }

    FormattedText::Font AnyFont()
    {
        return PlainFont(8 + Below(3) * 4, Below(2) == 1, static_cast<unsigned long>(Below(3)) * 0x404040);
    }

    FormattedText::Position AnyPosition(FormattedText& t)
    {
        // The paragraph comes first because it limits the index. The + 1 admits the place behind
        // the last character: 4 characters give 0 to 4, an empty paragraph gives 0.
        int p = Below(t.GetNumOfPars());
        return Position(p, Below(t.GetPar(p)->GetNumOfChars() + 1));
    }

    FormattedText::Marker AnyRange(FormattedText& t)
    {
        Position a = AnyPosition(t), b = AnyPosition(t);
        // The smaller position goes first; two equal positions make an empty range.
        return a > b ? Marker(b, a, false) : Marker(a, b, false);
    }

    // A document read from RTF of random pieces: groups, styles, sizes, faces, colours, bullets,
    // paragraph properties and links.
    std::unique_ptr<FormattedText> RtfDocument(bool finish = true)
    {
        // Braces need not balance, as some pieces only open groups and one only closes. The link
        // piece leaves two groups open, so what follows belongs to the link's text until they are
        // closed.
        static const char* const pieces[] = { "ab", " c", "\\'e4", "\\par ", "\\line ", "{\\b ", "{\\i ", "}",
            "\\ul ", "\\ulnone ", "\\b0 ", "\\fs16 ", "\\fs32 ", "\\f1 ", "\\f0 ", "\\cf1 ", "\\plain ",
            "\\tab ", "\\pard ", "\\qc ", "\\li720 ", "\\fi-360 ", "\\tqr\\tx2880 ",
            "{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}", "{\\pntext\\f2\\'B7\\tab}",
            "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt ",
            "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt\\f2}}" };
        std::string rtf = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Box Gasp;}{\\f2\\ftech Symbol;}}"
                          "{\\colortbl;\\red64\\green64\\blue64;}";
        for (int n = Below(30); n > 0; --n)
            rtf += pieces[Below(sizeof pieces / sizeof pieces[0])];
        return std::make_unique<FormattedText>(nullptr, (rtf + "}").c_str(), finish, nullptr, false, nullptr, -1, 1.0);
    }

    // A document of several fonts, some paragraphs bulleted.
    std::unique_ptr<FormattedText> Document()
    {
        auto t = Doc(Text(40).c_str(), AnyFont());
        for (int pieces = Below(4); pieces > 0; --pieces) {
            auto piece = Doc(Text(12).c_str(), AnyFont());
            // Drawn anew for each piece, since the insertion before may have made the document
            // longer.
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

    // One random edit: replacing, deleting, inserting, formatting, numbering or moving the
    // marker; what it did.
    std::string Step(FormattedText& doc)
    {
        FormattedText* t = &doc;
        std::string what;
        switch (Below(6)) {
        case 0: {
            Marker m = AnyRange(*t);
            // ReplaceText takes no range, so the range to replace is set as the marker first.
            t->SetMarker(m, 0);
            std::string text = Text(6);
            Marker out;
            KwString old;
            t->ReplaceText(text.c_str(), AnyFont(), out, old, 1);
            what = "replace with '" + text + "'";
            break;
        }
        case 1: {
            Marker m = AnyRange(*t);
            t->DeleteRange(m, Below(2) == 0);
            what = "delete";
            break;
        }
        case 2: {
            auto piece = Below(2) ? Doc(Text(10).c_str(), AnyFont()) : Document();
            Position at = AnyPosition(*t);
            Marker inserted;
            t->InsertText(at.paragraph, at.index, *piece, inserted);
            what = "insert";
            break;
        }
        case 3: {
            FormattedText::TextAttribute a(false);
            a.weight = Below(2) ? 700 : 400;
            a.hasWeight = true;
            // Runs from -2 to 2, so a change of zero is tried too.
            a.sizeDelta = Below(5) - 2;
            a.hasSizeDelta = true;
            a.numbering = Below(2);
            a.hasNumbering = Below(3) == 0;
            t->SetRangeAttributes(AnyRange(*t), a);
            what = "attributes";
            break;
        }
        case 4: {
            Marker adjust = AnyRange(*t);
            // The draw stands left of the ||, so it is made even when quietNumbering is false and
            // the later draws of a seed stay in step.
            t->SetNumbering(Below(t->GetNumOfPars()), Below(2), adjust, Below(2) == 0 || !quietNumbering, true);
            what = "numbering";
            break;
        }
        default: {
            Marker m = AnyRange(*t);
            m.selectUnit = Below(3);
            t->SetMarkerWithExit(m, Below(2));
            what = "marker";
            break;
        }
        }
        return what;
    }

    std::mt19937 random;
    // Numbering changes that tell no displayer, as a document's own builders make them.
    bool quietNumbering = true;
};

} // namespace vivlet::test
