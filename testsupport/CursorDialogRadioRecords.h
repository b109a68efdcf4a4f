// Record writers of cursor, dialog and radio-group descriptions, on top of ArchiveWriter.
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
