// A formatted document as JSON, for rtf_dump and the tests that check it: each paragraph's
// alignment and visible text (no bullet prefix, no end mark) and its runs, a run being a stretch of
// characters with equal bold, italic, underline, face, size in points, colour and link target.
// Text is UTF-8, each byte read in its font's character set.
#pragma once

#include "text/FormattedText.h"
#include "win32/CodePoint.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vivlet::test {

// A JSON string literal of UTF-8 text.
inline std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up pass through unchanged; as negative chars they
    // would fall under the control character test below.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

struct JsonRun {
    std::string text; // UTF-8
    bool bold = false, italic = false, underline = false;
    std::string font;
    int sizePt = 0;
    std::string color; // "#rrggbb"
    bool hasLink = false;
    std::string link;

    // Leaves out the text. A format field added to the struct must be compared here too, or runs
    // that differ only in it merge.
    bool SameFormat(const JsonRun& o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline && font == o.font
            && sizePt == o.sizePt && color == o.color && hasLink == o.hasLink && link == o.link;
    }
};

inline JsonRun RunOf(const FormattedText::Font& f)
{
    JsonRun r;
    // Normal weight is 400, so 400 itself is not bold while 500 and 700 are.
    r.bold = f.logFont.lfWeight > 400;
    r.italic = f.logFont.lfItalic;
    r.underline = f.logFont.lfUnderline;
    for (const char* c = f.logFont.lfFaceName; *c; ++c)
        AppendUtf8(r.font, AnsiCodePoint(static_cast<unsigned char>(*c)));
    // A negative height is the character height in pixels, taken at 96 to the inch; adding 48
    // before the division rounds to the nearest point. Height -16 gives (48 + 1152) / 96 = 12, and
    // -13 gives 984 / 96 = 10.
    r.sizePt = static_cast<int>((48 - static_cast<long long>(f.logFont.lfHeight) * 72) / 96);
    char color[8];
    // Bits 16 to 23 come first, so 0x112233 becomes "#112233", which fills the buffer with its
    // null.
    std::snprintf(color, sizeof color, "#%02x%02x%02x", static_cast<unsigned>((f.color >> 16) & 0xFF),
        static_cast<unsigned>((f.color >> 8) & 0xFF), static_cast<unsigned>(f.color & 0xFF));
    r.color = color;
    // A link object can be present and still say it has no link; both that and a null pointer
    // leave hasLink false, which becomes null in the JSON.
    if (f.link && !f.link->HasNoLink()) {
        r.hasLink = true;
        const KwString target = f.link->GetLink();
        for (const char* c = target; *c; ++c)
            AppendUtf8(r.link, AnsiCodePoint(static_cast<unsigned char>(*c)));
    }
    return r;
}

// The runs of a paragraph's visible characters.
inline std::vector<JsonRun> RunsOf(FormattedText& t, int p)
{
    std::vector<JsonRun> runs;
    FormattedText::Absatz* par = t.GetPar(p);
    for (int i = 0; i < par->GetNumOfChars(); ++i) {
        const auto& z = par->chars[static_cast<size_t>(i)];
        // Skipped characters do not end a run: equal formats on both sides of one still join.
        if (z.HasNoVisibleSelection() || z.code == 10)
            continue;
        const FormattedText::Font f = t.GetFont(FormattedText::Position(p, i));
        JsonRun r = RunOf(f);
        // Only the last run is compared, so bold, plain, bold gives three runs in text order.
        if (runs.empty() || !runs.back().SameFormat(r))
            runs.push_back(r);
        // The character set is not part of SameFormat, so one run may mix sets; each byte is
        // therefore decoded with its own font's set.
        AppendUtf8(runs.back().text, CharSetCodePoint(f.logFont.lfCharSet, z.code));
    }
    return runs;
}

inline std::string DocumentJson(FormattedText& t)
{
    static const char* const alignments[] = { "left", "center", "right", "justify" };
    std::string out = "{\"paragraphs\": [";
    for (int p = 0; p < t.GetNumOfPars(); ++p) {
        // A paragraph without visible characters still gets an entry, with empty text and an empty
        // run list, so the array index stays the paragraph number.
        const std::vector<JsonRun> runs = RunsOf(t, p);
        std::string text;
        for (const JsonRun& r : runs)
            text += r.text;
        const int a = t.GetPar(p)->GetAlignment();
        out += p ? ",\n  " : "\n  ";
        // An alignment outside 0 to 3 is written as "left" instead of reading past the table.
        out += "{\"text\": " + JsonString(text) + ", \"align\": \"" + (a >= 0 && a <= 3 ? alignments[a] : "left")
            + "\", \"runs\": [";
        for (size_t i = 0; i < runs.size(); ++i) {
            const JsonRun& r = runs[i];
            out += i ? ", " : "";
            out += "{\"text\": " + JsonString(r.text) + ", \"bold\": " + (r.bold ? "true" : "false")
                + ", \"italic\": " + (r.italic ? "true" : "false") + ", \"underline\": "
                + (r.underline ? "true" : "false") + ", \"font\": " + JsonString(r.font)
                + ", \"size_pt\": " + std::to_string(r.sizePt) + ", \"color\": \"" + r.color
                + "\", \"link\": " + (r.hasLink ? JsonString(r.link) : "null") + "}";
        }
        out += "]}";
    }
    return out + "\n]}\n";
}

} // namespace vivlet::test
