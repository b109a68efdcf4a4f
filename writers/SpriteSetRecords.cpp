/*
 * Writes a sprite set as version-dependent header fields followed by three lists, frames, frame
 * controls and paths, each closed by a null reference even when empty.
 */
#include "SpriteSetRecords.h"

ArchiveWriter::Ref WriteBaseObject(ArchiveWriter& w, const BaseObjectRecord& r)
{
    ArchiveWriter::Ref ref = w.Object("BaseObject");
    w.Schema("BaseObject", r.version, 5);
    if (r.version == 11)
        w.Int(r.kept);
    if (r.version >= 10) {
        w.Pooled(r.dataName);
        w.Pooled(r.name);
    } else if (r.version >= 5) {
        // Versions 5 and 6 carry the name and a filler string, 7 to 9 the name alone, 2 to 4 the
        // string alone.
        w.Pooled(r.name);
        if (r.version <= 6)
            w.String("dropped");
    } else if (r.version >= 2) {
        w.String("dropped");
    }
    // Gathers the references in the order written, so an index here is the frame's position in the
    // set.
    std::vector<ArchiveWriter::Ref> pictures;
    for (ArchiveWriter::Ref earlier : r.earlierPictures) {
        w.Reference(earlier);
        pictures.push_back(earlier);
    }
    for (const ObjectPictureRecord& p : r.pictures)
        pictures.push_back(WriteObjectPicture(w, p));
    for (ArchiveWriter::Ref p : r.pictureRefs) {
        w.Reference(p);
        pictures.push_back(p);
    }
    w.Null();
    if (r.frameCtrls)
        r.frameCtrls(w, pictures);
    w.Null();
    if (r.paths)
        r.paths(w);
    w.Null();
    return ref;
}
