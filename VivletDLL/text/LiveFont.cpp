/*
 * Fonts are looked up by description in a process-wide cache, and each font's characters are
 * turned into mask pictures through GDI. A request is normalised, hashed to a bucket and compared
 * field by field; a miss builds a font, whose constructor measures it and settles whether it has
 * outlines. Glyph records, advances and pictures are made on demand, each through a short-lived
 * device context. The order list and the hash index hold the same font pointers, so whatever adds
 * or deletes a font must update both. Deleting fonts raises the epoch, since glyph and picture
 * pointers die with their font.
 */
#include "text/LiveFont.h"

#include "imaging/ShapePicture.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace {

// A FIXED lists its fraction before its whole part, so { 0, 1 } is 1.0 and the matrix leaves
// outlines unscaled.
const MAT2 identity = { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
const DWORD gaspTag = 0x70736167; // 'gasp' as its bytes lie in memory

// Marks a code the font serves with its default character.
LiveGlyph* const useDefault = reinterpret_cast<LiveGlyph*>(~uintptr_t(0));

// The cache lives as long as the process, so the fonts it holds stay reachable. In the order
// they were last got, the least recent first.
std::list<LiveFont*>& Cache()
{
    static auto* cache = new std::list<LiveFont*>;
    return *cache;
}

// The cache's fonts by a hash of the fields a lookup compares, each bucket in the order of the
// list, so that the first match is the one a walk of the list finds.
std::unordered_map<size_t, std::vector<LiveFont*>>& CacheIndex()
{
    static auto* index = new std::unordered_map<size_t, std::vector<LiveFont*>>;
    return *index;
}

// Must cover no field that Matches ignores, or equal requests would land in different buckets.
// Width and output precision are left out of both. The height comes separately because a
// quarter-scaled font stores four times the height it answers for.
size_t KeyOfRequest(const LOGFONTA& r, LONG height)
{
    // Stops at the terminator, so that leftover bytes behind a face name do not change the hash.
    size_t h = std::hash<std::string_view>()(std::string_view(r.lfFaceName, strnlen(r.lfFaceName, LF_FACESIZE)));
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<size_t>(static_cast<uint32_t>(height)));
    mix(static_cast<size_t>(static_cast<uint32_t>(r.lfEscapement)) << 32 | static_cast<uint32_t>(r.lfOrientation));
    mix(static_cast<size_t>(static_cast<uint32_t>(r.lfWeight)));
    mix(static_cast<size_t>(r.lfItalic) | static_cast<size_t>(r.lfUnderline) << 8
        | static_cast<size_t>(r.lfStrikeOut) << 16 | static_cast<size_t>(r.lfCharSet) << 24
        | static_cast<size_t>(r.lfClipPrecision) << 32 | static_cast<size_t>(r.lfQuality) << 40
        | static_cast<size_t>(r.lfPitchAndFamily) << 48);
    return h;
}

// A screen-compatible memory DC with a font of the description selected, for one probe,
// measurement or rendering.
class FontDC {
public:
    FontDC(const LOGFONTA& description, bool adjust)
    {
        LOGFONTA lf = description;
        if (adjust)
            lf.lfHeight = LiveFont::AdjustHeight(lf.lfHeight);
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontIndirectA(&lf);
        old = SelectObject(dc, font);
        // Kept after the adjustment, because the constructor derives the pixel size for ReadGasp
        // from the height really used.
        height = lf.lfHeight;
    }
    ~FontDC()
    {
        // GDI does not delete an object properly while it is selected, so the old font goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;

    HDC dc;
    HFONT font;
    HGDIOBJ old;
    LONG height;
};

int RoundUp4(int v)
{
    return (v + 3) & ~3;
}

unsigned ReadBig16(const unsigned char* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

} // namespace

// The second "+ 4) % 4" is needed for positive heights, where % gives a negative remainder. Height
// -15 gives 3 and becomes -14; -16 gives 0 and stays; 5 gives -1, then 3, and becomes 6.
LONG LiveFont::AdjustHeight(LONG height)
{
    return ((-height) % 4 + 4) % 4 == 3 ? height + 1 : height;
}

namespace {

// A request as a cached font answers it: a face name fills at most 31 characters and its
// terminator, so a request without a terminator asks for the same font as its first 31
// characters; a height far beyond the largest drawn is that size, one the font can adjust and scale.
LOGFONTA RequestOf(const LOGFONTA& logFont)
{
    LOGFONTA request = logFont;
    request.lfFaceName[LF_FACESIZE - 1] = 0;
    // At this bound the constructor's multiplication by four gives 4194304, which still fits a
    // LONG.
    request.lfHeight = std::clamp<LONG>(request.lfHeight, -(1 << 20), 1 << 20);
    return request;
}

// The ascents and descents MeasureExtent measured, by the font's description; flushed with the cache.
std::unordered_map<std::string, std::pair<int, int>>& Measured()
{
    static auto* measured = new std::unordered_map<std::string, std::pair<int, int>>;
    return *measured;
}

unsigned cacheEpoch = 0;

} // namespace

// Finds the bucket by hash and then confirms with Matches, since different descriptions can share
// a hash. A hit counts as a use and moves the font to the end of the order, away from where Trim
// deletes.
LiveFont* LiveFont::Cached(const LOGFONTA& request)
{
    auto bucket = CacheIndex().find(KeyOfRequest(request, request.lfHeight));
    if (bucket != CacheIndex().end())
        for (LiveFont* font : bucket->second)
            if (font->Matches(request)) {
                // Splicing relinks the node without copying it, so m_place stays valid.
                Cache().splice(Cache().end(), Cache(), font->m_place); // the most recently got
                return font;
            }
    return nullptr;
}

// logFont must not be null. The answer comes from a cached font, else from the kept measures, else
// from a probe set up like the constructor's first one, so all three agree on the ascent and
// descent at the requested height.
void LiveFont::MeasureExtent(const LOGFONTA* logFont, int& ascent, int& descent)
{
    const LOGFONTA request = RequestOf(*logFont);
    if (LiveFont* font = Cached(request)) {
        ascent = font->m_ascent;
        descent = font->m_descent;
        return;
    }
    // Keyed by every field a font is made of, the face without what follows its terminator.
    LOGFONTA described = request;
    described.lfWidth = 0;
    const size_t faceLength = strnlen(described.lfFaceName, LF_FACESIZE);
    // The key is the structure's raw bytes, so whatever lies behind the terminator is zeroed;
    // otherwise one font could fill several entries.
    std::memset(described.lfFaceName + faceLength, 0, LF_FACESIZE - faceLength);
    std::string key(reinterpret_cast<const char*>(&described), sizeof described);
    constexpr size_t kMostMeasured = 4096;
    auto& measured = Measured();
    auto it = measured.find(key);
    if (it == measured.end()) {
        const FontDC probe(described, true);
        TEXTMETRICA metrics {};
        GetTextMetricsA(probe.dc, &metrics);
        // A full map is emptied as a whole before the new entry goes in, so it never exceeds
        // kMostMeasured and the iterator taken below stays valid.
        if (measured.size() >= kMostMeasured)
            measured.clear();
        it = measured.emplace(std::move(key), std::make_pair(int(metrics.tmAscent), int(metrics.tmDescent))).first;
    }
    ascent = it->second.first;
    descent = it->second.second;
}

// Null gives null. The cache owns the result, so callers must not delete it. The new font is held
// by a unique_ptr until both the list and the index know it, so an exception on the way frees it.
LiveFont* LiveFont::Get(const LOGFONTA* logFont)
{
    if (!logFont)
        return nullptr;
    const LOGFONTA request = RequestOf(*logFont);
    if (LiveFont* font = Cached(request))
        return font;
    std::unique_ptr<LiveFont> made(new LiveFont(&request));
    Cache().push_back(made.get());
    made->m_place = std::prev(Cache().end());
    // The font answers requests of its own height, a quarter of what a quarter-scaled one keeps.
    const LOGFONTA& own = made->m_logFont;
    // The constructor may have multiplied the height by four. A request of -13 is then stored as
    // -52, and must be hashed as -13 to be found again.
    made->m_key = KeyOfRequest(own, made->m_quarterScaled ? own.lfHeight / 4 : own.lfHeight);
    try {
        CacheIndex()[made->m_key].push_back(made.get());
    } catch (...) {
        // The entry just appended is the last one. It has to go before the unique_ptr deletes the
        // font, or the list would keep a dangling pointer.
        Cache().pop_back();
        throw;
    }
    return made.release();
}

// Deletes from the front, the least recently got, until kMostKept remain: with 1027 fonts, three
// go. The epoch rises once for the whole call, and not at all when nothing is deleted.
void LiveFont::Trim()
{
    auto& cache = Cache();
    if (cache.size() <= static_cast<size_t>(kMostKept))
        return;
    ++cacheEpoch;
    while (cache.size() > static_cast<size_t>(kMostKept)) {
        LiveFont* font = cache.front();
        cache.pop_front();
        // The font leaves its bucket before it is deleted, as Cached would otherwise compare a
        // request with freed memory. Empty buckets are dropped so that the index does not grow
        // with past descriptions.
        auto bucket = CacheIndex().find(font->m_key);
        if (bucket != CacheIndex().end()) {
            std::erase(bucket->second, font);
            if (bucket->second.empty())
                CacheIndex().erase(bucket);
        }
        delete font;
    }
}

unsigned LiveFont::GetCacheEpoch()
{
    return cacheEpoch;
}

// Raises the epoch even when the cache is empty. Every font and glyph pointer handed out before is
// invalid afterwards.
void LiveFont::FlushCache()
{
    ++cacheEpoch;
    for (LiveFont* font : Cache())
        delete font;
    Cache().clear();
    CacheIndex().clear();
    Measured().clear();
}

int LiveFont::GetCacheCount()
{
    return static_cast<int>(Cache().size());
}

// Requests that differ only in width or output precision share the font that was made first. The
// division by four is exact, because a quarter-scaled height was made by multiplying by four. Keep
// the fields in step with KeyOfRequest.
bool LiveFont::Matches(const LOGFONTA& r) const
{
    const LOGFONTA& f = m_logFont;
    LONG height = m_quarterScaled ? f.lfHeight / 4 : f.lfHeight;
    return height == r.lfHeight && f.lfEscapement == r.lfEscapement && f.lfOrientation == r.lfOrientation
        && f.lfWeight == r.lfWeight && f.lfItalic == r.lfItalic && f.lfUnderline == r.lfUnderline
        && f.lfStrikeOut == r.lfStrikeOut && f.lfCharSet == r.lfCharSet && f.lfClipPrecision == r.lfClipPrecision
        && f.lfQuality == r.lfQuality && f.lfPitchAndFamily == r.lfPitchAndFamily
        && strncmp(f.lfFaceName, r.lfFaceName, LF_FACESIZE) == 0;
}

// Probes the font at its requested size, then asks for the default character's outline. An error
// there means a font without outlines, which may be reopened at four times the height; otherwise
// the outline is kept for GetGlyph to compare with, and the smoothing flags are read.
LiveFont::LiveFont(const LOGFONTA* logFont) : m_logFont(*logFont)
{
    m_logFont.lfWidth = 0;
    m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    auto probe = std::make_unique<FontDC>(m_logFont, true);
    GetTextMetricsA(probe->dc, &m_textMetrics);
    m_ascent = m_textMetrics.tmAscent;
    m_descent = m_textMetrics.tmDescent;
    GLYPHMETRICS gm {};
    DWORD size = GetGlyphOutlineA(probe->dc, m_textMetrics.tmDefaultChar, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) {
        if (m_logFont.lfOutPrecision != 0) {
            probe.reset();
            m_quarterScaled = true;
            // The ascent and descent members keep the values of the requested size, while the text
            // metrics are read again and from here on describe the fourfold font.
            m_logFont.lfHeight *= 4;
            // No adjustment is needed: a multiple of four has remainder 0 and would come through
            // unchanged.
            probe = std::make_unique<FontDC>(m_logFont, false);
            GetTextMetricsA(probe->dc, &m_textMetrics);
        }
        return;
    }
    m_outline = true;
    m_defaultOutlineSize = static_cast<int>(size);
    GetOutlineTextMetricsA(probe->dc, sizeof m_outlineMetrics, &m_outlineMetrics);
    m_defaultOutline.resize(size);
    if (size)
        GetGlyphOutlineA(probe->dc, m_textMetrics.tmDefaultChar, GGO_NATIVE, &gm, size, m_defaultOutline.data(),
            &identity);
    m_smoothing = 3;
    // A negative height is a character height in pixels, so -16 is looked up as 16.
    ReadGasp(probe->dc, static_cast<unsigned short>(-probe->height));
}

// The 'gasp' table: big-endian, the number of ranges at byte 2, then 4-byte ranges of a maximum
// pixel size and behaviour bits. The first range that reaches the pixel size decides.
void LiveFont::ReadGasp(HDC dc, unsigned short pixelSize)
{
    DWORD size = GetFontData(dc, gaspTag, 0, nullptr, 0);
    if (size == GDI_ERROR || size < 4 || size > 0x10000)
        return;
    std::vector<unsigned char> table(size);
    if (GetFontData(dc, gaspTag, 0, table.data(), size) != size)
        return;
    unsigned ranges = ReadBig16(&table[2]);
    // The number of ranges comes from the font, so each range must also lie wholly inside the
    // table: 12 bytes hold ranges 0 and 1, whatever the count says.
    for (unsigned i = 0; i < ranges && 4 + 4 * i + 4 <= size; ++i) {
        const unsigned char* range = &table[4 + 4 * i];
        if (ReadBig16(range) >= pixelSize) {
            m_smoothing = static_cast<unsigned short>(ReadBig16(range + 2));
            return;
        }
    }
}

LiveFont::~LiveFont()
{
    for (LiveGlyph*& glyph : m_glyphs) {
        // The mark is not an object and must not reach delete.
        if (glyph != useDefault)
            delete glyph;
        glyph = nullptr;
    }
}

void LiveFont::GetLogFont(LOGFONTA* logFont) const
{
    if (!logFont)
        return;
    *logFont = m_logFont;
    // The stored height is a multiple of four, so the shift loses nothing: -52 gives -13.
    if (m_quarterScaled)
        logFont->lfHeight >>= 2;
}

// The structure stays zeroed for a font without outlines.
void LiveFont::GetOutlineMetrics(OUTLINETEXTMETRICA* metrics) const
{
    if (metrics)
        *metrics = m_outlineMetrics;
}

// Finds or creates the record of one code, and remembers codes that fall back to the default
// character by the useDefault mark. The default character itself is never marked, so the loop ends
// after at most one redirection. The font owns the record.
LiveGlyph* LiveFont::GetGlyph(int code)
{
    const unsigned char defaultChar = m_textMetrics.tmDefaultChar;
    unsigned char c = static_cast<unsigned char>(code & 0xFF);
    for (;;) {
        LiveGlyph* entry = m_glyphs[c];
        if (entry == useDefault) {
            c = defaultChar;
            continue;
        }
        if (entry)
            return entry;
        if (c != defaultChar) {
            bool outside = c < m_textMetrics.tmFirstChar || c > m_textMetrics.tmLastChar;
            // Codes outside the font's reported range fall back without a probe, unless that range
            // is a single code.
            if (outside && m_textMetrics.tmFirstChar != m_textMetrics.tmLastChar) {
                m_glyphs[c] = useDefault;
                continue;
            }
            if (m_outline) {
                FontDC probe(m_logFont, true);
                // A code the face has keeps its own glyph, though its outline may be the default
                // character's: a blank's and a missing glyph's are both empty in many faces.
                WORD index = 0;
                const char code = static_cast<char>(c);
                if (GetGlyphIndicesA(probe.dc, &code, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF) {
                    m_glyphs[c] = new LiveGlyph(this, c);
                    return m_glyphs[c];
                }
                GLYPHMETRICS gm {};
                DWORD size = GetGlyphOutlineA(probe.dc, c, GGO_NATIVE, &gm, 0, nullptr, &identity);
                // Equal sizes are checked first, so the outline is fetched and compared only when
                // it can be the default character's. A failed query leaves the code with a glyph
                // of its own.
                if (size != GDI_ERROR && static_cast<int>(size) == m_defaultOutlineSize) {
                    std::vector<unsigned char> outline(size);
                    if (size)
                        GetGlyphOutlineA(probe.dc, c, GGO_NATIVE, &gm, size, outline.data(), &identity);
                    if (outline == m_defaultOutline) {
                        m_glyphs[c] = useDefault;
                        continue;
                    }
                }
            }
        }
        m_glyphs[c] = new LiveGlyph(this, c);
        return m_glyphs[c];
    }
}

LiveGlyph::LiveGlyph(LiveFont* font, unsigned char code) : m_code(code), m_font(font) { }

LiveGlyph::~LiveGlyph()
{
    // Either one picture in all four slots or four pictures of their own.
    for (int i = 0; i < 4; ++i) {
        bool seen = false;
        // A picture shared by several slots is deleted at the first slot that holds it: with one
        // picture in all four, only i = 0 deletes.
        for (int j = 0; j < i; ++j)
            seen = seen || m_pictures[j] == m_pictures[i];
        if (!seen)
            delete m_pictures[i];
    }
}

// An outline font needs only the glyph metrics, so nothing is rendered: a cell 7 pixels wide gives
// 28. Other fonts learn the advance while rendering.
int LiveGlyph::GetAdvance()
{
    if (m_advance != 0)
        return m_advance;
    if (!m_font->m_outline) {
        GetPicture(0);
        return m_advance;
    }
    FontDC probe(m_font->m_logFont, true);
    GLYPHMETRICS gm {};
    if (GetGlyphOutlineA(probe.dc, m_code, GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR)
        m_advance = gm.gmCellIncX * 4;
    return m_advance;
}

// The phase wraps, so 5 means 1. A successful rendering fills all four slots at once; after a
// failure they stay null and the next call tries again.
ShapePicture* LiveGlyph::GetPicture(int phase)
{
    phase &= 3;
    if (!m_pictures[phase]) {
        if (m_font->m_outline)
            RenderOutline();
        else
            RenderBitmap();
    }
    return m_pictures[phase];
}

// Fetches the glyph's bitmap, brings its reported size into line with the bytes received, adds an
// underline if the font asks for one, and puts one picture in all four slots. On failure it
// returns null and leaves slots and advance alone.
ShapePicture* LiveGlyph::RenderOutline()
{
    // Bit 2 of the 'gasp' behaviour asks for grey smoothing: one byte per pixel with levels 0 to
    // 64, instead of one bit per pixel.
    const bool grey = (m_font->m_smoothing & 2) != 0;
    const UINT format = grey ? GGO_GRAY8_BITMAP : GGO_BITMAP;
    // Rows are padded to four bytes in both formats: a width of 33 takes 36 bytes in grey and 8 in
    // black and white.
    auto pitchOf = [grey](long width) { return grey ? (width + 3) & ~3L : (((width + 7) / 8) + 3) & ~3L; };
    FontDC probe(m_font->m_logFont, true);
    GLYPHMETRICS gm {};
    DWORD size = GetGlyphOutlineA(probe.dc, m_code, format, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR)
        return nullptr;
    long width = gm.gmBlackBoxX, height = gm.gmBlackBoxY;
    std::vector<unsigned char> bits;
    // A glyph without ink, such as a space, has no bits to fetch and gets a cleared bitmap.
    if (size == 0) {
        bits.assign(static_cast<size_t>(pitchOf(width) * height), 0);
    } else {
        bits.resize(size);
        if (GetGlyphOutlineA(probe.dc, m_code, format, &gm, size, bits.data(), &identity) == GDI_ERROR)
            return nullptr;
        const long bytes = static_cast<long>(size), pitch = pitchOf(width);
        if (height <= 0 || pitch <= 0)
            return nullptr;
        // The byte count decides over the reported box. In grey, 5 by 10 should take 80 bytes: 120
        // bytes give a width of 12, while 88, not divisible by 10 but by the pitch 8, give a
        // height of 11.
        if (bytes != pitch * height) {
            if (bytes % height == 0)
                width = grey ? bytes / height : (bytes / height) * 8;
            else if (bytes % pitch == 0)
                height = bytes / pitch;
        }
        if (height <= 0 || width <= 0)
            return nullptr;
        // Whatever the repair decided, the picture reads whole rows.
        bits.resize(std::max<size_t>(bits.size(), static_cast<size_t>(pitchOf(width) * height)), 0);
        gm.gmBlackBoxX = static_cast<UINT>(width);
        gm.gmBlackBoxY = static_cast<UINT>(height);

        // Enlarges the box to hold both glyph and underline, with y counted upwards from the
        // baseline. With origin (1, 10), a 6 by 10 box, a cell of 8 and a one-pixel line at -2, it
        // spans columns 0 to 7 and rows 10 down to -2, so 8 by 13.
        if (m_font->m_logFont.lfUnderline) {
            const long ox = gm.gmptGlyphOrigin.x, oy = gm.gmptGlyphOrigin.y, cx = gm.gmCellIncX;
            const long up = m_font->m_outlineMetrics.otmsUnderscorePosition;
            const long us = std::max(1, m_font->m_outlineMetrics.otmsUnderscoreSize);
            const long left = std::min(ox, 0L), right = std::max(ox + width - 1, cx - 1);
            const long top = std::max(oy, up), bottom = std::min(oy - height + 1, up - us + 1);
            const long newWidth = right - left + 1, newHeight = top - bottom + 1, newPitch = pitchOf(newWidth);
            std::vector<unsigned char> lined(static_cast<size_t>(newPitch * newHeight), 0);
            const long pitch = pitchOf(width);
            auto set = [&](long row, long col, unsigned char value) {
                if (row < 0 || row >= newHeight || col < 0 || col >= newWidth)
                    return;
                if (grey)
                    lined[row * newPitch + col] = value;
                else if (value)
                    lined[row * newPitch + col / 8] |= static_cast<unsigned char>(0x80 >> (col & 7));
            };
            for (long y = 0; y < height; ++y)
                for (long x = 0; x < width; ++x) {
                    unsigned char v = grey ? bits[y * pitch + x] : (bits[y * pitch + x / 8] & (0x80 >> (x & 7)));
                    set(top - oy + y, std::max(ox, 0L) + x, grey ? v : (v ? 1 : 0));
                }
            // The line spans the whole cell, so the underlines of neighbouring characters meet. It
            // is drawn last, at the full grey level 64.
            for (long y = 0; y < us; ++y)
                for (long x = 0; x < cx; ++x)
                    set(top - up + y, -left + x, grey ? 64 : 1);
            bits.swap(lined);
            // The picture is built from gm, so the box and origin must describe the enlarged
            // bitmap.
            gm.gmBlackBoxX = static_cast<UINT>(newWidth);
            gm.gmBlackBoxY = static_cast<UINT>(newHeight);
            gm.gmptGlyphOrigin = { static_cast<LONG>(left), static_cast<LONG>(top) };
        }
    }
    m_advance = gm.gmCellIncX * 4;
    auto* picture = new ShapePicture(&gm, reinterpret_cast<char*>(bits.data()), grey);
    for (auto& slot : m_pictures)
        slot = picture;
    return picture;
}

// Draws the character black on white into an 8-bit bitmap with margins for strokes that leave its
// cell. A quarter-scaled font yields four pictures cut from that one drawing, other fonts one
// shared picture.
ShapePicture* LiveGlyph::RenderBitmap()
{
    const LiveFont& font = *m_font;
    FontDC probe(font.m_logFont, true);
    const char twice[2] = { static_cast<char>(m_code), static_cast<char>(m_code) };
    SIZE s1 {}, s2 {};
    GetTextExtentPoint32A(probe.dc, twice, 1, &s1);
    GetTextExtentPoint32A(probe.dc, twice, 2, &s2);
    const int extent = s1.cx;
    // The second character's share of the extent is the true advance, free of any overhang the
    // first extent includes: 9 and 17 give 8 pixels, so 32 quarters. In a quarter-scaled font a
    // pixel already is a quarter.
    m_advance = (s2.cx - s1.cx) * (font.m_quarterScaled ? 1 : 4);
    const TEXTMETRICA& tm = font.m_textMetrics;
    int width, height, x, y;
    if (font.m_quarterScaled) {
        width = ((extent + 9) & ~3) + 2 * RoundUp4(extent);
        // Ascent and descent are rounded separately, so that the baseline falls on a whole pixel
        // after the reduction by four.
        height = RoundUp4(tm.tmDescent) + RoundUp4(tm.tmAscent);
        x = extent + 3;
        y = RoundUp4(tm.tmAscent);
    } else {
        width = 3 * extent;
        height = tm.tmAscent + tm.tmDescent;
        x = extent;
        y = tm.tmAscent;
    }
    if (width <= 0 || height <= 0)
        return nullptr;

    // BITMAPINFO declares a single palette entry, but an 8-bit bitmap needs 256. The grey ramp
    // makes each pixel byte its own brightness.
    struct GreyInfo {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i)
        info.colors[i] = { static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0 };
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(probe.dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits)
        return nullptr;
    HGDIOBJ oldBitmap = SelectObject(probe.dc, dib);
    const long pitch = RoundUp4(width);
    std::memset(bits, 255, static_cast<size_t>(pitch) * height);
    SetBkMode(probe.dc, TRANSPARENT);
    SetTextColor(probe.dc, RGB(0, 0, 0));
    SetTextAlign(probe.dc, TA_BASELINE);
    TextOutA(probe.dc, x, y, twice, 1);
    auto* values = static_cast<unsigned char*>(bits);
    if (font.m_quarterScaled) {
        for (int p = 0; p < 4; ++p) {
            // Skipping 3 - p columns puts the character at column extent + p, a shift of p quarter
            // pixels. With an extent of 10 the bitmap is 40 wide, phase 0 reads columns 3 to 38
            // and phase 3 reads 0 to 39, so no row is overrun.
            int sourceWidth = ((extent + 3 + p) & ~3) + 2 * RoundUp4(extent);
            m_pictures[p] = new ShapePicture(&info.header, values + (3 - p), (extent + 3) >> 2,
                (tm.tmDescent + 3) >> 2, m_advance / 4, height / 4, sourceWidth);
        }
    } else {
        auto* picture = new ShapePicture(&info.header, values, extent, tm.tmDescent, m_advance / 4, height);
        for (auto& slot : m_pictures)
            slot = picture;
    }
    // The bitmap must leave the device context before it can be deleted.
    SelectObject(probe.dc, oldBitmap);
    DeleteObject(dib);
    return m_pictures[0];
}
