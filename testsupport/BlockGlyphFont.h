// A font for tests that draw text: every character of a list is a grey (0x80) block 3 x 6 with
// an advance of 4. The glyphs are frames of a sprite set whose data are SpriteData().
#pragma once

#include "ArchiveWriter.h"
#include "ScreenDataFiles.h"
#include "SpriteRecords.h"
#include "SpriteRowEncoder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BlockGlyphFont {
    static constexpr int kAdvance = 4;

    explicit BlockGlyphFont(std::string characters) : characters(std::move(characters)) {}

    // The font record with its glyph frames written inline (ascent 6, descent 0, line spacing 7).
    ArchiveWriter::Ref Write(ArchiveWriter& w, const char* name = "Plain")
    {
        return WriteFont(w, {6, 6, 0, 7, false, 0, name}, [&](int slot) {
            if (slot == 0 || characters.find(char(slot)) == std::string::npos) {
                w.Null();
                return;
            }
            const std::string frameName = std::string("glyph") + char(slot);
            ObjectPictureRecord frame;
            frame.flags = 4; // true-colour rows with mask codes
            frame.width = 3;
            frame.height = 6;
            frame.name = frameName.c_str();
            frame.origWidth = kAdvance;
            frame.origHeight = 6;
            glyphs.push_back(WriteObjectPicture(w, frame));
            glyphOf[char(slot)] = glyphs.back();
        });
    }
    // The sprite set's data file, for the glyphs in the order written.
    std::vector<uint8_t> SpriteData() const
    {
        std::vector<uint8_t> data;
        for (size_t i = 0; i < characters.size(); ++i)
            for (int row = 0; row < 6; ++row) {
                auto encoded = SpriteRowEncoder::TrueColor(std::vector<uint8_t>(3, 0), std::vector<uint8_t>(9, 0x80));
                data.insert(data.end(), encoded.codes.begin(), encoded.codes.end());
                data.insert(data.end(), encoded.colors.begin(), encoded.colors.end());
            }
        ScreenDataFiles::KwcRecord raw;
        raw.raw = data;
        return ScreenDataFiles::Kwc(static_cast<uint32_t>(data.size()), {raw});
    }

    std::string characters;
    std::vector<ArchiveWriter::Ref> glyphs;
    std::map<char, ArchiveWriter::Ref> glyphOf;
};
