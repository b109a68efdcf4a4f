// Record writers of the element commands, on top of ArchiveWriter and the script records. Each
// writes a whole command: its class, the command word, its own schema word and its fields.
#pragma once

#include "ArchiveWriter.h"

#include <utility>
#include <vector>

// A command that names its element by a text source (null: the null reference).
void WriteSourceNameCommand(ArchiveWriter& w, const char* className, const char* name, short version,
                            short threshold);
// A command that names its element by a pooled string.
void WritePooledNameCommand(ArchiveWriter& w, const char* className, const char* name, short version,
                            short threshold);
// A command without fields.
void WritePlainCommand(ArchiveWriter& w, const char* className, short version, short threshold);
// Schema 1 carries the name as a string object, later schemas as a text source.
void WriteDynaButtonCom(ArchiveWriter& w, const char* name, short version = 3);
void WriteDynaRadioCom(ArchiveWriter& w, const char* name, short version = 3);
void WriteDynaTextCom(ArchiveWriter& w, const char* name, const char* text, short version = 3);
// Lines: text and offsets.
struct BubbleComLineSpec {
    const char* text;
    short x, y;
};
void WriteDynaBubbleCom(ArchiveWriter& w, const char* name, const std::vector<BubbleComLineSpec>& lines,
                        short version = 2);
