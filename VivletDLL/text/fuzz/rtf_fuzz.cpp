// RTF comes from the clipboard, drops and hosts. Two checks of the import, on the same bytes:
// - the bytes as RTF are imported, exported, and the export imported and exported again, which
//   must give the same RTF; and the export must read back as the same text: the same paragraphs,
//   bullets and letters, each letter read in its font's set;
// - the bytes as steps that build a document (paragraphs of runs in several scripts, bulleted and
//   numbered items with and without list text, items of several lines, table rows with items and
//   cells of several paragraphs, nested cells, nested tables after a paragraph in their cell,
//   page breaks, spaces of other widths, links whose targets hold letters beyond U+FFFF, footnotes
//   in paragraphs and items, lists of two levels of mixed kinds and a list of its own over the
//   levels of another), written as RTF the way writers write them: the import must give the
//   document's text, markers and links (a note's text is not the body's, its mark shows its
//   number).
#include "backends/FontBackend.h"
#include "text/FormattedText.h"
#include "win32/CodePoint.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The text of a document: per paragraph its bullet and its letters as code points.
std::u32string TextOf(FormattedText& text)
{
    std::u32string out;
    for (int p = 0; p < text.GetNumOfPars(); ++p) {
        FormattedText::Absatz* par = text.GetPar(p);
        out += par->numbering == 1 ? U"*" : U"";
        for (int i = 0; i < par->GetNumOfChars(); ++i) {
            const FormattedText::Zeichen& z = par->chars[static_cast<size_t>(i)];
            if (z.HasNoVisibleSelection())
                continue;
            const FormattedText::Font f = text.GetFont(FormattedText::Position(p, i));
            out += z.code == 10 ? U'\n' : CharSetCodePoint(f.logFont.lfCharSet, z.code);
        }
        out += U'|';
    }
    return out;
}

// Each letter's link target ("-": none), one line per paragraph.
std::string LinksOf(FormattedText& text)
{
    std::string out;
    for (int p = 0; p < text.GetNumOfPars(); ++p) {
        FormattedText::Absatz* par = text.GetPar(p);
        for (int i = 0; i < par->GetNumOfChars(); ++i) {
            if (par->chars[static_cast<size_t>(i)].HasNoVisibleSelection() || par->chars[static_cast<size_t>(i)].code == 10)
                continue;
            const FormattedText::Font f = text.GetFont(FormattedText::Position(p, i));
            out += (f.link && !f.link->HasNoLink() ? std::string(f.link->GetLink()) : std::string("-")) + " ";
        }
        out += "|";
    }
    return out;
}

std::string RoundTrip(const std::string& rtf, std::u32string* text = nullptr)
{
    FormattedText doc(nullptr);
    doc.InitWithRTF(KwString(rtf.data(), static_cast<int>(rtf.size())), true, nullptr, false, nullptr, -1, 1.0);
    if (text)
        *text = TextOf(doc);
    doc.MarkAll();
    KwString out = doc.ExtractRTFText();
    return std::string(out, out.GetLength());
}

std::string Printed(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "<%X>", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

// Steps that build a document, and the document as RTF and as the import should read it.
class DocumentFromBytes {
public:
    DocumentFromBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }

    void Build()
    {
        m_rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset204 Times New Roman;}}"
                "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}\\listid1}"
                "{\\list{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}}\\listid2}"
                // Bullets over numbers, and numbers over bullets.
                "{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}"
                "{\\listlevel\\levelnfc0{\\leveltext \\'03\\'00\\'01.;}}\\listid3}"
                "{\\list{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}}"
                "{\\listlevel\\levelnfc23{\\leveltext \\'01\\u9702 ?;}}\\listid4}}"
                "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}"
                "{\\listoverride\\listid3\\ls3}{\\listoverride\\listid4\\ls4}"
                // A list of its own over the levels of list 3, as AbiWord writes one.
                "{\\listoverride\\listoverridecount0\\listid3\\levelnfc0\\levelstartat1{\\leveltext\\'03\\'00\\'01.;}\\ls5}}\n";
        for (int steps = 0; steps < 40 && m_at < m_size; ++steps) {
            switch (Next() % 7) {
            case 0: Paragraph(); break;
            case 1: Item(false); break;
            case 2: Item(true); break;
            case 3: Row(); break;
            case 4: PageBreak(); break;
            case 5: NestedItems(); break;
            default: Next() % 2 ? NestedTable() : Paragraph(); break;
            }
        }
        m_rtf += "}";
        // The last paragraph, empty, of a finished document.
        m_text += U"|";
        m_links += "|";
    }

    const std::string& Rtf() const { return m_rtf; }
    const std::u32string& Text() const { return m_text; }
    const std::string& Links() const { return m_links; }

private:
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }

    // A run of 1 to 8 letters: Latin, Western, Cyrillic (in a Cyrillic font, or as "\uN" in a
    // Western one), digits and blanks between them; some in a link.
    void Run(std::u32string& text, std::string& links)
    {
        const uint8_t kind = Next();
        const bool link = kind % 5 == 0;
        std::string target;
        if (link) {
            // Letters of the target: ASCII, Cyrillic and one beyond U+FFFF, as writers give them.
            std::string written = "x", read = "x";
            for (int n = Next() % 4; n > 0; --n) {
                switch (Next() % 3) {
                case 0: written += "a"; read += "a"; break;
                case 1: written += "\\u1078\\'3f"; read += "%D0%B6"; break;
                default: written += Next() % 2 ? "\\u55357?\\u56832?" : "\\uc0 \\u55357\\uc1 \\u56832\\'3f"; read += "%F0%9F%98%80"; break;
                }
            }
            m_rtf += "{\\field{\\*\\fldinst HYPERLINK \"" + written + "\"}{\\fldrslt ";
            target = read;
        }
        const int length = 1 + Next() % 8;
        for (int i = 0; i < length; ++i) {
            const uint8_t c = Next();
            char32_t letter;
            switch (c % 5) {
            case 0: letter = U'a' + c % 26; m_rtf += static_cast<char>(letter); break;
            case 1: letter = U'\u00e9'; m_rtf += "\\'e9"; break;
            case 2: letter = U'\u0436'; m_rtf += "{\\f1 \\'e6}"; break;
            case 3: letter = U'\u0436'; m_rtf += "\\u1078?"; break;
            default: letter = U'0' + c % 10; m_rtf += static_cast<char>(letter); break;
            }
            text += letter;
            links += (link ? target : "-") + " ";
            // Between letters: a blank, an em or thin space (a blank too), or a mark of no width.
            const uint8_t gap = i + 1 < length ? Next() % 8 : 7;
            if (gap < 4) {
                m_rtf += gap == 0 ? "\\u8195?" : gap == 1 ? "\\u8201\\'20" : " ";
                text += U' ';
                links += (link ? target : "-") + " ";
            } else if (gap == 4) {
                m_rtf += "\\u8203?";
            }
        }
        if (link)
            m_rtf += "}}";
    }

    // Runs of a paragraph, parted by a blank outside any link.
    void Runs(std::u32string& text, std::string& links)
    {
        const int runs = 1 + Next() % 3;
        for (int r = 0; r < runs; ++r) {
            if (r) {
                m_rtf += ' ';
                text += U' ';
                links += "- ";
            }
            Run(text, links);
        }
    }

    void EndParagraph(const std::u32string& text, const std::string& links, bool bullet)
    {
        m_text += (bullet ? U"*" : U"") + text + U"\n|";
        m_links += links + "|";
    }

    void Paragraph()
    {
        std::u32string text;
        std::string links;
        m_rtf += "\\pard ";
        Runs(text, links);
        Footnote(text, links);
        m_rtf += "\\par\n";
        EndParagraph(text, links, false);
    }

    // A footnote, or none: as AbiWord writes it (its own paragraphs, unmarked), as Word writes
    // it (no paragraph mark), or marked ignorable. A note's mark in the text shows its number.
    void Footnote(std::u32string& text, std::string& links)
    {
        switch (Next() % 4) {
        case 0:
            m_rtf += "{\\super\\chftn}{\\footnote \\pard\\plain{\\chftn} note a\\par\\pard\\plain\\qc note b}";
            for (char c : std::to_string(++m_notes)) {
                text += static_cast<char32_t>(c);
                links += "- ";
            }
            break;
        case 1: m_rtf += "{\\footnote \\pard\\plain {\\super\\chftn} note\\line c}"; break;
        case 2: m_rtf += "{\\*\\footnote\\pard\\ls1 note\\par}"; break;
        default: break;
        }
    }

    // Items of lists of two levels: a bulleted level shows a bullet, a numbered one its number.
    // An item's number is one more than its previous sibling's: the nearest earlier item of its
    // list and level with no item of the level above between them. The first item under a parent
    // is 1, and so is an item of the list of its own whose previous sibling is another list's.
    void NestedItems()
    {
        for (int n = 1 + Next() % 4; n > 0; --n) {
            const uint8_t kind = Next();
            const int override = 3 + kind % 3;
            const int list = override == 4 ? 4 : 3;
            const int level = kind / 3 % 2;
            const bool bullet = (list == 3) == (level == 0);
            std::u32string text;
            std::string links;
            const NestedItem* sibling = nullptr;
            for (auto it = m_items.rbegin(); it != m_items.rend() && !sibling; ++it) {
                if (it->list != list || it->level > level)
                    continue;
                if (it->level < level)
                    break;
                sibling = &*it;
            }
            const bool first = !sibling || (override == 5 && sibling->override != 5);
            const int number = first ? 1 : sibling->number + 1;
            m_items.push_back({ list, level, override, number });
            if (!bullet) {
                for (char c : std::to_string(number) + ".\t") {
                    text += static_cast<char32_t>(c);
                    links += "- ";
                }
            }
            m_rtf += "\\pard\\ls" + std::to_string(override) + "\\ilvl" + std::to_string(level) + "\\fi-360\\li"
                + std::to_string(720 * (level + 1)) + " ";
            Runs(text, links);
            Footnote(text, links);
            m_rtf += "\\par\n";
            EndParagraph(text, links, bullet);
        }
    }

    std::u32string Number(std::string& links)
    {
        std::u32string number;
        for (char c : std::to_string(++m_number) + ".\t") {
            number += static_cast<char32_t>(c);
            links += "- ";
        }
        return number;
    }

    // An item with or without list text; some go on over more lines.
    void Item(bool numbered)
    {
        std::u32string text;
        std::string links;
        const bool listText = Next() % 2;
        if (numbered)
            text = Number(links);
        m_rtf += "\\pard";
        if (listText)
            m_rtf += numbered ? "{\\listtext " + std::to_string(m_number) + ".\\tab}" : std::string("{\\listtext \\'95\\tab}");
        m_rtf += numbered ? "\\ls2\\fi-360\\li720 " : "\\ls1\\fi-360\\li720 ";
        Runs(text, links);
        Footnote(text, links);
        for (int lines = Next() % 3; lines > 0; --lines) {
            m_rtf += "\\line ";
            EndParagraph(text, links, !numbered);
            text.clear();
            links.clear();
            Runs(text, links);
            numbered = true; // a later line has no bullet
        }
        m_rtf += "\\par\n";
        EndParagraph(text, links, !numbered);
    }

    // A row of one to three cells. A cell of one paragraph is part of the row's paragraph, parted
    // from the next by a blank, its item's marker at its start; a cell of two paragraphs ends the
    // row's paragraph before it, and each of its paragraphs is one of its own.
    void Row()
    {
        std::u32string text;
        std::string links;
        m_rtf += "\\trowd\\cellx1000\\cellx2000\\cellx3000\n";
        for (int cells = 1 + Next() % 3; cells > 0; --cells) {
            if (Next() % 4 == 0) {
                if (!text.empty()) {
                    text.pop_back(); // the blank that parted the cells ends their paragraph
                    links.resize(links.size() - 2);
                    EndParagraph(text, links, false);
                    text.clear();
                    links.clear();
                }
                for (int paragraph = 0; paragraph < 2; ++paragraph) {
                    std::u32string own;
                    std::string ownLinks;
                    m_rtf += "\\pard\\intbl";
                    const uint8_t kind = Next() % 3;
                    if (kind == 1)
                        m_rtf += "\\ls1";
                    if (kind == 2) {
                        m_rtf += "\\ls2";
                        own = Number(ownLinks);
                    }
                    m_rtf += " ";
                    Runs(own, ownLinks);
                    m_rtf += paragraph == 0 ? "\\par\n" : "\\cell\n";
                    EndParagraph(own, ownLinks, kind == 1);
                }
                continue;
            }
            m_rtf += "\\pard\\intbl";
            switch (Next() % 3) {
            case 0: m_rtf += " "; break;
            case 1:
                m_rtf += "\\ls1 ";
                text += U"\u2022\t";
                links += "- - ";
                break;
            default:
                m_rtf += "\\ls2 ";
                text += Number(links);
                break;
            }
            Runs(text, links);
            m_rtf += Next() % 4 == 0 ? "\\nestcell\n" : "\\cell\n";
            text += U' ';
            links += "- ";
        }
        m_rtf += "\\row\n";
        if (!text.empty())
            EndParagraph(text, links, false);
    }

    // A cell of a paragraph or none, a nested table of one to three rows of two cells, and a
    // paragraph after it, as LibreOffice writes one: each nested row is a paragraph of the cell,
    // its cells parted by blanks.
    void NestedTable()
    {
        std::u32string text;
        std::string links;
        m_rtf += "\\trowd\\cellx3000\n";
        if (Next() % 2) {
            m_rtf += "\\pard\\intbl ";
            Runs(text, links);
            m_rtf += "\\par\n";
            EndParagraph(text, links, false);
        }
        for (int rows = 1 + Next() % 3; rows > 0; --rows) {
            text.clear();
            links.clear();
            for (int cell = 0; cell < 2; ++cell) {
                m_rtf += "\\pard\\intbl\\itap2 ";
                Runs(text, links);
                m_rtf += "\\nestcell ";
                text += U' ';
                links += "- ";
            }
            m_rtf += "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}{\\nonesttables\\par}\n";
            EndParagraph(text, links, false);
        }
        text.clear();
        links.clear();
        m_rtf += "\\pard\\intbl ";
        Runs(text, links);
        m_rtf += "\\cell\\row\n";
        EndParagraph(text, links, false);
    }

    // A page break inside a paragraph ends it.
    void PageBreak()
    {
        std::u32string text;
        std::string links;
        m_rtf += "\\pard ";
        Runs(text, links);
        m_rtf += Next() % 2 ? "\\page " : "\\sect ";
        EndParagraph(text, links, false);
        text.clear();
        links.clear();
        Runs(text, links);
        m_rtf += "\\par\n";
        EndParagraph(text, links, false);
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    int m_number = 0;
    struct NestedItem {
        int list, level, override, number;
    };
    std::vector<NestedItem> m_items; // the items of the two-level lists so far
    int m_notes = 0;
    std::string m_rtf;
    std::u32string m_text;
    std::string m_links;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    // Zero bytes are read as data inside "\bin" payloads and end the input elsewhere.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::u32string read, readAgain;
    const std::string once = RoundTrip(input, &read);
    const std::string twice = RoundTrip(once, &readAgain);
    if (read != readAgain) {
        std::fprintf(stderr, "the export read back as another text:\n%s\n---\n%s\n", Printed(read).c_str(),
            Printed(readAgain).c_str());
        std::abort();
    }
    if (once != twice) {
        std::fprintf(stderr, "export changed on the second round:\n%s\n---\n%s\n", once.c_str(), twice.c_str());
        std::abort();
    }

    DocumentFromBytes document(data, size);
    document.Build();
    FormattedText doc(nullptr);
    doc.InitWithRTF(KwString(document.Rtf().c_str()), true, nullptr, false, nullptr, -1, 1.0);
    const std::u32string text = TextOf(doc);
    const std::string links = LinksOf(doc);
    if (text != document.Text() || links != document.Links()) {
        std::fprintf(stderr, "the import read another document than the RTF holds:\n%s\nwant: %s\ngot:  %s\nwant: %s\ngot:  %s\n",
            document.Rtf().c_str(), Printed(document.Text()).c_str(), Printed(text).c_str(), document.Links().c_str(),
            links.c_str());
        std::abort();
    }
    return 0;
}
