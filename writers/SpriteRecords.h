// Record writers of sprite frames and glyph fonts, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"

#include <cstdint>
#include <functional>

struct ObjectPictureRecord {
    short version = 14;
    short flags = 0; // in the bit order of the version
    short width = 0;
    short height = 0;
    short hotX = 0;
    short hotY = 0;
    const char* name = nullptr;
    // Schema 10 to 13 only: references to source file objects written before, null for none. A
    // reference to nothing yet is written in place as a new source file and filled in, so that
    // later frames can refer back to it.
    ArchiveWriter::Ref* dataSource = nullptr;
    ArchiveWriter::Ref* maskSource = nullptr;
    short origWidth = 0;
    short origHeight = 0;
};

ArchiveWriter::Ref WriteObjectPicture(ArchiveWriter& w, const ObjectPictureRecord& r);

struct FontRecord {
    short version = 6;
    short ascent = 0;
    short descent = 0;
    short lineSpacing = 0;
    bool subpixel = false;
    short upperCase = 0;
    const char* name = nullptr;
};

// The glyph writer writes one object reference (or the null reference) for each stored slot.
ArchiveWriter::Ref WriteFont(ArchiveWriter& w, const FontRecord& r, const std::function<void(int slot)>& glyph);
