/*
 * Serialises frames and glyph fonts field by field into an ArchiveWriter, the record's version
 * deciding which fields appear; each writer returns its object's reference for later records to
 * use.
 */
#include "SpriteRecords.h"

#include "CoreRecords.h"

#include "win32/NoCase.h"

ArchiveWriter::Ref WriteObjectPicture(ArchiveWriter& w, const ObjectPictureRecord& r)
{
    ArchiveWriter::Ref ref = w.Object("ObjectPicture");
    w.Schema("ObjectPicture", r.version, 6);
    w.Short(r.flags).Short(r.width).Short(r.height).Short(r.hotX).Short(r.hotY);
    w.Pooled(r.name);
    if (r.version <= 13) {
        // Both references are always present here, data before mask, even when a pointer is null.
        for (ArchiveWriter::Ref* source : {r.dataSource, r.maskSource}) {
            if (!source)
                w.Null();
            else if (!source->token)
                *source = WriteSourceFile(w, source == r.dataSource ? "data.bmp" : "mask.bmp");
            else
                w.Reference(*source);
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
    // Below version 5 no subpixel byte is stored, so the flag is ignored and the font has 256
    // slots.
    bool subpixel = r.version >= 5 && r.subpixel;
    if (r.version >= 5)
        w.Byte(r.subpixel ? 1 : 0);
    short upperCase = r.version >= 2 ? r.upperCase : 0;
    if (r.version >= 2)
        w.Short(r.upperCase);
    const int slots = subpixel ? 1024 : 256;
    for (int i = 0; i < slots; ++i) {
        // Four neighbouring slots share a character: 260 to 263 all give 65.
        int c = subpixel ? i / 4 : i;
        if (upperCase == 0 || Upper1252(static_cast<unsigned char>(c)) == i)
            glyph(i);
    }
    w.Pooled(r.name);
    return ref;
}
