// The RTF export: the range of marker 0 as the small RTF dialect the import reads back. The font
// and colour tables grow as characters use them; paragraph properties are written only when they
// differ from the last paragraph's; character words only where the format changes, except after
// a link field closes and at the start of each later paragraph, where the whole format is stated.
#include "text/FormattedText.h"

#include "imaging/RGBA.h"
#include "text/FormattedTextApplication.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

namespace {

// Building the export is one pass in document order. Write orders and clamps a copy of the marker
// and hands each paragraph to WriteParagraph, which asks Properties for the paragraph words and
// FontNumber and ColorNumber for table numbers. Body and tables grow in separate strings, and
// Write joins them, tables first, once the last paragraph is done. The m_ paragraph fields carry
// the state from one paragraph to the next, and a Run carries it from character to character
// within one paragraph.
std::string Format(const char* format, int value)
{
    // The longest pattern used here is the \pn group in Properties, 43 characters without its
    // number, so a number of up to four digits fits with the final null. snprintf cuts longer
    // output short, so a longer pattern needs a larger buffer.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

int Twips(int pixels)
{
    // An inch has 1440 twips and is taken as 96 pixels, so a pixel is 15 twips and the division
    // leaves no remainder: 20 pixels give 300.
    return pixels * 1440 / 96;
}

// The size in half points that the import reads back as this height: whole points where they
// give it, else the half point between.
int HalfPoints(LONG height)
{
    using F = FormattedText::Font;
    // Heights are negative pixel counts, and adding 48 before dividing by 96 rounds to the nearest
    // whole point: -16 gives 1200 / 96 = 12 points, so 24 half points.
    const int whole = 2 * static_cast<int>((48 - 72 * static_cast<long long>(height)) / 96);
    const int dpi = F::ScreenDpi();
    // The whole point is tried first so that it wins whenever it reads back exactly. Height -14
    // gives 22, but 11 points are 14.67 pixels at 96 dpi while 10.5 points are exactly 14, so 21
    // is the next candidate.
    for (int halfPoints : { whole, whole - 1, whole + 1 })
        if (halfPoints > 0 && halfPoints <= 2 * 288 && F::HeightOfHalfPoints(halfPoints, dpi) == height)
            return halfPoints;
    return whole;
}

// The mask drops the pitch bits, so 0x22 gives "swiss". The word lacks its backslash and leading f
// because FontNumber has already written them.
const char* FamilyWord(unsigned char b)
{
    if (b > 95)
        return "";
    switch (b & 0xF0) {
    case 0x00: return "nil";
    case 0x10: return "roman";
    case 0x20: return "swiss";
    case 0x30: return "modern";
    case 0x40: return "script";
    default: return "decor";
    }
}

// Serves a single export: nothing resets the strings, tables or last properties, so a second Write
// would append to the first body. The text is held by reference and must outlive the writer.
class RtfWriter {
public:
    RtfWriter(FormattedText& text) : m_text(text) { }

    KwString Write();

private:
    // Face, pitch-and-family byte and character set.
    using FontKey = std::tuple<std::string, unsigned char, unsigned char>;
    // The starting values matter when the first character of the range is skipped: the first one
    // written then is not at m_start and gets no \plain, so the impossible values force its font,
    // size, colour and language out.
    struct Run {
        // Nothing written yet: values no font has (a 1-point font is 1 pixel high, and a
        // language may read as -1).
        LONG height = INT_MIN;
        long long color = -1;
        long long language = LLONG_MIN;
        // The font table's number: face, family and pitch, and set.
        int font = -1;
        LONG weight = 400;
        bool italic = false;
        bool underline = false;
        // An owned copy, so that the comparison with the next character's link does not depend on
        // the Font the link came from.
        std::unique_ptr<KwLink> link;
    };

    int FontNumber(const FormattedText::Font& f);
    int ColorNumber(unsigned long color);
    void WriteParagraph(int p, int from, int to, bool first);
    std::string Properties(FormattedText::Absatz& p, bool first);
    int BulletFont();
    std::string FieldStart(const FormattedText::Font& f);

    FormattedText& m_text;
    std::string m_fontTable;
    std::string m_colorTable;
    std::string m_body;
    // The numbers given so far; a document may use many fonts and colours.
    std::map<FontKey, int> m_fonts;
    std::unordered_map<unsigned long, int> m_colors;
    int m_bulletFont = -1;
    // The last written paragraph properties.
    int m_alignment = 0, m_numbering = 0, m_first = 0, m_left = 0, m_right = 0;
    // Kept as finished RTF words, so that one string comparison covers the number, kinds and
    // positions of the tabs.
    std::string m_tabs;
    FormattedText::Position m_start;
    std::unique_ptr<FormattedTextApplication> m_temporary;
};

int RtfWriter::FontNumber(const FormattedText::Font& f)
{
    const unsigned char pitchAndFamily = f.logFont.lfPitchAndFamily;
    const unsigned char charSet = f.logFont.lfCharSet;
    const std::string face = f.logFont.lfFaceName;
    // The map's size is read before the insertion, so numbers run 0, 1, 2 in order of first use
    // and match the order of the table entries. The same face with another pitch or character set
    // gets its own number.
    const auto [it, added] = m_fonts.emplace(FontKey { face, pitchAndFamily, charSet }, static_cast<int>(m_fonts.size()));
    const int n = it->second;
    if (!added)
        return n;
    // A first font Arial with pitch-and-family 0x22 and set 0 becomes {\f0\fswiss\fprq2 Arial;}.
    m_fontTable += Format("{\\f%d\\f", n) + FamilyWord(pitchAndFamily);
    if ((pitchAndFamily & 3) == 1 || (pitchAndFamily & 3) == 2)
        m_fontTable += Format("\\fprq%d", pitchAndFamily & 3);
    if (charSet)
        m_fontTable += Format("\\fcharset%d", charSet);
    // Without this blank the face name would be read as part of the control word before it.
    m_fontTable += ' ';
    // ";" ends a name, so it cannot stand in one; control characters would end it too.
    for (char c : face) {
        if (c == ';')
            continue;
        if (const char* token = FormattedText::GetSpecialCharToken(c))
            m_fontTable += token;
        else if (static_cast<unsigned char>(c) < 0x20)
            m_fontTable += Format("\\'%02x", static_cast<unsigned char>(c));
        else
            m_fontTable += c;
    }
    m_fontTable += ";}";
    return n;
}

int RtfWriter::ColorNumber(unsigned long color)
{
    // Numbered like the fonts. No empty automatic entry stands in front, so \cf0 means the first
    // colour used.
    const auto [it, added] = m_colors.emplace(color, static_cast<int>(m_colors.size()));
    if (!added)
        return it->second;
    const long c = static_cast<long>(color);
    m_colorTable += Format("\\red%d", RGBA_R(c)) + Format("\\green%d", RGBA_G(c)) + Format("\\blue%d;", RGBA_B(c));
    return it->second;
}

int RtfWriter::BulletFont()
{
    // Created at the first bullet, so that text without bullets does not gain a table entry for
    // it. Font numbers start at 0, which leaves -1 free to mean not yet asked for.
    if (m_bulletFont == -1) {
        FormattedText::Font symbol(12, "Symbol", 0, 0, false, false, false, false, nullptr, KwString(), KwString(),
            1033, false, false, 0);
        m_bulletFont = FontNumber(symbol);
    }
    return m_bulletFont;
}

std::string RtfWriter::Properties(FormattedText::Absatz& p, bool first)
{
    std::string tabs;
    for (const auto& tab : p.tabs) {
        static const char* const kinds[] = { "\\tx%d", "\\tqr\\tx%d", "\\tqc\\tx%d", "\\tqdec\\tx%d" };
        if (tab.type >= 0 && tab.type <= 3)
            tabs += Format(kinds[tab.type], Twips(tab.pos));
    }
    const bool bulleted = p.numbering == 1;
    // RTF paragraph properties carry over to the next paragraph, so equal ones need no words. The
    // \pntext group is the exception: it holds the bullet's text for this one paragraph and must
    // be repeated.
    if (p.alignment == m_alignment && p.numbering == m_numbering && p.firstIndent == m_first
        && p.leftIndent == m_left && p.rightIndent == m_right && tabs == m_tabs)
        return bulleted ? Format("{\\pntext\\f%d\\'B7\\tab}", BulletFont()) : std::string();

    // \pard returns to the defaults, so below only values other than zero are stated. A centred
    // later paragraph with a first indent of 20 pixels gives "\pard\fi300\qc ". The first
    // paragraph already starts from the defaults.
    std::string out = first ? "" : "\\pard";
    if (bulleted) {
        const int n = BulletFont();
        out += Format("{\\pntext\\f%d\\'B7\\tab}", n) + Format("{\\*\\pn\\pnlvlblt\\pnf%d\\pnindent0{\\pntxtb\\'B7}}", n);
    }
    if (p.firstIndent)
        out += Format("\\fi%d", Twips(p.firstIndent));
    if (p.leftIndent)
        out += Format("\\li%d", Twips(p.leftIndent));
    if (p.rightIndent)
        out += Format("\\ri%d", Twips(p.rightIndent));
    static const char* const alignments[] = { "", "\\qc", "\\qr", "\\qj" };
    if (p.alignment >= 1 && p.alignment <= 3)
        out += alignments[p.alignment];
    out += tabs;
    // The blank ends the last word; after a group it would be a character.
    if (out.empty() || out.back() != '}')
        out += ' ';
    m_alignment = p.alignment;
    m_numbering = p.numbering;
    m_first = p.firstIndent;
    m_left = p.leftIndent;
    m_right = p.rightIndent;
    m_tabs = tabs;
    return out;
}

// Leaves two groups open, the field and its result, so the caller must write "}}" after the last
// linked character. The temporary application is made once and kept for further links.
std::string RtfWriter::FieldStart(const FormattedText::Font& f)
{
    FormattedTextApplication* application = m_text.GetApplication();
    if (!application) {
        if (!m_temporary)
            m_temporary = std::make_unique<FormattedTextApplication>();
        application = m_temporary.get();
    }
    return std::string("{\\field{\\*\\fldinst HYPERLINK ") + static_cast<const char*>(application->ExportLinkRTF(f.link))
        + "}{\\fldrslt ";
}

void RtfWriter::WriteParagraph(int p, int from, int to, bool first)
{
    FormattedText::Absatz& paragraph = *m_text.GetPar(p);
    m_body += Properties(paragraph, first);

    auto written = [&paragraph](int i) {
        const auto& z = paragraph.chars[static_cast<size_t>(i)];
        return !z.HasNoVisibleSelection() && z.code != 0;
    };
    // Found in advance because skipped characters may follow the last written one, and a field
    // still open there has to be closed right after that character.
    int last = -1;
    for (int i = from; i < to; ++i)
        if (written(i))
            last = i;

    Run run;
    bool firstInParagraph = true;
    for (int i = from; i < to; ++i) {
        if (!written(i))
            continue;
        const unsigned char code = paragraph.chars[static_cast<size_t>(i)].code;
        const FormattedText::Font f = m_text.GetFont(FormattedText::Position(p, i));
        const int n = FontNumber(f);
        const int k = ColorNumber(f.color);
        const int h = HalfPoints(f.logFont.lfHeight);
        std::string text;
        if (const char* token = FormattedText::GetSpecialCharToken(static_cast<char>(code)))
            text = token;
        else if (code == 10)
            text = "\\par\n";
        else
            text = std::string(1, static_cast<char>(code));
        const bool linked = f.link && !f.link->HasNoLink();
        const std::string fieldEnd = linked && i == last ? "}}" : "";
        const bool bold = f.logFont.lfWeight > 400;
        const std::string lang = Format("\\lang%d ", f.language);

        // The start of the range states its whole format after \plain. The language is left out
        // when it equals the default, since \plain falls back to the \deflang in the header. A
        // first 12-point character A gives "\plain\f0\fs24\cf0 A".
        if (FormattedText::Position(p, i) == m_start) {
            m_body += "\\plain" + (linked ? FieldStart(f) : std::string()) + Format("\\f%d", n)
                + Format("\\fs%d", h) + Format("\\cf%d ", k) + (bold ? "\\b " : "") + (f.logFont.lfItalic ? "\\i " : "")
                + (f.logFont.lfUnderline ? "\\ul " : "")
                + (f.language != m_text.GetDefaultLanguage() ? lang : std::string()) + text + fieldEnd;
        } else {
            const bool previousLinked = run.link && !run.link->HasNoLink();
            // A character without a link also closes the field, because IsEqual with null is false
            // for a real link. This cannot coincide with plain: at a paragraph's first written
            // character run is still empty.
            const bool close = previousLinked && !run.link->IsEqual(f.link);
            const bool restate = close;
            const bool plain = firstInParagraph && !first;
            std::string out = close ? "}}" : "";
            if (plain)
                out += "\\plain";
            if (linked && (close || !run.link || !run.link->IsEqual(f.link)))
                out += FieldStart(f);
            if (plain)
                out += Format("\\f%d", n) + Format("\\fs%d", h) + Format("\\cf%d", k);
            else {
                if (n != run.font || restate)
                    out += Format("\\f%d ", n);
                if (f.logFont.lfHeight != run.height || restate)
                    out += Format("\\fs%d ", h);
                if (static_cast<long long>(f.color) != run.color || restate)
                    out += Format("\\cf%d ", k);
            }
            // Stated whole after a field closes: the group's end brought back the format from
            // before the field, not the previous character's.
            auto flag = [&](bool on, bool was, const char* onWord, const char* offWord) {
                // After \plain bold, italic and underline are off, and run still has them off too,
                // so only the words that turn them on appear.
                if (plain)
                    return std::string(on ? onWord : (was && !on ? offWord : ""));
                if (restate)
                    return std::string(on ? onWord : offWord);
                return std::string(on && !was ? onWord : !on && was ? offWord : "");
            };
            if (plain || restate)
                out += flag(bold, false, "\\b ", "\\b0 ");
            else if (f.logFont.lfWeight > run.weight)
                out += "\\b ";
            else if (f.logFont.lfWeight < run.weight)
                out += "\\b0 ";
            out += flag(f.logFont.lfItalic, run.italic, "\\i ", "\\i0 ");
            out += flag(f.logFont.lfUnderline, run.underline, "\\ul ", "\\ul0 ");
            // In the plain case \cf was written without a blank, and this word, which then always
            // follows, ends the sequence with its own: "\plain\f0\fs24\cf0\lang1031 B".
            if (plain || restate || f.language != run.language)
                out += lang;
            m_body += out + text + fieldEnd;
        }
        // Reached only for written characters, so a skipped one neither changes the remembered
        // format nor uses up the paragraph's first place.
        firstInParagraph = false;
        run.height = f.logFont.lfHeight;
        run.color = static_cast<long long>(f.color);
        run.language = f.language;
        run.font = n;
        run.weight = f.logFont.lfWeight;
        run.italic = f.logFont.lfItalic;
        run.underline = f.logFont.lfUnderline;
        run.link.reset(f.link ? f.link->Copy() : nullptr);
    }
}

KwString RtfWriter::Write()
{
    FormattedText::Marker m = m_text.GetMarker(0);
    if (m.start > m.end)
        m.Swap();
    const int pars = m_text.GetNumOfPars();
    auto clamp = [&](FormattedText::Position& pos) {
        // The paragraph is clamped first because the limit for the index comes from it. The text
        // must have at least one paragraph, as std::clamp needs its lower bound not to exceed the
        // upper.
        pos.paragraph = std::clamp(pos.paragraph, 0, pars - 1);
        pos.index = std::clamp(pos.index, 0, m_text.GetPar(pos.paragraph)->GetNumOfChars());
    };
    clamp(m.start);
    clamp(m.end);
    // Taken after clamping, so that WriteParagraph can match it against real character positions.
    m_start = m.start;
    if (m.start != m.end) {
        for (int p = m.start.paragraph; p <= m.end.paragraph; ++p) {
            const int from = p == m.start.paragraph ? m.start.index : 0;
            const int to = p == m.end.paragraph ? m.end.index : m_text.GetPar(p)->GetNumOfChars();
            WriteParagraph(p, from, to, p == m.start.paragraph);
        }
    }
    // Joined only now because the tables are complete only after the last character. An empty
    // range still yields a valid document with empty tables.
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl" + m_fontTable + "}{\\colortbl"
        + m_colorTable + "}" + Format("\\deflang%d", m_text.GetDefaultLanguage()) + m_body + "}";
    return KwString(rtf.c_str(), static_cast<int>(rtf.size()));
}

} // namespace

KwString FormattedText::ExtractRTFText()
{
    return RtfWriter(*this).Write();
}
