/*
 * Writes whole command records. Each public writer starts with Command, which puts the class tag,
 * the shared command word and the class's own word in that order, and then adds the fields. The
 * two words are remembered separately, so one may be present in a record where the other is left
 * out.
 */
#include "ElementCommandRecords.h"

#include "CoreRecords.h"
#include "ScriptRecords.h"
#include "TextSourceRecords.h"

namespace {

void Command(ArchiveWriter& w, const char* className, short version, short threshold)
{
    w.Object(className);
    // Must come before the class's own word, as the two are told apart only by their order.
    WriteDynaComSchema(w);
    w.Schema(className, version, threshold);
}

void Source(ArchiveWriter& w, const char* text)
{
    if (text)
        WriteSimpString(w, text);
    else
        w.Null();
}

// Schema 1: the name as a string object; later: a text source.
void NameByVersion(ArchiveWriter& w, const char* name, short version)
{
    // The name must not be null at schema 1, because a string object has no null form here.
    if (version == 1)
        WriteCObString(w, name);
    else
        Source(w, name);
}

} // namespace

void WriteSourceNameCommand(ArchiveWriter& w, const char* className, const char* name, short version,
                            short threshold)
{
    Command(w, className, version, threshold);
    Source(w, name);
}

void WritePooledNameCommand(ArchiveWriter& w, const char* className, const char* name, short version,
                            short threshold)
{
    Command(w, className, version, threshold);
    w.Pooled(name);
}

void WritePlainCommand(ArchiveWriter& w, const char* className, short version, short threshold)
{
    Command(w, className, version, threshold);
}

void WriteDynaButtonCom(ArchiveWriter& w, const char* name, short version)
{
    // With threshold 2, version 1 or 2 repeats the word in each command, while the default 3
    // writes it once per stream.
    Command(w, "DynaButtonCom", version, 2);
    NameByVersion(w, name, version);
}

void WriteDynaRadioCom(ArchiveWriter& w, const char* name, short version)
{
    Command(w, "DynaRadioCom", version, 2);
    NameByVersion(w, name, version);
}

void WriteDynaTextCom(ArchiveWriter& w, const char* name, const char* text, short version)
{
    Command(w, "DynaTextCom", version, 2);
    w.Pooled(name);
    Source(w, text);
}

void WriteDynaBubbleCom(ArchiveWriter& w, const char* name, const std::vector<BubbleComLineSpec>& lines,
                        short version)
{
    Command(w, "DynaBubbleCom", version, 1);
    Source(w, name);
    for (const BubbleComLineSpec& line : lines) {
        w.Object("DynaBubbleComLine");
        // Version 2 is above the threshold, so only the first line in the whole stream has the
        // word, not the first of each command.
        w.Schema("DynaBubbleComLine", 2, 1);
        Source(w, line.text);
        w.Short(line.x).Short(line.y);
    }
    // Ends the lines, which have no count in front.
    w.Null();
}
