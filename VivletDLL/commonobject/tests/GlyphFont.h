// The glyph font "Plain" of the widget tests, written into a project archive: one-pixel columns 5
// high with an advance of 2, 'A' 3 wide with an advance of 4, '.' of no pixels; ascent 5, descent
// 1. A glyph pixel carries its character in the blue byte and kGlyphGreen in the green one, so a
// screen row reads back as the text drawn on it. The glyph frames belong to the sprite set
// "Glyphs", whose sprite data file "glyphs.KWC" holds their rows.
#pragma once

#include "ArchiveWriter.h"
#include "SpriteRecords.h"
#include "SpriteRowEncoder.h"
#include "SpriteSetRecords.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint8_t kGlyphGreen = 0x40;

class GlyphFont {
public:
    struct Glyph {
        char c;
        short width, advance;
    };

    // The font with the glyphs written inline; their rows go to `rows` in order.
    ArchiveWriter::Ref WriteFont(ArchiveWriter& w)
    {
        return ::WriteFont(w, {6, 5, 1, 7, false, 0, "Plain"}, [&](int slot) {
            for (const Glyph& g : Glyphs()) {
                if (slot != static_cast<unsigned char>(g.c))
                    continue;
                WriteGlyph(w, g);
                return;
            }
            w.Null();
        });
    }
    // The sprite set "Glyphs" that takes the glyphs written by WriteFont.
    void WriteSpriteSet(ArchiveWriter& w) const
    {
        BaseObjectRecord set;
        set.dataName = "glyphs";
        set.name = "Glyphs";
        set.pictureRefs = glyphs;
        WriteBaseObject(w, set);
    }

    static const std::vector<Glyph>& Glyphs()
    {
        static const std::vector<Glyph> glyphs = {
            {'0', 1, 2}, {'1', 1, 2}, {'2', 1, 2}, {'3', 1, 2}, {'4', 1, 2}, {'5', 1, 2}, {'6', 1, 2},
            {'7', 1, 2}, {'8', 1, 2}, {'9', 1, 2}, {'i', 1, 2}, {'x', 1, 2}, {'A', 3, 4}, {'.', 0, 2}};
        return glyphs;
    }

    std::vector<ArchiveWriter::Ref> glyphs;
    // The sprite data rows of the glyphs, for "glyphs.KWC".
    std::vector<uint8_t> rows;

private:
    void WriteGlyph(ArchiveWriter& w, const Glyph& g)
    {
        const std::string name = std::string("g") + g.c;
        ObjectPictureRecord frame;
        frame.flags = 4; // true-colour rows with mask codes
        frame.width = g.width;
        frame.height = g.width ? 5 : 0;
        frame.name = name.c_str();
        frame.origWidth = g.advance;
        frame.origHeight = frame.height;
        glyphs.push_back(WriteObjectPicture(w, frame));
        for (int row = 0; row < frame.height; ++row) {
            std::vector<uint8_t> mask(size_t(g.width), 0), bgr;
            for (int x = 0; x < g.width; ++x)
                bgr.insert(bgr.end(), {uint8_t(g.c), kGlyphGreen, 0});
            auto encoded = SpriteRowEncoder::TrueColor(mask, bgr);
            rows.insert(rows.end(), encoded.codes.begin(), encoded.codes.end());
            rows.insert(rows.end(), encoded.colors.begin(), encoded.colors.end());
        }
    }
};
