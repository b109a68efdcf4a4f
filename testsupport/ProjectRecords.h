// Record writers of the project archive and its runtime classes, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"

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
    const char* firstPage = "Start";
    // Item 9, which the reader drops; the first library name refers back to it when it has the
    // same text.
    const char* dropped = "Dropped";
    std::vector<const char*> libraryNames;
    // Localised strings: name and English text.
    std::vector<std::pair<const char*, const char*>> locStrings{{"Greeting", "Hello"}};
    const char* name = "Sample";
    std::vector<const char*> folders{"pictures\\"};
    // Writes the sprite sets (without the closing null reference).
    std::function<void(ArchiveWriter&)> spriteSets;
};

std::vector<BYTE> WriteProjectArchive(const ProjectSpec& project);
