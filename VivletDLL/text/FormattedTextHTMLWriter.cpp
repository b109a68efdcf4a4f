// The HTML export: the paragraphs of marker 0's range as borderless tables that keep the
// picture's layout. Lines of the same geometry share a table; tab stops and manually justified
// words become cells of exact widths; character formats become spans whose ids name rules of the
// application's style registries, and bold, italic, underline and links their elements.
#include "text/FormattedText.h"

#include "mfc/CString.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextPicture.h"
#include "text/HTMLControls.h"
#include "text/HTMLElementStack.h"
#include "text/LiveFont.h"
#include "win32/CodePage.h"
#include "win32/CodePoint.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace html;

std::string Number(const char* format, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The width attribute of a cell or table, never negative.
std::string Width(const char* format, int width)
{
    return Number(format, std::max(width, 0));
}

std::string FaceOf(const FormattedText::Font& font)
{
    return std::string(font.logFont.lfFaceName, strnlen(font.logFont.lfFaceName, LF_FACESIZE));
}

bool IsWhite(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Whether a font's bytes are letters of a code page of their own (Central European, Cyrillic,
// Greek, Turkish, Hebrew, Arabic, Baltic), not of Windows-1252.
bool HasOwnCodePage(unsigned char charSet)
{
    const int page = CodePageOfCharSet(charSet);
    return page != 1252 && page != 0;
}

// The code point of a byte as the export writes it: every set the import keeps in its code page,
// all others in Windows-1252.
char32_t ExportedCodePoint(unsigned char c, unsigned char charSet)
{
    return HasOwnCodePage(charSet) ? CharSetCodePoint(charSet, c) : AnsiCodePoint(c);
}

// Whether a link target may stand in an anchor: an http, https or mailto address or a relative
// one. Any other scheme (javascript:, vbscript:, data:, file:) would carry script or local files
// into a browser. The scheme is read as a browser reads it, after the leading blanks and control
// bytes, without the tabs and line breaks it drops, and without the bytes the export leaves out.
bool ExportsAsLink(const KwString& target)
{
    const int n = target.GetLength();
    int i = 0;
    while (i < n && static_cast<unsigned char>(target[i]) <= 0x20)
        ++i;
    std::string scheme;
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (c == 9 || c == 10 || c == 13 || IsControl(AnsiCodePoint(c)))
            continue;
        if (c == ':')
            break;
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        if (!letter && (scheme.empty() || !(std::isdigit(c) || c == '+' || c == '-' || c == '.')))
            return true; // no scheme: a relative address
        scheme += static_cast<char>(letter ? c | 0x20 : c);
    }
    return i == n || scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto";
}

class HtmlWriter {
public:
    HtmlWriter(FormattedText& text, FormattedTextApplication& application, bool ownApplication, bool utf8,
        KwLink* defaultLink, bool* hasLinks)
        : m_text(text), m_application(application), m_ownApplication(ownApplication), m_utf8(utf8),
          m_defaultLink(defaultLink), m_hasLinks(hasLinks), m_stack(application)
    {
    }

    std::string Write(const FormattedTextPicture& picture, int width, int paragraphLimit);

private:
    struct Line {
        int alignment = 0;
        int kind = 0; // 0 normal, 1 manually justified, 2 the paragraph's last
        int indent = 0;
        int width = 0;
        std::vector<int> tabs;
        // Pixels by which a centred or right-aligned line is wider than its room: the layout moves
        // it left of its indent, as far as it is wider.
        int overflow = 0;
        // Pixels by which the first character of a centred or right-aligned line with tabs stands
        // left of the text's left edge (the layout moved the line, wider than its room).
        int shift = 0;
    };
    static bool SameGeometry(const Line& a, const Line& b)
    {
        return a.kind != 1 && b.kind != 1 && a.indent == b.indent && a.width == b.width && a.tabs == b.tabs;
    }

    std::vector<Line> Lines(int p, const FormattedTextPicture::ParagraphLayout& layout, int width);
    static std::string ParagraphStyle(const Line& line);
    void WriteLine(int p, const FormattedTextPicture::LineLayout& layout, const Line& line, bool first, bool last);
    void WriteChar(int p, int i, const FormattedTextPicture::LineLayout& layout, const Line& line);
    void Format(const FormattedText::Font& font, const std::string& linkText);
    void CloseChangedStyles(const FormattedText::Font& font);
    std::string LinkText(const FormattedText::Font& font);
    void EndCell(int at, const Line& line);
    void WidenCell();
    void EndBlankLine();
    std::string Character(unsigned char c, unsigned char charSet) const;
    const FormattedText::Font* FontAt(int p, int i, std::optional<FormattedText::Font>& scratch);
    unsigned char Code(int p, int i) { return m_text.GetPar(p)->GetChars()[static_cast<size_t>(i)].code; }

    FormattedText& m_text;
    FormattedTextApplication& m_application;
    bool m_ownApplication;
    bool m_utf8;
    KwLink* m_defaultLink;
    bool* m_hasLinks;
    ElementStack m_stack;
    int m_justifyMode = 1;

    std::unique_ptr<Line> m_previous;
    // Whether the line being written wrote a character that shows, and whether the previous line
    // was a line of blanks inside its paragraph.
    bool m_visible = false;
    bool m_previousBlank = false;
    int m_cellStart = 0;
    // The link of the previous character of the line and its link text.
    bool m_hasPreviousLink = false;
    std::unique_ptr<KwLink> m_previousLink;
    std::string m_previousLinkText;
};

const FormattedText::Font* HtmlWriter::FontAt(int p, int i, std::optional<FormattedText::Font>& scratch)
{
    const FormattedText::Zeichen& z = m_text.GetPar(p)->GetChars()[static_cast<size_t>(i)];
    if (!z.IsInherited())
        if (const FormattedText::Font* own = m_text.FontEntry(z.font))
            return own;
    scratch.emplace(m_text.GetFont(FormattedText::Position(p, i)));
    return &*scratch;
}

std::vector<HtmlWriter::Line> HtmlWriter::Lines(int p, const FormattedTextPicture::ParagraphLayout& layout,
    int width)
{
    FormattedText::Absatz* par = m_text.GetPar(p);
    const bool justified = par->GetAlignment() == 3;
    std::vector<Line> lines(layout.lines.size());
    std::optional<FormattedText::Font> firstScratch, scratch;
    for (size_t l = 0; l < lines.size(); ++l) {
        Line& line = lines[l];
        const FormattedTextPicture::LineLayout& ll = layout.lines[l];
        line.alignment = par->GetAlignment();
        line.indent = par->GetLeftIndent() + (l == 0 ? par->GetFirstIndent() : 0);
        line.width = width - par->GetRightIndent();
        if (line.alignment == 1 || line.alignment == 2)
            line.overflow = std::max(0, (ll.width + 3) / 4 - (line.width - line.indent));
        if (l + 1 == lines.size())
            line.kind = 2;
        else if (justified)
            line.kind = m_justifyMode == 0 ? 1 : 0;
        auto manual = [&] {
            for (size_t k = 0; k <= l; ++k)
                lines[k].kind = 1;
        };
        const FormattedText::Font* first = ll.first <= ll.last ? FontAt(p, ll.first, firstScratch) : nullptr;
        bool tabbed = ll.first <= ll.last && Code(p, ll.last) == 9;
        for (int i = ll.first; i < ll.last; ++i) {
            tabbed = tabbed || Code(p, i) == 9;
            if (Code(p, i) == 9 && Code(p, i + 1) != 9) {
                line.tabs.push_back(std::min(line.width, ll.positions[static_cast<size_t>(i + 1 - ll.first)] / 4));
                if (justified)
                    manual();
            }
            if (line.kind == 0 && justified && m_justifyMode == 1
                && !FontAt(p, i, scratch)->IsSameFont(*first))
                manual();
        }
        // A centred or right-aligned line with tabs (one at its end too, whose advance the layout
        // aligns with the text) is written at the layout's places: its first cell starts where the
        // layout puts its first character, and every cell is left-aligned, as the tab stops' are.
        if (tabbed && (line.alignment == 1 || line.alignment == 2) && !ll.positions.empty()) {
            const int x = ll.positions.front() / 4;
            line.indent = std::clamp(x, 0, std::max(line.width, 0));
            line.shift = std::min(x, 0);
            line.alignment = 0;
            line.overflow = 0;
        }
    }
    if (justified && par->GetFirstIndent() != 0 && lines.size() > 1)
        lines[0].kind = 1;
    return lines;
}

std::string HtmlWriter::Write(const FormattedTextPicture& picture, int width, int paragraphLimit)
{
    m_justifyMode = m_application.GetManualJustifyMode();
    FormattedText::Marker range = m_text.GetMarker(0);
    if (range.start > range.end)
        range.Swap();
    int first = std::max(range.start.paragraph, 0);
    int last = range.end.paragraph;
    // The empty paragraph after the last end mark has nothing to write.
    if (last == m_text.GetNumOfPars() - 1 && m_text.GetPar(last)->GetNumOfChars() == 0)
        --last;
    if (paragraphLimit > 0)
        last = std::min(last, paragraphLimit - 1);
    last = std::min(last, picture.GetNumOfParagraphLayouts() - 1);
    for (int p = first; p <= last; ++p) {
        const FormattedTextPicture::ParagraphLayout& layout = *picture.GetParagraphLayout(p);
        std::vector<Line> lines = Lines(p, layout, width);
        for (size_t l = 0; l < lines.size(); ++l)
            WriteLine(p, layout.lines[l], lines[l], l == 0, l + 1 == lines.size());
    }
    std::string html = m_stack.Result();
    if (m_ownApplication) {
        // The rules name faces in Windows-1252, which a UTF-8 fragment must not mix in.
        const char* styles = m_application.GetStyleString();
        html = "<style type=\"text/css\">\r\n" + (m_utf8 ? AnsiToUtf8(styles) : std::string(styles)) + "</style>\r\n"
            + html;
    }
    return html;
}

void HtmlWriter::WidenCell()
{
    Element* cell = m_stack.Find(Cell);
    if (!cell)
        return;
    const size_t at = cell->attributes.find(" width=");
    const int w = at == std::string::npos ? 0 : std::atoi(cell->attributes.c_str() + at + 7);
    cell->attributes = Width(" width=%d", w + m_application.GetAdditionalTDWidthForClearpixel());
}

// The style of the paragraph element that holds a line, or none. A browser justifies a line that
// a forced break ends only by the rule for last lines, so the lines of a justified paragraph
// before its last one say that theirs is justified too. A browser lets a line wider than its box
// overflow to the right whatever its alignment, where the layout moves a centred or right-aligned
// line left of its indent as far as it is wider than its room; and a browser's unrounded advances
// make a line that fills its room a little wider or narrower. So the box of a right-aligned line
// reaches out to the left, and a centred line's to both sides, by its room and its overflow: the
// browser keeps the line's right end or its middle where the layout has it.
std::string HtmlWriter::ParagraphStyle(const Line& line)
{
    static const char* const styles[] = { "left", "center", "right", "justify" };
    if (line.alignment < 0 || line.alignment > 3 || (line.alignment == 3 && line.kind == 1))
        return std::string();
    std::string margin = line.shift < 0 ? Number("margin:0px 0px 0px %dpx;", line.shift) : "margin:0px;";
    const int reach = line.width - line.indent + line.overflow;
    if (line.alignment == 2)
        margin = Number("margin:0px 0px 0px %dpx;", -reach);
    else if (line.alignment == 1)
        margin = Number("margin:0px %dpx 0px ", -(reach + 1) / 2) + Number("%dpx;", -(reach + 1) / 2);
    return std::string(" style=\"text-align:") + styles[line.alignment]
        + (line.alignment == 3 && line.kind == 0 ? ";text-align-last:justify" : "") + ";" + margin + "padding:0px;\"";
}

// Each line of the layout ends with a break, and the tables neither wrap nor size their columns by
// their content, so that a browser, whose unrounded advances make a line a little wider or
// narrower than the layout's, neither wraps a line the layout kept whole nor joins lines the
// layout broke, and a cell whose text comes out a little wider moves no other cell. The tables set
// no line height of their own: each line is as high as the spans of its text make it, as in the
// layout, not at least as high as the page's own text.
void HtmlWriter::WriteLine(int p, const FormattedTextPicture::LineLayout& layout, const Line& line, bool first,
    bool last)
{
    if (m_previous && SameGeometry(*m_previous, line) && line.kind != 1) {
        if (ParagraphStyle(*m_previous) == ParagraphStyle(line) && (m_stack.IsOpen(Paragraph) || line.alignment == 0)) {
            m_stack.Write(static_cast<const char*>(m_application.GetClearpixelTag(0, m_stack.IsOpen(Link))));
            // The paragraph's last line ended with its break already.
            m_stack.Write(first ? "\r\n" : "<br>\r\n");
            m_previousBlank = false;
        } else {
            EndBlankLine();
            WidenCell();
            m_stack.Close(Row);
        }
    } else {
        EndBlankLine();
        WidenCell();
        m_stack.Close(Table);
        m_stack.Push(Element(Table,
            Width(" border=0 cellpadding=0 cellspacing=0 width=%d",
                line.width + m_application.GetAdditionalTDWidthForClearpixel())
                + " style=\"table-layout:fixed;white-space:nowrap;line-height:0\""));
    }
    if (!line.tabs.empty() || line.kind == 1) {
        EndBlankLine();
        WidenCell();
        m_stack.Close(Row);
        m_stack.Push(Element(Row, " valign=baseline"));
    } else if (!m_stack.IsOpen(Row)) {
        m_stack.Push(Element(Row));
    }
    if (!m_stack.IsOpen(Cell)) {
        if (line.indent != 0) {
            m_stack.Push(Element(Cell, Width(" width=%d", line.indent)));
            m_stack.Close(Cell);
        }
        m_stack.Push(Element(Cell, Width(" width=%d", line.width - line.indent)));
        m_cellStart = line.indent;
    }
    if (!m_stack.IsOpen(Paragraph)) {
        const std::string style = ParagraphStyle(line);
        if (!style.empty())
            m_stack.Push(Element(Paragraph, style));
    }
    m_visible = false;
    for (int i = layout.first; i <= layout.last; ++i)
        WriteChar(p, i, layout, line);
    m_hasPreviousLink = false;
    m_previousLink.reset();
    if (last)
        m_stack.Write("<br>");
    m_previousBlank = !m_visible && !last;
    m_previous = std::make_unique<Line>(line);
}

// A line of blanks shows nothing; in a row of its own it would take no height where the layout
// gives it its font's. Its break, in its spans, is as high as they are.
void HtmlWriter::EndBlankLine()
{
    if (m_previousBlank)
        m_stack.Write("<br>");
    m_previousBlank = false;
}

std::string HtmlWriter::LinkText(const FormattedText::Font& font)
{
    KwLink* link = font.link;
    KwLink* previous = m_previousLink.get();
    const bool same = (!link && !previous) || (link && link->IsEqual(previous)) || (previous && previous->IsEqual(link));
    if (m_hasPreviousLink && same)
        return m_previousLinkText;
    // A link to a target of another scheme is written as its text alone; it stays in the text.
    const bool refused = link && !link->HasNoLink() && !ExportsAsLink(link->GetLink());
    KwString text = refused ? KwString() : m_application.ExportLinkHTML(link, false);
    if (text.IsEmpty() && !refused && m_defaultLink && ExportsAsLink(m_defaultLink->GetLink()))
        text = m_application.ExportLinkHTML(m_defaultLink, false);
    else if (!text.IsEmpty() && m_hasLinks)
        *m_hasLinks = true;
    m_hasPreviousLink = true;
    m_previousLink.reset(link ? link->Copy() : nullptr);
    // Link targets are Windows-1252 text; a UTF-8 document needs them in its encoding.
    m_previousLinkText = m_utf8 ? AnsiToUtf8(static_cast<const char*>(text)) : std::string(text);
    return m_previousLinkText;
}

// A size span holds text of its own face only: a browser places the box of a span by its own
// face's ascent and descent, so a size span around text of another face (the one it inherits)
// would make the line higher than the layout's. A change of face closes the size too.
void HtmlWriter::CloseChangedStyles(const FormattedText::Font& font)
{
    const int size = font.logFont.lfHeight, lineHeight = font.ascent + font.descent;
    const int color = static_cast<int>(font.color);
    const std::string face = FaceOf(font);
    bool colorChanged, sizeChanged, faceChanged;
    auto read = [&] {
        const Element* c = m_stack.Find(ColorSpan);
        const Element* s = m_stack.Find(SizeSpan);
        const Element* f = m_stack.Find(FontSpan);
        colorChanged = !c || c->color != color;
        faceChanged = !f || f->attributes != face;
        sizeChanged = !s || s->size != size || s->lineHeight != lineHeight || faceChanged;
    };
    const struct {
        bool color, size, face;
        int type;
    } steps[] = {
        { true, true, true, FontSizeColorSpan },
        { false, true, true, FontSizeSpan },
        { true, false, true, FontColorSpan },
        { true, true, false, SizeColorSpan },
        { true, false, false, ColorSpan },
        { false, true, false, SizeSpan },
        { false, false, true, FontSpan },
    };
    for (const auto& step : steps) {
        read();
        if ((!step.color || colorChanged) && (!step.size || sizeChanged) && (!step.face || faceChanged))
            m_stack.Close(step.type);
    }
}

void HtmlWriter::Format(const FormattedText::Font& font, const std::string& linkText)
{
    const LOGFONTA& lf = font.logFont;
    if (lf.lfWeight <= 400)
        m_stack.Close(Bold);
    if (!lf.lfItalic)
        m_stack.Close(Italic);
    if (!lf.lfUnderline)
        m_stack.Close(Underline);
    if (const Element* a = m_stack.Find(Link); a && a->attributes != linkText)
        m_stack.Close(Link);
    CloseChangedStyles(font);

    const int lineHeight = font.ascent + font.descent;
    const Element* f = m_stack.Find(FontSpan);
    if (!f || f->attributes != FaceOf(font))
        m_stack.Push(Element(FontSpan, FaceOf(font)));
    const Element* s = m_stack.Find(SizeSpan);
    if (!s || s->size != lf.lfHeight || s->lineHeight != lineHeight)
        m_stack.Push(Element::Size(static_cast<int>(lf.lfHeight), lineHeight));
    const Element* c = m_stack.Find(ColorSpan);
    if (!c || c->color != static_cast<int>(font.color))
        m_stack.Push(Element::Color(static_cast<int>(font.color)));
    if (!m_stack.IsOpen(Bold) && lf.lfWeight > 400)
        m_stack.Push(Element(Bold));
    if (!m_stack.IsOpen(Italic) && lf.lfItalic)
        m_stack.Push(Element(Italic));
    if (!m_stack.IsOpen(Underline) && lf.lfUnderline)
        m_stack.Push(Element(Underline));
    if (!m_stack.IsOpen(Link) && !linkText.empty())
        m_stack.Push(Element(Link, linkText));
}

void HtmlWriter::EndCell(int at, const Line& line)
{
    const int end = std::min(line.width, at);
    if (Element* cell = m_stack.Find(Cell))
        cell->attributes = Width(" width=%d", end - m_cellStart);
    m_stack.Close(Cell);
    m_cellStart = end;
    m_stack.Push(Element(Cell, Width(" width=%d", line.width - end)));
}

std::string HtmlWriter::Character(unsigned char c, unsigned char charSet) const
{
    if (m_utf8)
        return static_cast<const char*>(FormattedText::UTF8Char(c, charSet));
    if (IsControl(ExportedCodePoint(c, charSet)))
        return std::string();
    if (c >= 0x80 && HasOwnCodePage(charSet))
        return Number("&#%d;", static_cast<int>(CharSetCodePoint(charSet, c)));
    if (const char* entity = FormattedText::HTMLSpecialChar(c))
        return entity;
    return std::string(1, static_cast<char>(c));
}

void HtmlWriter::WriteChar(int p, int i, const FormattedTextPicture::LineLayout& layout, const Line& line)
{
    const unsigned char c = Code(p, i);
    const bool atEnd = i == layout.last;
    auto x = [&](int k) { return layout.positions[static_cast<size_t>(k - layout.first)] / 4; };
    if (c == 9 && !atEnd) {
        if (Code(p, i + 1) != 9)
            EndCell(x(i + 1), line);
        return;
    }
    std::optional<FormattedText::Font> scratch;
    const FormattedText::Font& font = *FontAt(p, i, scratch);
    Format(font, LinkText(font));
    if (c == 10 || c == 9 || c == 0)
        return;
    if (c != ' ') {
        const std::string written = Character(c, font.logFont.lfCharSet);
        m_visible = m_visible || !written.empty();
        m_stack.Write(written);
        return;
    }
    const bool beforeBlank = !atEnd && Code(p, i + 1) == ' ';
    if (i == 0 || beforeBlank || Code(p, i - 1) == 9) {
        bool textFollows = false;
        for (int k = i + 2; k <= layout.last && !textFollows; ++k)
            textFollows = !IsWhite(Code(p, k));
        if (textFollows) {
            m_stack.Write("&nbsp;");
            m_visible = true;
        }
    } else if (!atEnd && Code(p, i + 1) != 10) {
        m_stack.Write(" ");
    }
    if (line.kind == 1 && !atEnd) {
        LOGFONTA lf = font.logFont;
        const int advance = LiveFont::Get(&lf)->GetGlyph(' ')->GetAdvance();
        if (x(i + 1) != x(i) + advance / 4)
            EndCell(x(i + 1), line);
    }
}

} // namespace

KwString FormattedText::ExtractHTMLText(bool utf8, FormattedTextPicture* picture, int width, KwLink* defaultLink,
    bool* hasLinks, bool allowSpecialBreaks, int maximumLines)
{
    std::unique_ptr<FormattedTextApplication> temporary;
    FormattedTextApplication* application = m_application;
    if (!application) {
        temporary = std::make_unique<FormattedTextApplication>();
        application = temporary.get();
    }
    std::unique_ptr<FormattedTextPicture> own;
    if (picture && picture->GetFormattedText() == this) {
        width = picture->GetOrigXSize();
    } else {
        if (picture)
            width = picture->GetOrigXSize();
        own = std::make_unique<FormattedTextPicture>(this, width, 1000, 0, allowSpecialBreaks, maximumLines);
        picture = own.get();
    }
    HtmlWriter writer(*this, *application, temporary != nullptr, utf8, defaultLink, hasLinks);
    const std::string html = writer.Write(*picture, width, maximumLines);
    own.reset();
    return KwString(html.data(), static_cast<int>(html.size()));
}

CString FormattedText::UTF8Char(unsigned char character, unsigned char charSet)
{
    const char32_t u = ExportedCodePoint(character, charSet);
    if (html::IsControl(u))
        return CString();
    if (character < 0x80) {
        if (const char* entity = HTMLSpecialChar(character))
            return entity;
        return CString(static_cast<char>(character));
    }
    char bytes[3];
    if (u < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (u >> 6));
        bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
        return CString(bytes, 2);
    }
    bytes[0] = static_cast<char>(0xE0 | (u >> 12));
    bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
    return CString(bytes, 3);
}

const char* FormattedText::HTMLSpecialChar(unsigned char character)
{
    // HTML 4's Latin-1 entities from 0xA0; the broken bar, the superscripts and the
    // multiplication sign have none here, and the soft hyphen shows as a hyphen.
    static const char* const latin1[96] = {
        "&nbsp;", "&iexcl;", "&cent;", "&pound;", "&curren;", "&yen;", nullptr, "&sect;", "&uml;", "&copy;",
        "&ordf;", "&laquo;", "&not;", "-", "&reg;", "&macr;", "&deg;", "&plusmn;", nullptr, nullptr, "&acute;",
        "&micro;", "&para;", "&middot;", "&cedil;", nullptr, "&ordm;", "&raquo;", "&frac14;", "&frac12;",
        "&frac34;", "&iquest;", "&Agrave;", "&Aacute;", "&Acirc;", "&Atilde;", "&Auml;", "&Aring;", "&AElig;",
        "&Ccedil;", "&Egrave;", "&Eacute;", "&Ecirc;", "&Euml;", "&Igrave;", "&Iacute;", "&Icirc;", "&Iuml;",
        "&ETH;", "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;", "&Otilde;", "&Ouml;", nullptr, "&Oslash;",
        "&Ugrave;", "&Uacute;", "&Ucirc;", "&Uuml;", "&Yacute;", "&THORN;", "&szlig;", "&agrave;", "&aacute;",
        "&acirc;", "&atilde;", "&auml;", "&aring;", "&aelig;", "&ccedil;", "&egrave;", "&eacute;", "&ecirc;",
        "&euml;", "&igrave;", "&iacute;", "&icirc;", "&iuml;", "&eth;", "&ntilde;", "&ograve;", "&oacute;",
        "&ocirc;", "&otilde;", "&ouml;", "&divide;", "&oslash;", "&ugrave;", "&uacute;", "&ucirc;", "&uuml;",
        "&yacute;", "&thorn;", "&yuml;",
    };
    switch (character) {
    case 0x22: return "&quot;";
    case 0x26: return "&amp;";
    case 0x3C: return "&lt;";
    case 0x3E: return "&gt;";
    case 0x80: return "&euro;";
    default: return character >= 0xA0 ? latin1[character - 0xA0] : nullptr;
    }
}
