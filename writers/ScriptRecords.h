// Record writers of script sequences and their commands, on top of ArchiveWriter. Each writes a
// whole object: its class, the schema words of it and its bases by the threshold rule, and its
// fields.
#pragma once

#include "ArchiveWriter.h"
#include "TextSourceRecords.h"

#include <cstdint>
#include <functional>

// The body writes the commands; the closing null reference follows it.
ArchiveWriter::Ref WriteDynaSeq(ArchiveWriter& w, const std::function<void()>& commands, short version = 2);
ArchiveWriter::Ref WriteDynaNamedSeq(ArchiveWriter& w, const char* name, const std::function<void()>& commands,
                                     short version = 3);

// The word every command record starts with.
void WriteDynaComSchema(ArchiveWriter& w, short version = 5);

void WriteDynaWait(ArchiveWriter& w, int32_t delay, short version = 2);
// From version 5 the parameter is a plain text-source object, before it a pooled string.
void WriteDynaCall(ArchiveWriter& w, const char* label, const SourceField& parameter = "", short version = 5);
void WriteDynaWaitCall(ArchiveWriter& w, const char* label, const char* parameter = "", short version = 3);
// Version 1 has no volume group.
void WriteDynaWaitSound(ArchiveWriter& w, const SourceField& name, short group = 0, short version = 3);
void WriteDynaStartSound(ArchiveWriter& w, const SourceField& name, short looped = 0, short group = 0,
                         short version = 2);
void WriteDynaStopSound(ArchiveWriter& w, const SourceField& name, short version = 2);
void WriteDynaBlit(ArchiveWriter& w);
// "DynaStartSingleStep", "DynaStopSingleStep" or "DynaSingleStep".
void WriteDynaStepCommand(ArchiveWriter& w, const char* className, short version = 2);
// "DynaGoto" or "DynaGosub".
void WriteDynaJump(ArchiveWriter& w, const char* className, const char* label, const char* parameter = "",
                   short version = 3);
void WriteDynaReturn(ArchiveWriter& w, short version = 2);
void WriteDynaCont(ArchiveWriter& w, const char* objectName, short version = 3);
// From version 2 the button reference comes first; the writer writes it (a null reference when empty).
void WriteDynaCancel(ArchiveWriter& w, short kind, const std::function<void()>& button = {}, short version = 3);
void WriteDynaKillCancel(ArchiveWriter& w, short kind, short version = 2);
