// A font backend whose glyphs are solid boxes with fixed metrics, the same on every machine, for
// golden images. Families: "Box Sans" (also installed as "Arial"), "Box Symbol" (symbol character
// set, also "Symbol"), "Box Gasp" (its 'gasp' table asks for 1-bit glyphs up to 12 pixels) and
// "Box Bitmap" (a bitmap font: no outlines, no tables) and "Box Façade" (a name beyond ASCII,
// in UTF-8 as fontconfig spells names). Other names fall back to "Box Sans".
//
// At an em size of p pixels: ascent ceil(0.8 p), descent ceil(0.2 p); a character's advance is
// (p × (500 + 100 × (code mod 3)) + 500) / 1000, its box spans the advance less a column on each
// side and rises from the base line to the cap height (p × 700 + 500) / 1000. The space is
// p / 4 wide and blank. Missing characters draw a hollow box p / 2 wide.
#include "backends/FontBackend.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vivlet {

namespace {

struct FakeFamily {
    const char* name;
    const char* alias;
    bool scalable;
    bool symbol;
    bool gasp;
};

const FakeFamily fakeFamilies[] = {
    { "Box Sans", "Arial", true, false, false },
    { "Box Symbol", "Symbol", true, true, false },
    { "Box Gasp", nullptr, true, false, true },
    { "Box Bitmap", nullptr, false, false, false },
    { "Box Fa\xc3\xa7" "ade", nullptr, true, false, false },
};

bool SameName(const std::string& a, const char* b)
{
    return b && a.size() == std::strlen(b)
        && std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

const FakeFamily* FindFamily(const std::string& name)
{
    for (const auto& f : fakeFamilies)
        if (SameName(name, f.name) || SameName(name, f.alias))
            return &f;
    return nullptr;
}

class FakeFace : public FontFace {
public:
    FakeFace(const FakeFamily& family, const std::string& name, const FontSpec& spec) : family_(family)
    {
        int height = spec.height == 0 ? -16 : spec.height;
        int p = std::clamp(height < 0 ? -height : height, 1, 4096);
        bold_ = spec.weight >= 600;
        m_.family = name;
        m_.style = bold_ ? (spec.italic ? "Bold Italic" : "Bold") : (spec.italic ? "Italic" : "Regular");
        m_.fullName = name + (bold_ || spec.italic ? " " + m_.style : "");
        m_.scalable = family.scalable;
        m_.symbol = family.symbol;
        m_.charSet = spec.charSet;
        m_.family4 = family.symbol ? 0x50 : 0x20;
        m_.ppem = p;
        m_.ascent = (p * 800 + 999) / 1000;
        m_.descent = (p * 200 + 999) / 1000;
        m_.aveCharWidth = (p * 600 + 500) / 1000;
        m_.maxCharWidth = (p * 700 + 500) / 1000 + (bold_ ? 1 : 0);
        m_.weight = bold_ ? 700 : 400;
        m_.italic = spec.italic;
        m_.underscorePosition = -std::max(1, p / 8);
        m_.underscoreSize = std::max(1, p / 16);
        m_.strikeoutPosition = (p * 300 + 500) / 1000;
        m_.strikeoutSize = m_.underscoreSize;
        m_.unitsPerEm = 1000;
        m_.capHeight = 700;
        m_.xHeight = 700;
        m_.boxLeft = 0;
        m_.boxTop = 800;
        m_.boxRight = 700;
        m_.boxBottom = -200;
        cap_ = (p * 700 + 500) / 1000;
    }

    const FaceMetrics& Metrics() const override { return m_; }

    // A character's glyph index is its code point.
    unsigned GlyphIndex(char32_t ch) override
    {
        bool has = family_.symbol
            ? ch >= 0x20 && ch <= 0xFE
            : (ch >= 0x20 && ch < 0x7F) || (ch >= 0xA0 && ch <= 0x24F) || (ch >= 0x2000 && ch < 0x2200);
        return has ? static_cast<unsigned>(ch) : 0;
    }

    const GlyphImage& Glyph(char32_t ch) override
    {
        GlyphImage& image = scratch_;
        image = {};
        Box box = BoxOf(ch);
        image.advance = box.advance;
        if (!box.ink)
            return image;
        image.left = box.left;
        image.top = cap_;
        image.width = box.width;
        image.height = cap_;
        image.coverage.assign(static_cast<size_t>(box.width) * cap_, 255);
        if (box.hollow) {
            for (int y = 1; y < cap_ - 1; ++y)
                for (int x = 1; x < box.width - 1; ++x)
                    image.coverage[static_cast<size_t>(y) * box.width + x] = 0;
        }
        return image;
    }

    bool Outline(char32_t ch, GlyphOutline& outline) override
    {
        outline.contours.clear();
        if (!family_.scalable)
            return false;
        Box box = BoxOf(ch);
        if (!box.ink)
            return true;
        auto rect = [&](int l, int b, int r, int t) {
            auto p = [](int x, int y) { return GlyphOutline::Point { x * 65536, y * 65536, GlyphOutline::On }; };
            outline.contours.push_back({ p(l, b), p(l, t), p(r, t), p(r, b) });
        };
        rect(box.left, 0, box.left + box.width, cap_);
        if (box.hollow)
            rect(box.left + 1, 1, box.left + box.width - 1, cap_ - 1);
        return true;
    }

    bool Table(uint32_t tag, std::vector<uint8_t>& data) override
    {
        if (!family_.gasp || tag != 0x67617370)
            return false;
        // Version 0; up to 12 pixels grid-fitted 1-bit glyphs, above that grey ones.
        data = { 0, 0, 0, 2, 0, 12, 0, 1, 0xFF, 0xFF, 0, 3 };
        return true;
    }

private:
    struct Box {
        int advance = 0;
        bool ink = false;
        bool hollow = false;
        int left = 0;
        int width = 0;
    };

    Box BoxOf(char32_t ch)
    {
        int p = m_.ppem;
        Box box;
        if (ch == 0x20) {
            box.advance = std::max(1, p / 4);
            return box;
        }
        box.ink = true;
        if (!HasChar(ch)) {
            box.hollow = true;
            box.advance = std::max(3, p / 2);
        } else {
            box.advance = std::max(3, (p * (500 + 100 * static_cast<int>(ch % 3)) + 500) / 1000) + (bold_ ? 1 : 0);
        }
        box.left = 1;
        box.width = box.advance - 2;
        return box;
    }

    const FakeFamily& family_;
    FaceMetrics m_;
    bool bold_ = false;
    int cap_ = 0;
    GlyphImage scratch_;
};

class FakeFonts : public FontBackend {
public:
    const char* Name() const override { return "fake"; }

    std::shared_ptr<FontFace> Open(const FontSpec& spec) override
    {
        const FakeFamily* family = FindFamily(spec.face);
        std::string name = family ? spec.face : fakeFamilies[0].name;
        return std::make_shared<FakeFace>(family ? *family : fakeFamilies[0], name, spec);
    }

    bool Family(const std::string& name, FamilyInfo& info) override
    {
        const FakeFamily* family = FindFamily(name);
        if (!family)
            return false;
        info = {};
        info.name = name;
        info.scalable = family->scalable;
        info.symbol = family->symbol;
        info.pitchAndFamily = static_cast<uint8_t>(2 | (family->symbol ? 0x50 : 0x20));
        info.styles = { { 400, false, "Regular" }, { 700, false, "Bold" }, { 400, true, "Italic" },
            { 700, true, "Bold Italic" } };
        return true;
    }

    std::vector<std::string> Families() override
    {
        std::vector<std::string> names;
        for (const auto& f : fakeFamilies)
            names.push_back(f.name);
        return names;
    }

    void FlushGlyphs() override { }
};

} // namespace

std::unique_ptr<FontBackend> MakeFakeFonts()
{
    return std::make_unique<FakeFonts>();
}

} // namespace vivlet
