// Record writers of the project archive and its runtime classes, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"
#include "TextFieldRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

struct BubbleLineSpec {
    short x = 0, y = 0, align = 1, maxWidth = 0;
};

struct BubbleSpec {
    const char* name = "Bubble";
    const char* appear = "appear";
    const char* die = "die";
    int delay = 0;
    std::vector<BubbleLineSpec> lines;
    short version = 3;
};

void WriteBubble(ArchiveWriter& w, const BubbleSpec& bubble);
void WriteValue(ArchiveWriter& w, int32_t constant);
void WriteRndValue(ArchiveWriter& w, int32_t low, int32_t high);
void WriteVarValue(ArchiveWriter& w, const char* name, short version = 4);
void WriteArrayValue(ArchiveWriter& w, const std::vector<int32_t>& items, const std::vector<int16_t>& repeats);

// A whole archive: one project record with the items of its version.
struct ProjectSpec {
    short version = 20;
    WORD cas = 1;
    std::vector<const char*> libraryListB{"ListB"};
    std::vector<const char*> stringListC{"ListC"};
    std::vector<BubbleSpec> bubbles{BubbleSpec{"Hello", "in", "out", 250, {{1, 2, 0, 80}, {3, 4, 2, 0}}}};
    // The font of the first bubble's first line, written there; the font list refers back to it.
    const char* bubbleFont = "Body";
    // When set, writes the font of every bubble line in place of bubbleFont: the bubbles come first
    // in the archive, so the first line writes the font object and later places refer back to it.
    std::function<void(ArchiveWriter&)> bubbleLineFont;
    // Item 7 of versions below 18: frames named so. The first text field entry refers back to the
    // first of them.
    std::vector<const char*> objectPictures{"OldFrame"};
    const char* firstPage = "Start";
    // Item 9, which the reader drops; a library name or a search folder of the same text refers
    // back to it.
    const char* dropped = "Dropped";
    std::vector<const char*> libraryNames;
    // Localised strings: name and English text.
    std::vector<std::pair<const char*, const char*>> locStrings{{"Greeting", "Hello"}};
    const char* name = "Sample";
    std::vector<TextFieldSpec> textFields{TextFieldSpec{"Price", 4, 5, {{1, 9}, {10, 99}}}};
    std::vector<const char*> folders{"pictures\\"};
    // Writes the cursor descriptions (without the closing null reference); none by default.
    std::function<void(ArchiveWriter&)> cursors;
    // Writes the page descriptions (without the closing null reference); project is the
    // archive's project object.
    std::function<void(ArchiveWriter&, ArchiveWriter::Ref project)> pages;
    // Writes the sprite sets (without the closing null reference); by default one set "Sprites"
    // (data name "sprites") with the frame "Frame".
    std::function<void(ArchiveWriter&)> spriteSets = DefaultSpriteSets;
    // Fonts written into the font list after the one of the bubble line.
    std::vector<const char*> fonts{"Title"};
    // Writes a glyph slot of those fonts; null references by default.
    std::function<void(ArchiveWriter&, int slot)> fontGlyph;
    // Fonts and text fields that the page writers wrote in place (a text description's font and
    // field, filled in while the pages are written); the project's lists refer back to them.
    std::vector<ArchiveWriter::Ref>* pageFonts = nullptr;
    std::vector<ArchiveWriter::Ref>* pageTextFields = nullptr;
    // When set, receives where every reference of the archive starts (ArchiveWriter::Marks).
    std::vector<ArchiveWriter::Mark>* marks = nullptr;

    static void DefaultSpriteSets(ArchiveWriter& w);
};

std::vector<BYTE> WriteProjectArchive(const ProjectSpec& project);
