/*
 * Writes button records and their helper objects field by field, in the order a reader of the
 * given version expects. An absent text, sequence or name set still takes its place as a null
 * reference, so the fields after it stay aligned. WriteDynaButton writes the additions of later
 * versions first and ends with the fields that all versions share.
 */
#include "ButtonRecords.h"

#include "TextSourceRecords.h"

namespace {
void Text(ArchiveWriter& w, const char* text)
{
    if (text)
        WriteSimpString(w, text);
    else
        w.Null();
}

void Refer(ArchiveWriter& w, const RecordWriter& writer)
{
    if (writer)
        writer(w);
    else
        w.Null();
}
}

void WriteOrNull(ArchiveWriter& w, const RecordWriter& writer)
{
    if (writer)
        writer(w);
    else
        w.Null();
}

void WriteEmptySequence(ArchiveWriter& w)
{
    w.Object("DynaSeq");
    w.Schema("DynaSeq", 2, 1);
    w.Null();
}

void WriteNameSet(ArchiveWriter& w, const std::vector<const char*>& names)
{
    w.Object("DynaNameSet");
    w.Schema("DynaNameSet", 1, 0);
    // Short lists are filled up with null references and names past the seventh are ignored, so
    // the record has a fixed number of references.
    for (size_t i = 0; i < 7; ++i)
        Text(w, i < names.size() ? names[i] : nullptr);
}

ArchiveWriter::Ref WriteDynaButton(ArchiveWriter& w, const ButtonSpec& b)
{
    auto seq = [&](const char* field) {
        // The key must match the field name exactly; a sequence under another key is not written.
        auto it = b.sequences.find(field);
        Refer(w, it == b.sequences.end() ? RecordWriter{} : it->second);
    };
    ArchiveWriter::Ref ref = w.Object("DynaButton_Scripted");
    const short v = b.version;
    // Above version 7 only the first button in a stream carries the word, so later buttons must
    // have the same version or Schema throws.
    w.Schema("DynaButton_Scripted", v, 7);
    // The version tests run downwards: version 14 skips all blocks up to the cursor, while version
    // 29 writes every one.
    if (v >= 29)
        seq("CancelDragSeq");
    if (v >= 28)
        Text(w, b.layoutInfo);
    if (v >= 27)
        w.Short(b.step[0]).Short(b.step[1]);
    if (v >= 26)
        Text(w, b.relative);
    if (v >= 25)
        w.Int(b.keepVisible).Int(b.rKeepVisible);
    if (v >= 24) {
        // Both counts precede their items. A rule with two angles takes 1 + 4 + 4 + 8 = 17 bytes.
        w.Int(int(b.rules.size()));
        for (const DragRuleSpec& rule : b.rules) {
            w.Byte(rule.right ? 1 : 0).Int(rule.modifiers).Int(int(rule.angles.size()));
            for (int32_t angle : rule.angles)
                w.Int(angle);
        }
        w.Byte(b.downIgnore ? 1 : 0).Byte(b.rDownIgnore ? 1 : 0);
    }
    if (v >= 23)
        w.Short(b.delays[0]).Short(b.delays[1]).Short(b.delays[2]).Short(b.delays[3]);
    if (v >= 22) {
        Text(w, b.rDragGroup);
        w.Short(b.rDrag[0]).Short(b.rDrag[1]).Short(b.rDrag[2]).Short(b.rDrag[3]);
        Text(w, b.rActive);
        Text(w, b.rlActive);
        Text(w, b.rClickKey);
        for (const char* field : {"RBeginDragSeq", "RClickSeq", "CancelRClickSeq", "RDoubleClickSeq", "RDownSeq"})
            seq(field);
        Refer(w, b.pressed);
        Refer(w, b.grayed);
    }
    if (v >= 21) {
        w.Pooled(b.checkFunc);
        Text(w, b.checkParm);
        w.Pooled(b.doFunc);
        Text(w, b.doParm);
    }
    if (v >= 20) {
        seq("InitSeq");
        seq("KillSeq");
    }
    if (v >= 19)
        Text(w, b.clickKey);
    if (v >= 18)
        seq("CancelClickSeq");
    if (v >= 17)
        seq("DownSeq");
    if (v >= 16) {
        w.Short(b.drag[0]).Short(b.drag[1]).Short(b.drag[2]).Short(b.drag[3]);
        Text(w, b.dragGroup);
    }
    if (v >= 15)
        Text(w, b.group);
    if (v >= 14)
        Text(w, b.cursor);
    // From here on nothing depends on the version.
    seq("DoubleClickSeq");
    seq("BeginDragSeq");
    w.Short(b.z);
    Text(w, b.focus);
    w.Short(b.keepCursor);
    Text(w, b.disabled);
    w.Pooled(b.name);
    w.Int(b.x).Int(b.y);
    Text(w, b.mask);
    Text(w, b.inactive);
    Text(w, b.active);
    seq("ClickSeq");
    seq("InSeq");
    seq("OutSeq");
    return ref;
}
