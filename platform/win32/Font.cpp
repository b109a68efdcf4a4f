// Logical fonts, their metrics and the installed families.
#include "win32/Font.h"

#include "win32/CodePage.h"
#include "win32/CodePoint.h"
#include "win32/FontText.h"
#include "win32/LastError.h"
#include "win32/LogSink.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <strings.h>

using namespace vivlet;

namespace vivlet {

// Tests the 64 codes from 0xC0 up. Page 0 and page 1252 give false without a look at the face, so
// a caller that accepts those sets must test for them first, as OpenForCharSet does.
bool HoldsLettersOf(FontFace& face, BYTE charSet)
{
    int page = CodePageOfCharSet(charSet);
    if (page == 0 || page == 1252)
        return false;
    for (int code = 0xC0; code <= 0xFF; ++code) {
        char32_t ch = CharSetCodePoint(charSet, static_cast<BYTE>(code));
        // Codes that map below 0x80 are not demanded of the face.
        if (ch >= 0x80 && !face.HasChar(ch))
            return false;
    }
    return true;
}

namespace {

// The face named without the script that some writers add to a face name for a character set
// ("Arial Cyr", "Times New Roman CE"); empty when the name has none.
std::string WithoutScript(const std::string& face)
{
    static const char* const scripts[] = { " Cyr", " CE", " Greek", " Tur", " Baltic", " (Hebrew)", " (Arabic)",
        " (Vietnamese)" };
    for (const char* script : scripts) {
        const size_t n = std::strlen(script);
        // The name must be longer than the suffix, so the result is never an empty face name by
        // way of a match. "Arial Cyr" has 9 characters and " Cyr" 4, which leaves "Arial".
        if (face.size() > n && strncasecmp(face.c_str() + face.size() - n, script, n) == 0)
            return face.substr(0, face.size() - n);
    }
    return {};
}

// As the font mapper of Windows does: a face named with a script suffix that is not installed
// under that name is the face without it, and a text face that lacks the letters of its font's
// character set gives way to the default face when that one has them.
std::shared_ptr<FontFace> OpenForCharSet(FontBackend& backend, FontSpec spec)
{
    FamilyInfo info;
    // An installed family wins over the shortened name: the suffix is dropped only when the
    // backend does not know the full name.
    if (std::string base = WithoutScript(spec.face); !base.empty() && !backend.Family(spec.face, info))
        spec.face = base;
    auto face = backend.Open(spec);
    const int page = CodePageOfCharSet(spec.charSet);
    // These faces are kept as they are: a symbol face has no letters to compare, and pages 0 and
    // 1252 must be caught before HoldsLettersOf, which would answer false for them.
    if (!face || face->Metrics().symbol || page == 0 || page == 1252 || HoldsLettersOf(*face, spec.charSet))
        return face;
    // An empty name asks for the default face; height, weight and slant stay as requested. If that
    // face lacks the letters too, the named one is still the better answer and is returned below.
    spec.face.clear();
    if (auto substitute = backend.Open(spec); substitute && HoldsLettersOf(*substitute, spec.charSet))
        return substitute;
    return face;
}

} // namespace

// Gives the opened face of the font selected in the DC, or of the system font when that one is not
// found. The face is opened on first use and kept in the font object, so later calls are cheap.
// This changes the font object, which is why DCFont takes the font lock before it calls here. The
// result is null when no face opens, and the next call then tries again.
std::shared_ptr<FontFace> FaceOfDC(const GdiDC& dc, LOGFONTA* logFont)
{
    auto font = FindGdi<GdiFont>(reinterpret_cast<HGDIOBJ>(dc.font), GdiObject::Kind::Font);
    if (!font)
        font = FindGdi<GdiFont>(GetStockObject(SYSTEM_FONT), GdiObject::Kind::Font);
    if (!font)
        return nullptr;
    FontBackend& backend = Fonts();
    // A face belongs to the backend that opened it, so a change of backend makes the kept one
    // stale and it is opened anew.
    if (!font->face || font->backend != &backend) {
        const LOGFONTA& lf = font->logFont;
        FontSpec spec;
        spec.face = AnsiToUtf8(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
        // Every backend gets a height it can negate and scale: far beyond the largest size drawn.
        spec.height = std::clamp<LONG>(lf.lfHeight, -(1 << 20), 1 << 20);
        spec.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
        spec.italic = lf.lfItalic != 0;
        spec.symbolCharSet = lf.lfCharSet == SYMBOL_CHARSET;
        spec.charSet = lf.lfCharSet;
        font->face = OpenForCharSet(backend, spec);
        font->backend = &backend;
    }
    // The caller gets the description of the font really used, which is the system font's after
    // the fallback above.
    if (logFont)
        *logFont = font->logFont;
    return font->face;
}

// A symbol face is addressed by the raw code. For a text face the code goes through the character
// set of the opened face, which need not be the one in the LOGFONT. Glyphs, boxes, advances and
// indices all take this path, so they agree on the character.
char32_t CharOf(const FontFace& face, BYTE code)
{
    const FaceMetrics& m = face.Metrics();
    return m.symbol ? code : CharSetCodePoint(m.charSet, code);
}

const GlyphImage& GlyphOf(FontFace& face, BYTE code)
{
    return face.Glyph(CharOf(face, code));
}

GlyphBox BoxOf(FontFace& face, BYTE code)
{
    return face.Box(CharOf(face, code));
}

int AdvanceOf(FontFace& face, BYTE code)
{
    return face.Advance(CharOf(face, code));
}

// Advances are added code by code without kerning, so the width of a text equals the sum of the
// widths of its parts.
int ExtentOf(FontFace& face, std::string_view text)
{
    int width = 0;
    for (char c : text)
        width += AdvanceOf(face, static_cast<BYTE>(c));
    return width;
}

// Most values come from the opened face; underline and strikeout come from the LOGFONT, as the
// face is not asked for them. GetTextMetricsA, GetOutlineTextMetricsA and Enumerate all fill their
// metrics here.
void TextMetricsOf(FontFace& face, const LOGFONTA& logFont, TEXTMETRICA& tm)
{
    const FaceMetrics& m = face.Metrics();
    tm = {};
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmHeight = m.ascent + m.descent;
    // The part of the height beyond the em: ascent 13, descent 3 and ppem 13 leave 3.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - m.ppem);
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    tm.tmWeight = m.weight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    // The default character is the first code the face lacks, so it draws the missing glyph.
    int first = -1, last = 0, missing = 0;
    // Code 0 is left out, because 0 in missing means that no gap was found.
    for (int code = 1; code < 256; ++code) {
        if (face.HasChar(CharOf(face, static_cast<BYTE>(code)))) {
            if (first < 0)
                first = code;
            last = code;
        } else if (!missing) {
            missing = code;
        }
    }
    tm.tmDefaultChar = static_cast<BYTE>(missing);
    // The range is widened to take in the default character. A face with exactly the codes 32 to
    // 255 has missing 1, so the default and first characters are 1 and the last is 255. With no
    // gap at all, first stays as found; with no character at all, both ends are 1.
    tm.tmFirstChar = static_cast<BYTE>(first < 0 ? missing : std::min(first, missing ? missing : first));
    tm.tmLastChar = static_cast<BYTE>(std::max(last, missing));
    tm.tmBreakChar = ' ';
    tm.tmItalic = m.italic ? 1 : 0;
    tm.tmUnderlined = logFont.lfUnderline ? 1 : 0;
    tm.tmStruckOut = logFont.lfStrikeOut ? 1 : 0;
    // As on Windows, the "fixed pitch" bit marks a variable-pitch font.
    tm.tmPitchAndFamily = static_cast<BYTE>(m.family4 | (m.fixedPitch ? 0 : TMPF_FIXED_PITCH)
        | (m.scalable ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
    // Every text set that shares page 1252 is reported as ANSI_CHARSET; others keep their own
    // value.
    tm.tmCharSet = m.symbol ? SYMBOL_CHARSET : CodePageOfCharSet(m.charSet) == 1252 ? ANSI_CHARSET : m.charSet;
}

} // namespace vivlet

namespace {

// The DC's font, opened, with the font lock held for as long as the view lives.
struct DCFont {
    // When the DC or its face is not found, face stays null; the callers must test it before use.
    explicit DCFont(HDC hdc) : lock(FontLock())
    {
        if (auto dc = FindDC(hdc))
            face = FaceOfDC(*dc, &logFont);
    }
    // Declared before face on purpose: members are destroyed in reverse order, so the face is let
    // go while the lock is still held.
    std::unique_lock<std::recursive_mutex> lock;
    std::shared_ptr<FontFace> face;
    LOGFONTA logFont {};
};

// Reverses the four bytes. GetFontData's callers pass the tag with its first letter in the lowest
// byte, while the face wants it in the highest: "head" arrives as 0x64616568 and becomes
// 0x68656164.
uint32_t SwapTag(DWORD tag)
{
    return (tag >> 24) | ((tag >> 8) & 0xFF00) | ((tag << 8) & 0xFF0000) | (tag << 24);
}

// Splits a 16.16 number into fraction and whole part. 1.5 is 0x18000: fraction 0x8000, value 1.
// The whole part is rounded down, so -0.5 is value -1 with fraction 0x8000.
void PutFixed(std::vector<BYTE>& out, int32_t value)
{
    FIXED f { static_cast<WORD>(value & 0xFFFF), static_cast<SHORT>(value >> 16) };
    BYTE bytes[sizeof f];
    std::memcpy(bytes, &f, sizeof f);
    out.insert(out.end(), bytes, bytes + sizeof f);
}

// One contour as a polygon header and its curve records; the closing line is implied.
void PutContour(std::vector<BYTE>& out, std::vector<GlyphOutline::Point> points)
{
    using P = GlyphOutline::Point;
    if (points.empty())
        return;
    // Start on the curve: rotate to the first on-curve point, or insert the implied one.
    auto on = std::find_if(points.begin(), points.end(), [](const P& p) { return p.kind == GlyphOutline::On; });
    // With control points only, the curve passes through the midpoint of two neighbours, here the
    // last and the first. Each coordinate is halved before adding, so the sum cannot overflow.
    if (on == points.end()) {
        const P& a = points.back();
        const P& b = points.front();
        points.insert(points.begin(), P { a.x / 2 + b.x / 2, a.y / 2 + b.y / 2, GlyphOutline::On });
    } else {
        std::rotate(points.begin(), on, points.end());
    }
    // The start is repeated at the end so that a closing curve finds its end point there.
    points.push_back(points.front());
    size_t start = out.size();
    TTPOLYGONHEADER header {};
    header.dwType = TT_POLYGON_TYPE;
    // Space for the header is reserved now and filled at the end, when the length is known. It is
    // found again by offset, since the inserts below may move the vector's memory.
    out.resize(start + sizeof header);
    // Point 0 goes into the header, not into a record.
    size_t i = 1;
    while (i < points.size()) {
        WORD type = points[i].kind == GlyphOutline::On ? TT_PRIM_LINE
            : points[i].kind == GlyphOutline::Conic    ? TT_PRIM_QSPLINE
                                                       : TT_PRIM_CSPLINE;
        std::vector<P> run;
        if (type == TT_PRIM_LINE) {
            // For a triangle A B C the list is A B C A; the run collects B C A, drops the final A
            // and is written with a count of 2.
            while (i < points.size() && points[i].kind == GlyphOutline::On)
                run.push_back(points[i++]);
            if (i == points.size())
                run.pop_back(); // back at the start: the polygon closes itself
        } else {
            // A curve record takes its control points and the on-curve point that ends it. At the
            // end of the contour that is the repeated start, which is kept here, unlike in a line
            // record.
            while (i < points.size() && points[i].kind != GlyphOutline::On)
                run.push_back(points[i++]);
            if (i < points.size())
                run.push_back(points[i++]);
        }
        // This happens when only the closing line was left. The index has already moved to the
        // end, so the loop stops.
        if (run.empty())
            continue;
        WORD head[2] = { type, static_cast<WORD>(run.size()) };
        BYTE bytes[sizeof head];
        std::memcpy(bytes, head, sizeof head);
        out.insert(out.end(), bytes, bytes + sizeof head);
        for (const P& p : run) {
            PutFixed(out, p.x);
            PutFixed(out, p.y);
        }
    }
    // The length covers the header and all its records, so a reader can step from one contour to
    // the next.
    header.cb = static_cast<DWORD>(out.size() - start);
    header.pfxStart.x = { static_cast<WORD>(points[0].x & 0xFFFF), static_cast<SHORT>(points[0].x >> 16) };
    header.pfxStart.y = { static_cast<WORD>(points[0].y & 0xFFFF), static_cast<SHORT>(points[0].y >> 16) };
    std::memcpy(out.data() + start, &header, sizeof header);
}

// Whether a text face serves a character set of another code page: it has every character that
// the page's upper half (0xC0 to 0xFF, its letters) stands for.
bool CoversCharSet(const std::string& name, BYTE charSet)
{
    // The family is opened directly, not through OpenForCharSet, which could put the default face
    // in its place and credit this family with the other's letters.
    FontSpec spec;
    spec.face = AnsiToUtf8(name);
    auto face = Fonts().Open(spec);
    return face && HoldsLettersOf(*face, charSet);
}

// Calls proc once for each style of the family and returns the number of calls. The last answer of
// proc goes to result, which stays untouched when there was no call; the caller needs both to tell
// a family that was passed over from a callback that asked to stop.
int Enumerate(const std::string& name, BYTE charSet, FONTENUMPROCA proc, LPARAM lParam, int& result)
{
    FamilyInfo info;
    if (!Fonts().Family(AnsiToUtf8(name), info))
        return 0;
    BYTE faceSet = info.symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
    // DEFAULT_CHARSET lists a family once under its own set. Another set lists a text family only
    // if it holds that set's letters, and the family is then reported under the set asked for. A
    // symbol family answers to SYMBOL_CHARSET and DEFAULT_CHARSET alone.
    if (charSet != DEFAULT_CHARSET && charSet != faceSet) {
        if (info.symbol || !CoversCharSet(name, charSet))
            return 0;
        faceSet = charSet;
    }
    int calls = 0;
    for (const FamilyStyle& style : info.styles) {
        std::string styleName = Utf8ToAnsi(style.name);
        ENUMLOGFONTEXA elf {};
        // A reference into elf: proc receives the address of this first member and may read the
        // full name and style behind it.
        LOGFONTA& lf = elf.elfLogFont;
        std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        lf.lfWeight = style.weight;
        lf.lfItalic = style.italic;
        lf.lfCharSet = faceSet;
        lf.lfOutPrecision = info.scalable ? OUT_STROKE_PRECIS : OUT_STRING_PRECIS;
        lf.lfClipPrecision = info.scalable ? CLIP_STROKE_PRECIS : 2;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = info.pitchAndFamily;
        // "Arial" with style "Bold" gives "Arial Bold", while "Regular" adds nothing. The
        // structure is zeroed and the copy stops one short, so the terminator remains.
        std::strncpy(reinterpret_cast<char*>(elf.elfFullName),
            (name + (styleName.empty() || styleName == "Regular" ? "" : " " + styleName)).c_str(),
            LF_FULLFACESIZE - 1);
        std::strncpy(reinterpret_cast<char*>(elf.elfStyle), styleName.c_str(), LF_FACESIZE - 1);
        std::strcpy(reinterpret_cast<char*>(elf.elfScript), info.symbol ? "Symbol" : "Western");
        NEWTEXTMETRICA ntm {};
        FontSpec spec;
        spec.face = AnsiToUtf8(name);
        spec.weight = style.weight;
        spec.italic = style.italic;
        spec.symbolCharSet = faceSet == SYMBOL_CHARSET;
        spec.charSet = faceSet;
        // A style that does not open is still reported, with zero metrics and height.
        if (auto face = Fonts().Open(spec)) {
            TextMetricsOf(*face, lf, ntm);
            lf.lfHeight = ntm.tmHeight;
            ntm.ntmSizeEM = static_cast<UINT>(face->Metrics().unitsPerEm);
            ntm.ntmCellHeight = static_cast<UINT>(ntm.tmHeight);
            ntm.ntmAvgWidth = static_cast<UINT>(ntm.tmAveCharWidth);
        }
        ++calls;
        result = proc(&lf, &ntm, info.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, lParam);
        if (!result)
            break;
    }
    return calls;
}

} // namespace

// Rounds to the nearest whole number, halves away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and
// -5 gives -3. The product is formed in 64 bits, so it cannot overflow. A zero divisor or a result
// outside int gives -1, which a caller cannot tell from a true -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long n = static_cast<long long>(a) * b;
    long long d = c;
    // The sign moves to the numerator, so the rounding below deals with a positive divisor only.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return q > INT_MAX || q < INT_MIN ? -1 : static_cast<int>(q);
}

// Only stores the description. No face is opened until FaceOfDC first needs one, so an unknown
// face name is not an error here.
HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto made = std::make_shared<GdiFont>();
    made->logFont = *font;
    // The caller's name may fill the whole field; the copy is cut to leave a terminator.
    made->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    if (font->lfEscapement || font->lfOrientation) {
        static std::once_flag once;
        std::call_once(once, [] { LayerLog(LayerLogLevel::Info, "fonts: escapement and orientation are ignored"); });
    }
    return reinterpret_cast<HFONT>(AddGdiObject(made));
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics)
{
    DCFont font(hdc);
    if (!font.face || !metrics)
        return FALSE;
    TextMetricsOf(*font.face, font.logFont, *metrics);
    return TRUE;
}

// Meant to be called twice: a null out returns the bytes needed for the structure and its four
// strings, then a buffer of that size receives both. A buffer that holds the structure but not the
// strings gets the structure with null string fields, and otmSize still tells the full size.
UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* out)
{
    DCFont font(hdc);
    if (!font.face || !font.face->Metrics().scalable)
        return 0;
    const FaceMetrics& m = font.face->Metrics();
    std::string style = m.style.empty() ? "Regular" : Utf8ToAnsi(m.style);
    std::string strings[4] = { Utf8ToAnsi(m.family), Utf8ToAnsi(m.fullName), style, Utf8ToAnsi(m.fullName) };
    UINT total = sizeof(OUTLINETEXTMETRICA);
    for (const auto& s : strings)
        total += static_cast<UINT>(s.size() + 1);
    if (!out)
        return total;
    if (size < sizeof(OUTLINETEXTMETRICA))
        return 0;
    OUTLINETEXTMETRICA o {};
    o.otmSize = total;
    TextMetricsOf(*font.face, font.logFont, o.otmTextMetrics);
    std::memcpy(&o.otmPanoseNumber, m.panose, sizeof m.panose);
    o.otmfsSelection = m.fsSelection;
    o.otmfsType = m.fsType;
    o.otmsCharSlopeRise = 1;
    o.otmItalicAngle = m.italicAngle;
    o.otmEMSquare = static_cast<UINT>(m.unitsPerEm);
    // Turns font units into pixels. A height of 1466 at 16 ppem in an em of 2048 is 11.45, so 11.
    // The lower bound of 1 keeps the divisor from being zero.
    auto px = [&](int v) { return MulDiv(v, m.ppem, std::max(1, m.unitsPerEm)); };
    o.otmAscent = m.ascent;
    // Depth below the baseline is negative here, though tmDescent gives it as positive.
    o.otmDescent = -m.descent;
    o.otmLineGap = static_cast<UINT>(std::max(0, px(m.lineGap)));
    o.otmsCapEmHeight = static_cast<UINT>(std::max(0, px(m.capHeight)));
    o.otmsXHeight = static_cast<UINT>(std::max(0, px(m.xHeight)));
    o.otmrcFontBox = { px(m.boxLeft), px(m.boxTop), px(m.boxRight), px(m.boxBottom) };
    o.otmMacAscent = m.ascent;
    o.otmMacDescent = -m.descent;
    o.otmusMinimumPPEM = 9;
    o.otmptSubscriptSize = { m.ppem * 2 / 3, m.ppem * 2 / 3 };
    o.otmptSubscriptOffset = { 0, m.ppem / 7 };
    o.otmptSuperscriptSize = { m.ppem * 2 / 3, m.ppem * 2 / 3 };
    o.otmptSuperscriptOffset = { 0, m.ppem * 10 / 21 };
    o.otmsStrikeoutSize = static_cast<UINT>(m.strikeoutSize);
    o.otmsStrikeoutPosition = m.strikeoutPosition;
    o.otmsUnderscoreSize = m.underscoreSize;
    o.otmsUnderscorePosition = m.underscorePosition;
    // The strings follow when they fit; their fields hold offsets, as on Windows.
    if (size >= total) {
        auto* bytes = reinterpret_cast<char*>(out);
        size_t at = sizeof(OUTLINETEXTMETRICA);
        PSTR* fields[4] = { &o.otmpFamilyName, &o.otmpFaceName, &o.otmpStyleName, &o.otmpFullName };
        for (int i = 0; i < 4; ++i) {
            std::memcpy(bytes + at, strings[i].c_str(), strings[i].size() + 1);
            *fields[i] = reinterpret_cast<PSTR>(at);
            at += strings[i].size() + 1;
        }
    }
    std::memcpy(out, &o, sizeof o);
    return std::min(size, total);
}

// Names the family of the opened face, which may differ from the one asked for. For "Arial" a null
// name returns 6, terminator included; a count of 4 stores "Ari" and returns 3, terminator not
// included.
int GetTextFaceA(HDC hdc, int count, LPSTR name)
{
    DCFont font(hdc);
    if (!font.face)
        return 0;
    const std::string family = Utf8ToAnsi(font.face->Metrics().family);
    if (!name)
        return static_cast<int>(family.size() + 1);
    if (count <= 0)
        return 0;
    size_t n = std::min(family.size(), static_cast<size_t>(count - 1));
    std::memcpy(name, family.data(), n);
    name[n] = 0;
    return static_cast<int>(n);
}

// Without a buffer or with size 0 it returns the bytes from offset to the end of the table;
// otherwise it copies at most that many. An offset exactly at the end is valid and leaves 0 bytes,
// one beyond it is an error.
DWORD GetFontData(HDC hdc, DWORD table, DWORD offset, LPVOID buffer, DWORD size)
{
    DCFont font(hdc);
    std::vector<uint8_t> data;
    if (!font.face || !font.face->Table(SwapTag(table), data) || offset > data.size())
        return GDI_ERROR;
    DWORD available = static_cast<DWORD>(data.size() - offset);
    if (!buffer || size == 0)
        return available;
    DWORD n = std::min(size, available);
    std::memcpy(buffer, data.data() + offset, n);
    return n;
}

BOOL GetCharABCWidthsA(HDC hdc, UINT first, UINT last, ABC* widths)
{
    DCFont font(hdc);
    if (!font.face || !font.face->Metrics().scalable || !widths || first > last || last > 255)
        return FALSE;
    for (UINT code = first; code <= last; ++code) {
        GlyphBox g = BoxOf(*font.face, static_cast<BYTE>(code));
        ABC& abc = widths[code - first];
        // The three widths add up to the advance: left 1, width 6 and advance 8 give 1, 6 and 1. A
        // glyph without ink puts its whole advance in abcC.
        abc.abcA = g.width ? g.left : 0;
        abc.abcB = static_cast<UINT>(g.width);
        abc.abcC = g.advance - abc.abcA - g.width;
    }
    return TRUE;
}

DWORD GetGlyphIndicesA(HDC hdc, LPCSTR text, int count, LPWORD indices, DWORD flags)
{
    DCFont font(hdc);
    if (!font.face || count < 0 || (count > 0 && (!text || !indices)))
        return GDI_ERROR;
    for (int i = 0; i < count; ++i) {
        unsigned index = font.face->GlyphIndex(CharOf(*font.face, static_cast<BYTE>(text[i])));
        // Index 0 is the missing glyph. It is passed on as 0 unless the caller asked for the mark
        // 0xFFFF.
        indices[i] = static_cast<WORD>(index != 0 ? index : (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0);
    }
    return static_cast<DWORD>(count);
}

DWORD GetGlyphOutlineA(HDC hdc, UINT code, UINT format, LPGLYPHMETRICS metrics, DWORD size, LPVOID buffer,
    const MAT2* matrix)
{
    DCFont font(hdc);
    format &= ~0x100u; // unhinted: one outline serves both
    if (!font.face || !font.face->Metrics().scalable || !matrix || !metrics || code > 255)
        return GDI_ERROR;
    FontFace& face = *font.face;
    // Only a bitmap is drawn; the other formats take the box from the outline.
    bool drawn = format == GGO_BITMAP || format == GGO_GRAY8_BITMAP;
    // Valid until the next call into the backend, which comes after its last use.
    const GlyphImage* image = nullptr;
    GlyphBox g;
    if (drawn) {
        // For a bitmap the box is taken from the image itself, so the metrics match the pixels
        // copied below.
        image = &GlyphOf(face, static_cast<BYTE>(code));
        g = { image->left, image->top, image->width, image->height, image->advance };
    } else {
        g = BoxOf(face, static_cast<BYTE>(code));
    }
    // A glyph without ink, such as a space, reports a box of 1 by 1 at the origin, but a bitmap
    // request yields no data and returns 0.
    bool blank = g.width == 0 || g.height == 0;
    *metrics = {};
    metrics->gmBlackBoxX = blank ? 1 : static_cast<UINT>(g.width);
    metrics->gmBlackBoxY = blank ? 1 : static_cast<UINT>(g.height);
    metrics->gmptGlyphOrigin = { blank ? 0 : g.left, blank ? 0 : g.top };
    metrics->gmCellIncX = static_cast<SHORT>(g.advance);

    std::vector<BYTE> data;
    switch (format) {
    case GGO_METRICS:
        return 1;
    case GGO_BITMAP:
    case GGO_GRAY8_BITMAP: {
        if (blank)
            break;
        bool mono = format == GGO_BITMAP;
        // Rows are padded to 4 bytes: a width of 10 takes 4 bytes in mono and 12 in gray.
        size_t pitch = mono ? ((g.width + 31) / 32) * 4 : (g.width + 3) & ~3;
        data.assign(pitch * g.height, 0);
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // In mono a pixel is set from half coverage up, leftmost in the top bit: x 10 is
                // bit 0x20 of byte 1. Gray scales 0 to 255 down to 0 to 64, so 128 becomes 32 and
                // 255 becomes 64.
                int c = image->coverage[static_cast<size_t>(y) * g.width + x];
                if (mono && c >= 128)
                    data[y * pitch + x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
                else if (!mono)
                    data[y * pitch + x] = static_cast<BYTE>((c * 64 + 127) / 255);
            }
        }
        break;
    }
    case GGO_NATIVE: {
        GlyphOutline outline;
        if (!face.Outline(CharOf(face, static_cast<BYTE>(code)), outline))
            return GDI_ERROR;
        for (const auto& contour : outline.contours)
            PutContour(data, contour);
        break;
    }
    default:
        return GDI_ERROR;
    }
    if (!buffer || size == 0)
        return static_cast<DWORD>(data.size());
    // A buffer that is too small is an error and receives nothing, although metrics has been
    // filled by then.
    if (size < data.size())
        return GDI_ERROR;
    std::memcpy(buffer, data.data(), data.size());
    return static_cast<DWORD>(data.size());
}

int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM lParam, DWORD)
{
    if (!FindDC(hdc) || !font || !proc)
        return 0;
    // Held while proc runs. The mutex is recursive, so proc may call the font functions here from
    // the same thread.
    std::lock_guard lock(FontLock());
    // Returned as it is when proc was never called, so an unknown family gives 1.
    int result = 1;
    std::string name(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    if (!name.empty()) {
        Enumerate(name, font->lfCharSet, proc, lParam, result);
        return result;
    }
    for (const std::string& utf8 : Fonts().Families()) {
        // A family whose name has no Windows-1252 spelling cannot be asked for by name.
        std::string family;
        if (!Utf8ToAnsiStrict(utf8, family))
            continue;
        // Both tests are needed: a family that made no call leaves result as it was, and only an
        // answer of 0 from proc ends the listing.
        if (Enumerate(family, font->lfCharSet, proc, lParam, result) && !result)
            break;
    }
    return result;
}

// A null family leaves the name empty, which lists every family. DEFAULT_CHARSET makes the listing
// pass over none for its character set.
int EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM lParam)
{
    LOGFONTA font {};
    font.lfCharSet = DEFAULT_CHARSET;
    if (family)
        std::strncpy(font.lfFaceName, family, LF_FACESIZE - 1);
    return EnumFontFamiliesExA(hdc, &font, proc, lParam, 0);
}
