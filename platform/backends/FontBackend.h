// The font backend: what the GDI font functions need of a font system. Faces are found by family
// name, opened at a pixel size, and give their metrics, glyph images, outlines and tables.
// `VIVLET_FONTS=freetype|fake` chooses the backend; the fake one draws boxes with fixed metrics,
// the same on every machine, for golden images.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vivlet {

// A request, in the terms of a logical font.
// Names (faces, families, styles) are UTF-8 here, as fontconfig spells them; the GDI layer
// converts them from and to Windows-1252.
struct FontSpec {
    std::string face;
    int height = 0; // < 0: the em size in pixels; > 0: the cell height; 0: -16
    int weight = 400;
    bool italic = false;
    bool symbolCharSet = false;
    uint8_t charSet = 0; // the logical font's character set: its code page maps the 8-bit codes
};

// Metrics of an opened face, in pixels; positions count up from the base line.
struct FaceMetrics {
    std::string family; // the name the face answers to: the requested one when it is installed
    std::string style;
    std::string fullName;
    bool scalable = true;
    bool symbol = false;
    uint8_t charSet = 0; // as requested
    bool fixedPitch = false;
    uint8_t family4 = 0; // FF_ROMAN, FF_SWISS, FF_MODERN or FF_DECORATIVE
    int ppem = 16;
    int ascent = 0;
    int descent = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 400;
    bool italic = false;
    int underscorePosition = 0;
    int underscoreSize = 1;
    int strikeoutPosition = 0;
    int strikeoutSize = 1;
    // Design values the outline metrics report.
    int unitsPerEm = 0;
    int lineGap = 0;
    int capHeight = 0;
    int xHeight = 0;
    int boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    int italicAngle = 0; // tenths of a degree
    uint8_t panose[10] = {};
    unsigned fsSelection = 0;
    unsigned fsType = 0;
};

// A glyph's image: coverage 0..255, rows top down, `width` bytes each. `left` is the ink's offset
// from the pen, `top` the height of its first row above the base line.
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0; // whole pixels
    std::vector<uint8_t> coverage;
};

// Where a glyph's image lies and how far it moves the pen, without the image itself.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
};

// A glyph's outline in 16.16 pixels, y up. Points of a contour are on the curve, quadratic
// control points or cubic control points.
struct GlyphOutline {
    enum Kind : uint8_t { On, Conic, Cubic };
    struct Point {
        int32_t x, y;
        Kind kind;
    };
    std::vector<std::vector<Point>> contours;
};

class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const FaceMetrics& Metrics() const = 0;
    // Characters are code points; a symbol face takes the 8-bit code itself. The index of the
    // character's glyph in the face, 0 (the missing glyph's) for a character the face lacks.
    virtual unsigned GlyphIndex(char32_t ch) = 0;
    bool HasChar(char32_t ch) { return GlyphIndex(ch) != 0; }
    // The glyph's image, valid until the next call into the backend; a character the face lacks
    // gives the face's missing-glyph image, one that cannot be drawn an empty image.
    virtual const GlyphImage& Glyph(char32_t ch) = 0;
    // The glyph's advance in whole pixels, as its image gives it, without drawing the glyph.
    virtual int Advance(char32_t ch) { return Glyph(ch).advance; }
    // The box and advance its image would have, without drawing the glyph.
    virtual GlyphBox Box(char32_t ch)
    {
        const GlyphImage& g = Glyph(ch);
        return { g.left, g.top, g.width, g.height, g.advance };
    }
    // False for bitmap faces.
    virtual bool Outline(char32_t ch, GlyphOutline& outline) = 0;
    // An OpenType table by its tag ('gasp' is 0x67617370); tag 0 is the whole file.
    virtual bool Table(uint32_t tag, std::vector<uint8_t>& data) = 0;
};

struct FamilyStyle {
    int weight = 400;
    bool italic = false;
    std::string name;
};

struct FamilyInfo {
    std::string name;
    bool scalable = true;
    bool symbol = false;
    uint8_t pitchAndFamily = 0;
    std::vector<FamilyStyle> styles;
};

class FontBackend {
public:
    virtual ~FontBackend() = default;
    virtual const char* Name() const = 0;
    // Never null: a face that is not installed falls back to the closest match.
    virtual std::shared_ptr<FontFace> Open(const FontSpec& spec) = 0;
    // Whether the family is installed, by its exact name or a metric-compatible alias.
    virtual bool Family(const std::string& name, FamilyInfo& info) = 0;
    virtual std::vector<std::string> Families() = 0;
    // Empties the glyph cache.
    virtual void FlushGlyphs() = 0;
    // How many glyph images the backend has drawn since it was made, whether kept or not: how a
    // test sees that a measure drew nothing.
    virtual uint64_t GlyphsDrawn() const { return 0; }
    // How many requests the backend has looked up in the font system since it was made: a request
    // it answered before, while it keeps the face, costs none.
    virtual uint64_t FacesOpened() const { return 0; }
    // How many times the backend asked the font system to match a family and style: once each,
    // whatever the sizes asked for and however often a request comes back.
    virtual uint64_t FontMatches() const { return 0; }
};

// The process's font backend. Every call into it happens under FontLock().
FontBackend& Fonts();
std::recursive_mutex& FontLock();
// Replaces the backend ("freetype" or "fake"); for tests and benchmarks. False for other names.
bool UseFontBackend(const std::string& name);
// A FreeType backend of its own, beside the process's, with nothing asked yet: for tests that
// must see the font system's answers from the start.
std::unique_ptr<FontBackend> MakeFreetypeFonts();

} // namespace vivlet
