// The process-wide cache of glyph fonts through which formatted text is measured and drawn: one
// LiveFont per font description, with its metrics and 256 glyph records that measure and render
// their character on first demand. Advances are in quarter pixels; a glyph gives one mask picture
// per quarter-pixel phase (the same one four times, except for quarter-scaled bitmap fonts).
// UI thread only; pointers handed out stay valid until the next Trim or FlushCache.
#pragma once

#include "win32/Font.h"

#include <cstdint>
#include <list>
#include <vector>

class ShapePicture;
class LiveFont;

class LiveGlyph {
public:
    LiveGlyph(LiveFont* font, unsigned char code);
    ~LiveGlyph();
    LiveGlyph(const LiveGlyph&) = delete;
    LiveGlyph& operator=(const LiveGlyph&) = delete;

    // Quarter pixels; measured once (a real advance of 0 is measured at every call).
    int GetAdvance();
    // Phase 0-3; rendered on first demand, null when the glyph cannot be rendered.
    ShapePicture* GetPicture(int phase);

private:
    ShapePicture* RenderOutline();
    ShapePicture* RenderBitmap();

    ShapePicture* m_pictures[4] = {};
    unsigned char m_code;
    LiveFont* m_font;
    int m_advance = 0;
};

class LiveFont {
public:
    // The first cached font whose key equals the description, else a new one, appended.
    static LiveFont* Get(const LOGFONTA* logFont);
    // The ascent and descent the font Get would give has, without keeping a font: a cached font's,
    // else measured. Fonts are described at every format a document reads, of any number of faces,
    // and a font kept costs kilobytes; the measures are kept instead, a bounded number of them.
    static void MeasureExtent(const LOGFONTA* logFont, int& ascent, int& descent);
    // Deletes every cached font with its glyphs and pictures, and the measures kept.
    static void FlushCache();
    // Where no drawing holds a font (between the paragraphs a layout measures), the cache keeps
    // at most kMostKept fonts: the least recently got go, their glyphs and pictures with them.
    static constexpr int kMostKept = 1024;
    static void Trim();
    // Counts each Trim that deleted fonts and each FlushCache: a font got before the count last
    // changed may be gone.
    static unsigned GetCacheEpoch();
    // How many fonts the cache holds.
    static int GetCacheCount();

    virtual ~LiveFont();
    LiveFont(const LiveFont&) = delete;
    LiveFont& operator=(const LiveFont&) = delete;

    // The description; a quarter-scaled font answers the height it was asked for.
    void GetLogFont(LOGFONTA* logFont) const;
    int GetAscent() const { return m_ascent; }
    int GetDescent() const { return m_descent; }
    bool IsOutlineFont() const { return m_outline; }
    bool IsQuarterScaled() const { return m_quarterScaled; }
    unsigned short GetSmoothing() const { return m_smoothing; }
    void GetOutlineMetrics(OUTLINETEXTMETRICA* metrics) const;
    const TEXTMETRICA& GetFontMetrics() const { return m_textMetrics; }
    // The glyph of the code's low 8 bits; a character the font lacks gives the default
    // character's glyph.
    LiveGlyph* GetGlyph(int code);

    // The height a GDI font is created with: a height h with (-h) mod 4 = 3 becomes h + 1.
    static LONG AdjustHeight(LONG height);

private:
    friend class LiveGlyph;
    explicit LiveFont(const LOGFONTA* logFont);
    static LiveFont* Cached(const LOGFONTA& request);
    bool Matches(const LOGFONTA& request) const;
    void ReadGasp(HDC dc, unsigned short pixelSize);

    LOGFONTA m_logFont {};
    TEXTMETRICA m_textMetrics {};
    OUTLINETEXTMETRICA m_outlineMetrics {};
    unsigned short m_smoothing = 3;
    int m_defaultOutlineSize = 0;
    std::vector<unsigned char> m_defaultOutline;
    bool m_outline = false;
    bool m_quarterScaled = false;
    int m_ascent = 0;
    int m_descent = 0;
    LiveGlyph* m_glyphs[256] = {};
    size_t m_key = 0; // in the cache's index
    std::list<LiveFont*>::iterator m_place; // in the cache's order of use, the least recent first
};
