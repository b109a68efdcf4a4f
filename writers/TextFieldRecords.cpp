/*
 * Writes a text field as its header and a list of entry objects, each a picture reference with two
 * shorts, closed by a null reference.
 */
#include "TextFieldRecords.h"

ArchiveWriter::Ref WriteTextField(ArchiveWriter& w, const TextFieldSpec& field)
{
    ArchiveWriter::Ref ref = w.Object("TextField");
    w.Schema("TextField", field.version, 2);
    w.Pooled(field.name);
    w.Short(field.first).Short(field.second);
    for (const TextFieldEntrySpec& entry : field.entries) {
        w.Object("TextFieldField");
        w.Schema("TextFieldField", entry.version, 1);
        // A picture already written wins when both are set; the reference of a new one is not
        // kept.
        if (entry.picture)
            w.Reference(*entry.picture);
        else if (entry.newPicture)
            WriteObjectPicture(w, *entry.newPicture);
        else
            w.Null();
        w.Short(entry.from).Short(entry.to);
    }
    w.Null();
    return ref;
}
