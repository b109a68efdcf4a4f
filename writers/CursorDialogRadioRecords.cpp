/*
 * Writes cursor, radio, dialog and bubble records from plain specs, choosing the fields by schema
 * version. Elements are named by pooled strings, and lists of names end with a pooled null, which
 * is index -1.
 */
#include "CursorDialogRadioRecords.h"

#include "ScriptRecords.h"
#include "TextSourceRecords.h"

namespace {
void SourceOrNull(ArchiveWriter& w, const char* text)
{
    if (text)
        WriteSimpString(w, text);
    else
        w.Null();
}
} // namespace

void WriteDynaCursor(ArchiveWriter& w, const DynaCursorSpec& s)
{
    w.Object("DynaCursor");
    w.Schema("DynaCursor", s.version, 2);
    if (s.version >= 5) {
        w.Pooled(s.rButton);
        w.Pooled(s.rlButton);
    }
    if (s.version >= 4)
        w.Pooled(s.focus);
    w.Pooled(s.name);
    w.Pooled(s.defaultCursor);
    w.Pooled(s.button);
    w.Int(s.hotX).Int(s.hotY);
}

void WriteDynaRadio(ArchiveWriter& w, const DynaRadioSpec& s)
{
    w.Object("DynaRadio");
    w.Schema("DynaRadio", s.version, 2);
    w.Pooled(s.name);
    SourceOrNull(w, s.selected);
    // A null entry among the buttons would read as the end of the list.
    for (const char* button : s.buttons)
        w.Pooled(button);
    w.Pooled(nullptr);
}

void WriteDynaDialog(ArchiveWriter& w, const DynaDialogSpec& s)
{
    w.Object("DynaDialog");
    w.Schema("DynaDialog", s.version, 2);
    w.Pooled(s.name);
    for (const char* button : s.buttons)
        w.Pooled(button);
    // Each list needs its own end, even when empty, because no count is written.
    w.Pooled(nullptr);
    for (const char* object : s.objects)
        w.Pooled(object);
    w.Pooled(nullptr);
}

void WriteDynaBubble(ArchiveWriter& w, const DynaBubbleSpec& s)
{
    w.Object("DynaBubble");
    w.Schema("DynaBubble", s.version, 3);
    // The two version ranges overlap at 6, which carries both the spare text and the sequence;
    // version 7 has only the spare text, version 5 only the sequence.
    if (s.version >= 6)
        SourceOrNull(w, s.spare);
    if (s.version >= 2 && s.version <= 6) {
        if (s.sequence)
            WriteDynaSeq(w, [] {});
        else
            w.Null();
    }
    w.Pooled(s.name);
    SourceOrNull(w, s.bubble);
    w.Short(s.x).Short(s.y).Short(s.z);
    // Up to version 4 the record ends with one more short, written as zero.
    if (s.version <= 4)
        w.Short(0);
}
