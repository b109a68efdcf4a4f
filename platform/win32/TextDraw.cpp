// Text in a DC: measuring, TextOut and DrawText, drawn into the bitmap the DC holds. Coverage
// blends the text colour over what is there; in a palette bitmap the result takes the nearest
// palette entry.
#include "win32/Font.h"

#include "win32/FontText.h"
#include "win32/LogSink.h"
#include "win32/WindowObject.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

using namespace vivlet;

namespace {

// Measures text and draws it into a DC's bitmap. A drawing call builds a TextTarget, which finds
// the DC and its font, lays the text out with Layout, then opens a Painter on the bitmap. DrawLine
// sends background, glyphs and rules through Painter::Blend, which clips and records the area
// changed, and Finish hands that area on. The font lock is taken first and the window lock only
// once pixels are needed, so calls that just measure never take the second. The setters further
// down store DC state that these calls read.
constexpr UINT supportedFormats = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_WORDBREAK | DT_SINGLELINE
    | DT_EXPANDTABS | DT_TABSTOP | DT_NOCLIP | DT_CALCRECT | DT_NOPREFIX;

// Swaps the byte order: a COLORREF has red in the low byte, the views take it in the high one.
// Pure red goes from 0x0000FF to 0xFF0000.
uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// True when entry i is the grey of level i for all 256 entries. A level is then its own index, and
// Blend can write it without a palette search.
bool IsGreyPalette(const PixelView& view)
{
    if (view.bitCount != 8 || view.colorCount != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (view.colors[i].rgbRed != i || view.colors[i].rgbGreen != i || view.colors[i].rgbBlue != i)
            return false;
    return true;
}

// Draws into one DC's view, clipped.
struct Painter {
    PixelView view;
    RECT clip {};
    // Half-open bounds of the pixels written. Empty until the first one, which is how Finish knows
    // nothing was drawn.
    RECT touched { 0, 0, 0, 0 };
    uint32_t color = 0;
    bool grey = false;

    void Touch(int x, int y)
    {
        if (RectIsEmpty(touched))
            touched = { x, y, x + 1, y + 1 };
        else
            touched = { std::min<LONG>(touched.left, x), std::min<LONG>(touched.top, y),
                std::max<LONG>(touched.right, x + 1), std::max<LONG>(touched.bottom, y + 1) };
    }

    // Every pixel goes through here, so this is the one place where clipping is applied. The
    // coverage c runs from 0 (leave the pixel) to 255 (replace it).
    void Blend(int x, int y, int c, uint32_t rgb)
    {
        if (c <= 0 || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
            return;
        uint32_t out = rgb;
        if (c < 255) {
            uint32_t d = view.Read(x, y);
            out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                uint32_t t = (rgb >> shift) & 0xFF, b = (d >> shift) & 0xFF;
                // The 127 rounds the division to nearest. Text 200 over background 100 at coverage
                // 64 gives (12800 + 19100 + 127) / 255 = 125.
                out |= ((t * c + b * (255 - c) + 127) / 255) << shift;
            }
        }
        if (grey)
            view.WriteIndex(x, y, static_cast<int>((((out >> 16) & 0xFF) + ((out >> 8) & 0xFF) + (out & 0xFF) + 1) / 3));
        else
            view.Write(x, y, out);
        Touch(x, y);
    }

    void Fill(int left, int top, int right, int bottom, uint32_t rgb)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Blend(x, y, 255, rgb);
    }
};

// A line of text to draw: its characters, and which ones the '&' prefix underlines.
struct TextLine {
    std::string text;
    // Either one flag for each character of text or empty, as TextOutA leaves it; DrawLine accepts
    // both.
    std::vector<bool> marked;
};

struct Layout {
    FontFace& face;
    TEXTMETRICA tm {};
    int tabWidth = 0; // 0: tabs are characters

    // The advance of text starting at pen offset x from the line's start.
    int Width(std::string_view text, int x = 0) const
    {
        int start = x;
        for (char c : text)
            x = Next(c, x);
        return x - start;
    }
    // Tab stops count from the line's start, and a tab always moves on: with a width of 64, both
    // 64 and 70 go to 128. This is why Width needs the starting offset of a piece of text.
    int Next(char c, int x) const
    {
        if (c == '\t' && tabWidth > 0)
            return (x / tabWidth + 1) * tabWidth;
        return x + AdvanceOf(face, static_cast<BYTE>(c));
    }
};

void DrawLine(Painter& p, const Layout& layout, const LOGFONTA& lf, const TextLine& line, int x, int baseline,
    bool opaque, uint32_t background)
{
    FontFace& face = layout.face;
    const FaceMetrics& m = face.Metrics();
    int width = layout.Width(line.text);
    // Painted before the glyphs, since they blend over what is already there. It spans the whole
    // cell from ascent to descent, gaps left by tabs included.
    if (opaque)
        p.Fill(x, baseline - layout.tm.tmAscent, x + width, baseline + layout.tm.tmDescent, background);
    // The position is measured upwards from the baseline and the thickness runs down from there,
    // so a negative position puts the rule below the baseline.
    auto rule = [&](int from, int to, int position, int size) {
        p.Fill(from, baseline - position, to, baseline - position + size, p.color);
    };
    int pen = 0;
    for (size_t i = 0; i < line.text.size(); ++i) {
        char c = line.text[i];
        int next;
        if (c == '\t' && layout.tabWidth > 0) {
            next = layout.Next(c, pen);
        } else {
            const GlyphImage& g = GlyphOf(face, static_cast<BYTE>(c));
            int gx = x + pen + g.left, gy = baseline - g.top;
            // Coverage is stored row by row, g.width bytes each with no padding.
            for (int y = 0; y < g.height; ++y)
                for (int col = 0; col < g.width; ++col)
                    p.Blend(gx + col, gy + y, g.coverage[static_cast<size_t>(y) * g.width + col], p.color);
            next = pen + g.advance;
        }
        if (i < line.marked.size() && line.marked[i])
            rule(x + pen, x + next, m.underscorePosition, m.underscoreSize);
        pen = next;
    }
    if (lf.lfUnderline)
        rule(x, x + width, m.underscorePosition, m.underscoreSize);
    if (lf.lfStrikeOut)
        rule(x, x + width, m.strikeoutPosition, m.strikeoutSize);
}

// The DC, its font and its view, locked for one call.
struct TextTarget {
    // A missing DC or font leaves face null, and callers must test it before using anything else
    // here.
    explicit TextTarget(HDC hdc) : fontLock(FontLock()), dc(FindDC(hdc)), handle(hdc)
    {
        if (dc)
            face = FaceOfDC(*dc, &logFont);
        if (face)
            TextMetricsOf(*face, logFont, tm);
    }
    // False when the DC has no view to draw on. Callers treat that as nothing to draw, not as a
    // failure. The window lock then stays held until this object goes, so Finish still runs under
    // it.
    bool Open(Painter& p)
    {
        windowLock = std::unique_lock(WindowLock());
        if (!ViewOfDC(handle, p.view))
            return false;
        p.clip = p.view.clip;
        p.color = Rgb(dc->textColor);
        p.grey = IsGreyPalette(p.view);
        return true;
    }
    void Finish(Painter& p)
    {
        if (!RectIsEmpty(p.touched))
            FinishDrawing(p.view, p.touched);
    }
    // Declared first on purpose: members are initialised in this order, so the font lock is held
    // before FindDC runs, and it is released last.
    std::unique_lock<std::recursive_mutex> fontLock;
    std::unique_lock<std::recursive_mutex> windowLock;
    std::shared_ptr<GdiDC> dc;
    HDC handle;
    std::shared_ptr<FontFace> face;
    LOGFONTA logFont {};
    TEXTMETRICA tm {};
};

// Turns "&File" into "File" with the F marked, and "&&" into a plain "&". A "\r\n" pair counts as
// one break, and a break at the very end yields an empty last line.
std::vector<TextLine> SplitLines(std::string_view text, UINT format)
{
    std::vector<TextLine> lines(1);
    bool prefix = !(format & DT_NOPREFIX);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // With DT_SINGLELINE the break characters stay in the line as ordinary text.
        if (!(format & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        bool marked = false;
        if (prefix && c == '&') {
            // A lone '&' at the end of the text has nothing to mark and is dropped.
            if (++i == text.size())
                break;
            c = text[i];
            marked = c != '&';
        }
        lines.back().text += c;
        lines.back().marked.push_back(marked);
    }
    return lines;
}

// Breaks a line between words where it would pass the width; the spaces at a break go.
void BreakWords(const Layout& layout, const TextLine& line, int width, std::vector<TextLine>& out)
{
    TextLine current;
    int currentWidth = 0;
    size_t i = 0;
    const std::string& s = line.text;
    while (i < s.size()) {
        // A piece is the spaces before a word together with the word, so the gap is measured along
        // with what follows it.
        size_t wordEnd = i;
        while (wordEnd < s.size() && s[wordEnd] == ' ')
            ++wordEnd;
        while (wordEnd < s.size() && s[wordEnd] != ' ')
            ++wordEnd;
        std::string_view piece(s.data() + i, wordEnd - i);
        int pieceWidth = layout.Width(piece, currentWidth);
        // A piece that would start a line is kept whatever its width, so a word too long for the
        // rectangle overflows and is not split. At 10 pixels a character and a width of 50, "aa bb
        // cc" becomes "aa bb" (exactly 50) and "cc".
        if (!current.text.empty() && currentWidth + pieceWidth > width) {
            out.push_back(std::move(current));
            current = {};
            currentWidth = 0;
            while (i < wordEnd && s[i] == ' ')
                ++i;
            piece = std::string_view(s.data() + i, wordEnd - i);
            // Measured again from offset 0, because the spaces are gone and tabs now fall on other
            // stops.
            pieceWidth = layout.Width(piece);
        }
        current.text += piece;
        currentWidth += pieceWidth;
        // Starts at i after the dropped spaces, which keeps the flags in step with the characters.
        current.marked.insert(current.marked.end(), line.marked.begin() + static_cast<ptrdiff_t>(i),
            line.marked.begin() + static_cast<ptrdiff_t>(wordEnd));
        i = wordEnd;
    }
    // Runs for an empty line too, so blank lines keep their height.
    out.push_back(std::move(current));
}

} // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    // The mask keeps the 24 colour bits, so a stored colour can never be mistaken for CLR_INVALID
    // when it is returned as the old one.
    return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc)
{
    auto dc = FindDC(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

int SetBkMode(HDC hdc, int mode)
{
    auto dc = FindDC(hdc);
    // Zero reports failure, for an unknown mode as well as a missing DC; the old mode is then
    // kept.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bkMode, mode);
}

int SetMapMode(HDC hdc, int mode)
{
    auto dc = FindDC(hdc);
    if (!dc)
        return 0;
    if (mode != MM_TEXT) {
        static std::once_flag once;
        std::call_once(once, [] { LayerLog(LayerLogLevel::Info, "gdi: mapping modes other than MM_TEXT are ignored"); });
    }
    // The mode is stored even though drawing ignores it, so a caller that saves and restores it
    // gets back what it set.
    return std::exchange(dc->mapMode, mode);
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    auto dc = FindDC(hdc);
    if (!dc)
        return GDI_ERROR;
    return std::exchange(dc->textAlign, align);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    TextTarget t(hdc);
    // Null text is accepted with a count of 0, giving the full line height and the extent of an
    // empty string.
    if (!t.face || !size || (count > 0 && !text) || count < 0)
        return FALSE;
    size->cx = ExtentOf(*t.face, std::string_view(text ? text : "", static_cast<size_t>(count)));
    size->cy = t.tm.tmHeight;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count)
{
    TextTarget t(hdc);
    if (!t.face || count < 0 || (count > 0 && !text))
        return FALSE;
    Painter p;
    if (!t.Open(p))
        return TRUE;
    // A tab width of 0 makes tabs ordinary glyphs here; only DrawText expands them.
    Layout layout { *t.face, t.tm, 0 };
    TextLine line { std::string(text ? text : "", static_cast<size_t>(count)), {} };
    int width = layout.Width(line.text);
    UINT align = t.dc->textAlign;
    // TA_CENTER contains the bit of TA_RIGHT, so it is compared whole and tested first.
    // TA_BASELINE and TA_BOTTOM overlap in the same way below.
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    int baseline = (align & TA_BASELINE) == TA_BASELINE ? y : (align & TA_BOTTOM) ? y - t.tm.tmDescent : y + t.tm.tmAscent;
    DrawLine(p, layout, t.logFont, line, x, baseline, t.dc->bkMode == OPAQUE, Rgb(t.dc->bkColor));
    t.Finish(p);
    return TRUE;
}

int DrawTextExA(HDC hdc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params)
{
    TextTarget t(hdc);
    if (!t.face || !rect || (!text && count != 0))
        return 0;
    // A negative count means zero-terminated text; null text was refused above for any count but
    // 0.
    size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    int tabChars = 8;
    // Without params, DT_TABSTOP makes bits 8 to 15 a tab length. They are cleared once read,
    // since they would otherwise count as flags: a length of 4 is the same bit as DT_CALCRECT.
    if ((format & DT_TABSTOP) && !params) {
        tabChars = (format >> 8) & 0xFF;
        format &= ~0xFF00u;
    }
    if (params && params->iTabLength > 0)
        tabChars = params->iTabLength;
    if (format & ~supportedFormats & 0xFFFFu) {
        static std::once_flag once;
        std::call_once(once, [format] {
            LayerLog(LayerLogLevel::Info, "gdi: DrawText ignores the format bits %#x", format & ~supportedFormats & 0xFFFFu);
        });
    }
    // The width is in pixels: 8 characters averaging 7 give 56. Both factors are kept at 1 or more
    // because 0 would switch expansion off.
    Layout layout { *t.face, t.tm, (format & DT_EXPANDTABS) ? std::max(1, tabChars) * std::max(1, t.tm.tmAveCharWidth) : 0 };
    int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
    int left = rect->left + leftMargin, right = rect->right - rightMargin;

    std::vector<TextLine> lines;
    if (length > 0) {
        for (const TextLine& line : SplitLines(std::string_view(text, length), format)) {
            if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
                BreakWords(layout, line, right - left, lines);
            else
                lines.push_back(line);
        }
    }
    int lineHeight = t.tm.tmHeight;
    int height = static_cast<int>(lines.size()) * lineHeight;
    int top = rect->top;
    // Vertical alignment applies to single-line text only. In a rectangle from 20 to 60 with
    // 16-pixel lines, DT_VCENTER gives 20 + (40 - 16) / 2 = 32.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    if (params)
        params->uiLengthDrawn = static_cast<UINT>(length);
    // Distance from the rectangle's top to the bottom of the text, so the alignment offset counts:
    // 12 + 16 = 28 in the example above.
    int result = top - rect->top + height;
    // Returns before the bitmap is opened, so nothing is drawn. The left edge and top stay, and
    // only the right and bottom are fitted to the text.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, layout.Width(line.text));
        rect->right = left + widest + rightMargin;
        rect->bottom = rect->top + height;
        return height;
    }
    Painter p;
    if (!t.Open(p))
        return result;
    // DT_NOCLIP lifts only the caller's rectangle; the view's own clip still holds.
    if (!(format & DT_NOCLIP))
        p.clip = IntersectRects(p.clip, *rect);
    for (size_t i = 0; i < lines.size(); ++i) {
        int width = layout.Width(lines[i].text);
        // Margins are already taken off both edges. Between 10 and 110, a 40-pixel line centres at
        // 10 + (100 - 40) / 2 = 40.
        int x = (format & DT_CENTER) ? left + (right - left - width) / 2 : (format & DT_RIGHT) ? right - width : left;
        int baseline = top + static_cast<int>(i) * lineHeight + t.tm.tmAscent;
        DrawLine(p, layout, t.logFont, lines[i], x, baseline, t.dc->bkMode == OPAQUE, Rgb(t.dc->bkColor));
    }
    t.Finish(p);
    return result;
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    // The cast only fits the parameter type: DrawTextExA reads the text and does not write to it.
    return DrawTextExA(hdc, const_cast<LPSTR>(text), count, rect, format, nullptr);
}
