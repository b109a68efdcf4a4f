/*
 * Writes the core classes' records as a class tag, a schema word and then the fields, with lists
 * closed by a null reference.
 */
#include "CoreRecords.h"

void WriteCObString(ArchiveWriter& w, const char* text, short version)
{
    w.Object("CObString");
    w.Schema("CObString", version, 1);
    w.String(text);
}

void WriteFilePath(ArchiveWriter& w, const std::vector<const char*>& directories, short version,
                   const std::function<void(const char*)>& writeFolder)
{
    w.Object("FilePath");
    w.Schema("FilePath", version, 2);
    for (const char* directory : directories) {
        // The callback must write one non-null reference per folder, since a null would end the
        // list early.
        if (writeFolder)
            writeFolder(directory);
        else
            WriteCObString(w, directory);
    }
    w.Null();
}

ArchiveWriter::Ref WriteSourceFile(ArchiveWriter& w, const char* name, short version)
{
    ArchiveWriter::Ref ref = w.Object("SourceFile");
    w.Schema("SourceFile", version, 1);
    w.String(name);
    w.Null();
    return ref;
}

void WritePooledIndex(ArchiveWriter& w, int index, const char* text)
{
    // Bypasses the writer's own pool, so a later Pooled call does not know this index.
    w.Int(index);
    if (text)
        w.String(text);
}
