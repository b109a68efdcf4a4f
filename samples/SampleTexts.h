// The sprite texts of the sample's pages: lines of text in glyph fonts, each with a shadow, that
// the pages' scripts fill.
#pragma once

#include "SamplePictures.h"
#include "SampleProject.h"

#include "ArchiveWriter.h"

#include <cstdint>
#include <vector>

namespace Sample {

// A font of glyph frames. The pages come before the sprite sets and the font list in the archive,
// so the first text that uses the font writes it there with its glyph frames; later texts, the
// sprite set (which holds the glyphs' pixels) and the project's font list refer back to them.
class SampleFont {
public:
    explicit SampleFont(const FontLook& look);

    // The font where the archive meets it: written the first time, referred to afterwards.
    void Write(ArchiveWriter& w);
    bool IsWritten() const { return m_written; }
    ArchiveWriter::Ref GetRef() const { return m_ref; }
    // The glyphs written so far, in the order of their references.
    const std::vector<Image>& GetGlyphs() const { return m_glyphs.glyphs; }
    const std::vector<ArchiveWriter::Ref>& GetGlyphRefs() const { return m_glyphRefs; }

private:
    const FontLook* m_look;
    GlyphSet m_glyphs;
    bool m_written = false;
    ArchiveWriter::Ref m_ref{};
    std::vector<ArchiveWriter::Ref> m_glyphRefs;
};

// A line of text on a page, centred on (x, y), in a font of the list and a colour.
struct TextLine {
    const char* name;
    int font;
    int x, y;
    short z;
    uint32_t rgb;
};

// The text description of the line and that of its shadow, below it to its right.
void WriteTextLine(ArchiveWriter& w, std::vector<SampleFont>& fonts, const TextLine& line);
// The script commands that show text in a line and in its shadow.
void Say(ArchiveWriter& w, const char* line, const char* text);

} // namespace Sample
