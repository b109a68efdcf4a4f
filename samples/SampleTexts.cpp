/*
 * Writes page texts and the commands that fill them, each twice: once for the shadow and once for
 * the line. Both passes name the shadow through ShadowOf, which ties a command to its text. Fonts
 * go into the archive on first use, so the order of the writing calls decides where a font's
 * record stands.
 */
#include "SampleTexts.h"

#include "ElementCommandRecords.h"
#include "PageElementRecords.h"
#include "SpriteRecords.h"

#include <string>

namespace Sample {

SampleFont::SampleFont(const FontLook& look)
    : m_look(&look)
    , m_glyphs(Glyphs(look.prefix, look.pixelSize))
{
}

void SampleFont::Write(ArchiveWriter& w)
{
    if (m_written) {
        w.Reference(m_ref);
        return;
    }
    m_written = true;
    FontRecord record;
    record.ascent = static_cast<short>(m_glyphs.ascent);
    record.descent = static_cast<short>(m_glyphs.descent);
    record.lineSpacing = static_cast<short>(m_glyphs.lineSpacing);
    record.name = m_look->name;
    m_ref = WriteFont(w, record, [&](int slot) {
        // Slot 65 looks up 'A'. Slot 0, slots from 128 up and characters the set lacks are written
        // as null.
        size_t at = slot > 0 && slot < 128 ? m_glyphs.characters.find(static_cast<char>(slot)) : std::string::npos;
        if (at == std::string::npos)
            w.Null();
        else
            m_glyphRefs.push_back(WriteObjectPicture(w, FrameOf(m_glyphs.glyphs[at])));
    });
}

void WriteTextLine(ArchiveWriter& w, std::vector<SampleFont>& fonts, const TextLine& line)
{
    std::string shadow = ShadowOf(line.name);
    for (bool isShadow : {true, false}) {
        DynaTextSpec text;
        text.name = isShadow ? shadow.c_str() : line.name;
        // The font index is not checked, so it must lie within the list.
        text.font = [&](ArchiveWriter& aw) { fonts[static_cast<size_t>(line.font)].Write(aw); };
        // A line at (100, 50) with z 5 gets its shadow at (102, 48) with z 4.
        text.x = line.x + (isShadow ? 2 : 0);
        text.y = line.y - (isShadow ? 2 : 0);
        text.alignment = 1;
        text.zOrder = static_cast<int16_t>(line.z - (isShadow ? 1 : 0));
        uint32_t rgb = isShadow ? 0x101018 : line.rgb;
        text.colour[0] = 1;
        text.colour[1] = static_cast<uint8_t>(rgb >> 16);
        text.colour[2] = static_cast<uint8_t>(rgb >> 8);
        text.colour[3] = static_cast<uint8_t>(rgb);
        WriteDynaText(w, text);
    }
}

void Say(ArchiveWriter& w, const char* line, const char* text)
{
    WriteDynaTextCom(w, ShadowOf(line).c_str(), text);
    WriteDynaTextCom(w, line, text);
}

} // namespace Sample
