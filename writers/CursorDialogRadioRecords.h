// Record writers of cursor, bubble, dialog and radio-group descriptions, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"

#include <cstdint>
#include <vector>

struct DynaCursorSpec {
    short version = 5;
    const char* name = "Cursor";
    const char* defaultCursor = nullptr;
    const char* button = nullptr;
    const char* rButton = nullptr;
    const char* rlButton = nullptr;
    const char* focus = nullptr;
    int32_t hotX = 0, hotY = 0;
};
void WriteDynaCursor(ArchiveWriter& w, const DynaCursorSpec& spec);

struct DynaRadioSpec {
    short version = 3;
    const char* name = "Radio";
    // A plain text source, or the null reference.
    const char* selected = nullptr;
    std::vector<const char*> buttons;
};
void WriteDynaRadio(ArchiveWriter& w, const DynaRadioSpec& spec);

struct DynaDialogSpec {
    short version = 3;
    const char* name = "Dialog";
    std::vector<const char*> buttons;
    std::vector<const char*> objects;
};
void WriteDynaDialog(ArchiveWriter& w, const DynaDialogSpec& spec);

struct DynaBubbleSpec {
    short version = 7;
    const char* name = "Bubble";
    // Plain text sources, or the null reference.
    const char* bubble = "Hello";
    const char* spare = nullptr;
    // Versions 2 to 6 carry a sequence: an empty one, or the null reference.
    bool sequence = false;
    short x = 0, y = 0, z = 0;
};
void WriteDynaBubble(ArchiveWriter& w, const DynaBubbleSpec& spec);
