/*
 * Writes objects, texts, values, groups, edits and formatted texts of a page to an ArchiveWriter,
 * in layouts that depend on the schema version in the spec. Fields tied to a version are tested
 * from the newest down and mostly come before the common ones, so an older version skips leading
 * blocks. A field set in the spec but newer than its version is silently left out.
 */
#include "PageElementRecords.h"

#include "TextSourceRecords.h"

namespace {

const auto Source = WriteSourceOrNull;
const auto Field = WriteOrNull;

} // namespace

void WriteDynaObject(ArchiveWriter& w, const DynaObjectSpec& s)
{
    w.Object("DynaObject");
    w.Schema("DynaObject", s.version, 8);
    // Version 12, for example, starts with the tiled flag and the drag block, without names or
    // tile sizes.
    if (s.version >= 15)
        Source(w, s.relativeName);
    if (s.version >= 14)
        Source(w, s.groupName);
    if (s.version >= 13)
        w.Short(s.tiledXSize).Short(s.tiledYSize);
    if (s.version >= 12)
        w.Short(s.tiled);
    if (s.version >= 11) {
        Field(w, s.beginDragSeq);
        Field(w, s.doDragSeq);
        Field(w, s.endDragSeq);
        w.Short(s.dragable);
    }
    w.Short(s.zOrder);
    Source(w, s.toDieSeqName);
    Field(w, s.killSeq);
    // An exact match, not a minimum: version 10 alone has this string, between the kill sequence
    // and the name.
    if (s.version == 10)
        w.Pooled(s.dropped);
    w.Pooled(s.name);
    w.Int(s.x).Int(s.y);
    Source(w, s.seqName);
    w.Int(s.delay);
}

void WriteDynaText(ArchiveWriter& w, const DynaTextSpec& s)
{
    w.Object("DynaText");
    w.Schema("DynaText", s.version, 6);
    if (s.version >= 14)
        Source(w, s.relativeName);
    if (s.version >= 13)
        w.Int(s.rotate);
    // Four single bytes in index order, where formatted text writes its colour as one Dword.
    if (s.version >= 12)
        w.Byte(s.colour[0]).Byte(s.colour[1]).Byte(s.colour[2]).Byte(s.colour[3]);
    if (s.version >= 11)
        w.Short(s.maxwidth).Short(s.maxlines).Short(s.linespacing);
    if (s.version >= 10)
        Source(w, s.format);
    if (s.version >= 9)
        Source(w, s.groupName);
    w.Short(s.zOrder);
    w.Pooled(s.name);
    Field(w, s.font);
    Field(w, s.textField);
    w.Int(s.x).Int(s.y).Short(s.alignment);
}

void WriteDynaValue(ArchiveWriter& w, const char* name, const RecordWriter& value, short version)
{
    w.Object("DynaValue");
    w.Schema("DynaValue", version, 2);
    w.Pooled(name);
    Field(w, value);
}

// The second matrix and the second sequence come before the first ones, because the later
// additions lead the record.
void WriteDynaGroup(ArchiveWriter& w, const DynaGroupSpec& s)
{
    w.Object("DynaGroup");
    w.Schema("DynaGroup", s.version, 0);
    if (s.version >= 3)
        Field(w, s.changedSeq2);
    if (s.version >= 2) {
        Field(w, s.changedSeq1);
        // A given writer takes precedence over the name; with neither, the slot is meant to hold
        // the null reference, so the fields after it keep their places.
        s.matrixSource2 ? s.matrixSource2(w) : Source(w, s.matrixName2);
    }
    w.Pooled(s.name);
    s.matrixSource1 ? s.matrixSource1(w) : Source(w, s.matrixName1);
    w.Short(s.x).Short(s.y);
}

// Version 5, for example, writes the next and previous entry fields, then the two insert and
// scroll settings, then the common part.
void WriteDynaEdit(ArchiveWriter& w, const DynaEditSpec& s)
{
    w.Object("DynaEdit");
    w.Schema("DynaEdit", s.version, 2);
    if (s.version >= 13)
        w.Int(s.maxChars);
    if (s.version >= 12)
        Field(w, s.nofocusSeq);
    // Both sequences arrived with the same version, so they are written or left out together.
    if (s.version >= 11) {
        Field(w, s.inSeq);
        Field(w, s.outSeq);
    }
    if (s.version >= 10)
        w.Byte(s.flow1).Byte(s.flow2);
    if (s.version >= 9)
        w.Int(s.minRange).Int(s.maxRange);
    if (s.version >= 8)
        w.Byte(s.formatted);
    if (s.version >= 7)
        Source(w, s.editmark);
    if (s.version >= 6)
        Field(w, s.changedSeq);
    if (s.version >= 5) {
        Source(w, s.nextEntryField);
        Source(w, s.prevEntryField);
    }
    if (s.version >= 4)
        w.Int(s.autoHScroll).Int(s.startWithInsert);
    // From here on the fields are the same in every version.
    w.Pooled(s.name);
    w.Short(s.maxwidth);
    Source(w, s.textName);
    w.Pooled(s.caretName);
    Field(w, s.enterSeq);
}

void WriteDynaFormattedText(ArchiveWriter& w, const DynaFormattedTextSpec& s)
{
    w.Object("DynaFormattedText");
    w.Schema("DynaFormattedText", s.version, 1);
    if (s.version >= 3)
        w.Byte(s.noWrap);
    if (s.version >= 2)
        Source(w, s.relativeName);
    // Colour and width lead the common part here, ahead of the group, order and name.
    w.Dword(s.colour).Short(s.maxwidth);
    Source(w, s.groupName);
    w.Short(s.zOrder);
    w.Pooled(s.name);
    w.Int(s.x).Int(s.y);
    Source(w, s.fontName);
    // Vertical alignment goes before horizontal; both are shorts, so a swap would not change the
    // record's size and would be easy to miss.
    w.Short(s.vAlignment).Short(s.hAlignment);
    w.Byte(s.bold).Byte(s.italic).Byte(s.underline).Byte(s.strikeout);
    w.Int(s.size);
    w.Byte(s.rtf);
}
