/*
 * Writes picture and font records field by field through an ArchiveWriter, with the record's
 * version deciding which fields appear. Each writer opens the object, writes its schema and
 * returns the object's reference. The font writer leaves the glyphs to its callback, called
 * between the metrics and the name.
 */
#include "SpriteRecords.h"

ArchiveWriter::Ref WriteObjectPicture(ArchiveWriter& w, const ObjectPictureRecord& r)
{
    ArchiveWriter::Ref ref = w.Object("ObjectPicture");
    w.Schema("ObjectPicture", r.version, 6);
    w.Short(r.flags).Short(r.width).Short(r.height).Short(r.hotX).Short(r.hotY);
    w.Pooled(r.name);
    if (r.version <= 13) {
        // A missing source still takes its place as a null reference, so data always precedes
        // mask.
        for (const ArchiveWriter::Ref* source : {r.dataSource, r.maskSource}) {
            if (source)
                w.Reference(*source);
            else
                w.Null();
        }
    }
    w.Short(r.origWidth).Short(r.origHeight);
    return ref;
}

ArchiveWriter::Ref WriteFont(ArchiveWriter& w, const FontRecord& r, const std::function<void(int slot)>& glyph)
{
    ArchiveWriter::Ref ref = w.Object("Font");
    w.Schema("Font", r.version, 3);
    if (r.version >= 6)
        w.Short(r.ascent).Short(r.descent).Short(r.lineSpacing);
    bool subpixel = r.version >= 5 && r.subpixel;
    if (r.version >= 5)
        w.Byte(r.subpixel ? 1 : 0);
    short upperCase = r.version >= 2 ? r.upperCase : 0;
    if (r.version >= 2)
        w.Short(r.upperCase);
    const int slots = subpixel ? 1024 : 256;
    for (int i = 0; i < slots; ++i) {
        int c = subpixel ? i / 4 : i;
        if (upperCase == 0 || UpperCase1252(static_cast<uint8_t>(c)) == i)
            glyph(i);
    }
    w.Pooled(r.name);
    return ref;
}

uint8_t UpperCase1252(uint8_t c)
{
    // 0xF7 is the division sign, not a letter, so it stays; 0xE0 becomes 0xC0.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<uint8_t>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}
