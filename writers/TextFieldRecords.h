// Record writer of the project's text fields, on top of ArchiveWriter and the frame writer.
#pragma once

#include "ArchiveWriter.h"
#include "SpriteRecords.h"

#include <vector>

struct TextFieldEntrySpec {
    short from = 0;
    short to = 0;
    // A picture written before, or else a new one written in place, or else null.
    const ArchiveWriter::Ref* picture = nullptr;
    const ObjectPictureRecord* newPicture = nullptr;
    short version = 2;
};

struct TextFieldSpec {
    const char* name = "Field";
    short first = 0;
    short second = 0;
    std::vector<TextFieldEntrySpec> entries;
    short version = 3;
};

ArchiveWriter::Ref WriteTextField(ArchiveWriter& w, const TextFieldSpec& field);
