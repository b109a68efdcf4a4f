/*
 * Writes a whole project archive in one pass, along with the bubble and value records that can
 * also be used alone. WriteProjectArchive puts out the items in the order of the format, closes
 * the lists itself and calls the spec's writers where their objects belong. An object is written
 * in full at its first place, and its Ref is kept so that later lists can refer back to it; fonts,
 * text fields, old frames and the dropped string work this way. The steps therefore can't be
 * reordered without breaking those references.
 */
#include "ProjectRecords.h"

#include "CoreRecords.h"
#include "SpriteRecords.h"
#include "SpriteSetRecords.h"
#include "TextSourceRecords.h"

namespace {

// The font of a bubble line, written where the line refers to it: by `writer` for every line when
// it is set, else the font `name` in the first line only.
struct LineFont {
    const char* name = nullptr;
    ArchiveWriter::Ref ref{};
    // Set once the named font is out, after which ref is valid for the font list. It stays false
    // when `writer` supplies the fonts.
    bool written = false;
    std::function<void(ArchiveWriter&)> writer;
};

// A null lineFont, as for a bubble written alone, gives each line a null font reference.
void WriteBubbleWithFont(ArchiveWriter& w, const BubbleSpec& bubble, LineFont* lineFont)
{
    w.Object("Bubble");
    w.Schema("Bubble", bubble.version, 2);
    if (bubble.version >= 2) {
        w.Pooled(bubble.name);
        w.Pooled(bubble.appear);
        w.Pooled(bubble.die);
    }
    w.Int(bubble.delay);
    for (const auto& line : bubble.lines) {
        w.Object("BubbleLine");
        w.Schema("BubbleLine", 2, 1);
        if (lineFont && lineFont->writer) {
            lineFont->writer(w);
        } else if (lineFont && lineFont->name && !lineFont->written) {
            lineFont->ref = WriteFont(w, {6, 9, 3, 14, false, 0, lineFont->name}, [&](int) { w.Null(); });
            lineFont->written = true;
        } else {
            w.Null();
        }
        w.Short(line.x).Short(line.y).Short(line.align).Short(line.maxWidth);
    }
    w.Null();
}

} // namespace

void WriteBubble(ArchiveWriter& w, const BubbleSpec& bubble)
{
    WriteBubbleWithFont(w, bubble, nullptr);
}

void ProjectSpec::DefaultSpriteSets(ArchiveWriter& w)
{
    BaseObjectRecord set;
    set.dataName = "sprites";
    set.name = "Sprites";
    ObjectPictureRecord frame;
    frame.width = frame.height = 4;
    frame.name = "Frame";
    set.pictures.push_back(frame);
    WriteBaseObject(w, set);
}

namespace {
// Writes the Value part shared by the value classes: the object carries the given class name, but
// the schema word is that of Value. Callers of a derived class add their own word and fields
// afterwards.
void ValueRecord(ArchiveWriter& w, const char* className, int32_t constant)
{
    w.Object(className);
    w.Schema("Value", 2, 1);
    w.Int(constant);
}
} // namespace

void WriteValue(ArchiveWriter& w, int32_t constant)
{
    ValueRecord(w, "Value", constant);
}

// The low bound travels as the constant of the Value part, and the high one follows in the class's
// own part.
void WriteRndValue(ArchiveWriter& w, int32_t low, int32_t high)
{
    ValueRecord(w, "RndValue", low);
    w.Schema("RndValue", 2, 1);
    w.Int(high);
}

void WriteVarValue(ArchiveWriter& w, const char* name, short version)
{
    ValueRecord(w, "VarValue", 0);
    w.Schema("VarValue", version, 2);
    w.Pooled(name);
    // Up to version 3 one more reference follows the name, left null here; version 4 ends with the
    // name.
    if (version <= 3)
        w.Null();
}

void WriteArrayValue(ArchiveWriter& w, const std::vector<int32_t>& items, const std::vector<int16_t>& repeats)
{
    ValueRecord(w, "ArrayValue", 0);
    w.Schema("ArrayValue", 2, 1);
    // The count is a short, so there may be at most 32767 items. The repeats below have just a
    // flag for their presence and no count of their own.
    w.Short(static_cast<SHORT>(items.size()));
    for (int32_t item : items)
        w.Int(item);
    w.Short(repeats.empty() ? 0 : 1);
    for (int16_t repeat : repeats)
        w.Short(repeat);
}

std::vector<BYTE> WriteProjectArchive(const ProjectSpec& p)
{
    ArchiveWriter w;
    auto strings = [&](const std::vector<const char*>& texts) {
        for (const char* text : texts)
            WriteCObString(w, text);
        w.Null();
    };
    ArchiveWriter::Ref self = w.Object("Project");
    w.Schema("Project", p.version, 13);
    w.Word(p.cas);
    if (p.version >= 20)
        strings(p.libraryListB);
    strings(p.stringListC);
    // Lives until the end of the archive because the bubble loop fills it in and the font list
    // reads it.
    LineFont lineFont{p.bubbleFont, {}, false, p.bubbleLineFont};
    for (const auto& bubble : p.bubbles)
        WriteBubbleWithFont(w, bubble, &lineFont);
    w.Null();
    // Versions below 19 hold three strings that later ones lack, here and on both sides of the
    // project name. Version 18 thus has these strings but no old frames, version 17 has both, and
    // version 19 has neither.
    if (p.version < 19)
        WriteCObString(w, "ignored 6");
    std::vector<ArchiveWriter::Ref> oldFrames;
    if (p.version < 18) {
        for (const char* name : p.objectPictures) {
            ObjectPictureRecord frame;
            frame.width = frame.height = 2;
            frame.name = name;
            oldFrames.push_back(WriteObjectPicture(w, frame));
        }
        w.Null();
    }
    w.Pooled(p.firstPage);
    ArchiveWriter::Ref dropped{};
    if (p.dropped) {
        dropped = w.Object("CObString");
        w.Schema("CObString", 2, 1);
        w.String(p.dropped);
    } else {
        w.Null();
    }
    // Compares the text, not the pointer. With the default spec a library or folder named
    // "Dropped" becomes a reference to the object above, and other names become new strings.
    auto nameOrDropped = [&](const char* name) {
        if (p.dropped && std::string(name) == p.dropped)
            w.Reference(dropped);
        else
            WriteCObString(w, name);
    };
    for (const char* name : p.libraryNames)
        nameOrDropped(name);
    w.Null();
    if (p.cursors)
        p.cursors(w);
    w.Null(); // cursors
    if (p.pages)
        p.pages(w, self);
    w.Null(); // page descriptions
    for (const auto& [name, text] : p.locStrings)
        WriteLocString(w, name, {text});
    w.Null();
    for (size_t i = 0; i < p.textFields.size(); ++i) {
        // Works on a copy because the spec is const and the picture must point to a frame of this
        // archive. Only the first entry of the first field gets it, and only when old frames were
        // written, that is below version 18.
        TextFieldSpec field = p.textFields[i];
        if (i == 0 && !oldFrames.empty() && !field.entries.empty())
            field.entries[0].picture = &oldFrames[0];
        WriteTextField(w, field);
    }
    // Read through a pointer at this point, after the page writers have run, so references they
    // added while writing are included.
    if (p.pageTextFields)
        for (ArchiveWriter::Ref ref : *p.pageTextFields)
            w.Reference(ref);
    w.Null();
    if (p.version < 19)
        WriteCObString(w, "ignored 15");
    w.String(p.name);
    if (p.version < 19)
        WriteCObString(w, "ignored 17");
    WriteFilePath(w, p.folders, 3, nameOrDropped);
    if (p.spriteSets)
        p.spriteSets(w);
    w.Null(); // sprite sets
    // Fonts already in the archive are referred to first, then the fonts named in the spec are
    // written in full.
    if (lineFont.written)
        w.Reference(lineFont.ref);
    if (p.pageFonts)
        for (ArchiveWriter::Ref ref : *p.pageFonts)
            w.Reference(ref);
    for (const char* name : p.fonts)
        WriteFont(w, {6, 10, 2, 13, false, 0, name}, [&](int slot) {
            if (p.fontGlyph)
                p.fontGlyph(w, slot);
            else
                w.Null();
        });
    w.Null();
    // Taken after the last write so that the marks cover the whole archive.
    if (p.marks)
        *p.marks = w.Marks();
    return w.Bytes();
}
