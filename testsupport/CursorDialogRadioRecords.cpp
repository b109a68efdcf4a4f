/*
 * Writes each description as an object tag, its schema version and then its fields in a fixed
 * order, which a reader has to follow exactly.
 */
#include "CursorDialogRadioRecords.h"

#include "TextSourceRecords.h"

void WriteDynaCursor(ArchiveWriter& w, const DynaCursorSpec& s)
{
    w.Object("DynaCursor");
    w.Schema("DynaCursor", s.version, 2);
    // Version 5 writes all three optional names, version 4 the focus alone, version 3 none.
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
    if (s.selected)
        WriteSimpString(w, s.selected);
    else
        w.Null();
    for (const char* button : s.buttons)
        w.Pooled(button);
    // No count is written: the null name ends the list, so a null among the buttons would end it
    // early.
    w.Pooled(nullptr);
}

void WriteDynaDialog(ArchiveWriter& w, const DynaDialogSpec& s)
{
    w.Object("DynaDialog");
    w.Schema("DynaDialog", s.version, 2);
    w.Pooled(s.name);
    for (const char* button : s.buttons)
        w.Pooled(button);
    w.Pooled(nullptr);
    for (const char* object : s.objects)
        w.Pooled(object);
    w.Pooled(nullptr);
}
