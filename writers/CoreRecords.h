// Record writers of the core's archive classes, on top of ArchiveWriter. Each writes a whole
// object: its class, its schema word by the threshold rule, and its fields.
#pragma once

#include "ArchiveWriter.h"

#include <functional>
#include <vector>

void WriteCObString(ArchiveWriter& w, const char* text, short version = 2);
// The folders as CObString objects, ended by the null reference. writeFolder, when given, writes
// each folder in place of its object (a reference back to an object written before, say).
void WriteFilePath(ArchiveWriter& w, const std::vector<const char*>& directories, short version = 3,
                   const std::function<void(const char*)>& writeFolder = {});
// The name, then a null project reference.
ArchiveWriter::Ref WriteSourceFile(ArchiveWriter& w, const char* name, short version = 2);
// A pooled string given by an explicit index, followed by its text when one is given.
void WritePooledIndex(ArchiveWriter& w, int index, const char* text = nullptr);
