// Record writers of the text sources, on top of ArchiveWriter. Each writes a whole object: its
// class, the schema words of it and its bases by the threshold rule, and its fields.
#pragma once

#include "ArchiveWriter.h"

#include <functional>
#include <vector>

ArchiveWriter::Ref WriteSimpString(ArchiveWriter& w, const char* name, short version = 2);

// The text-source field of a record: a plain source of that name, or whatever the writer writes
// (a source of another class, a reference to one written before).
class SourceField {
public:
    SourceField(const char* name) : m_name(name) {}
    SourceField(std::function<void(ArchiveWriter&)> writer) : m_writer(std::move(writer)) {}
    void Write(ArchiveWriter& w) const;
    // The name of a plain source; null for one the writer writes.
    const char* GetName() const { return m_name; }

private:
    const char* m_name = nullptr;
    std::function<void(ArchiveWriter&)> m_writer;
};
// A plain text source, or the null reference for null.
void WriteSourceOrNull(ArchiveWriter& w, const char* name);
// The argument writer writes one text-source object, or the null reference when empty; the project
// reference is null.
void WriteProcString(ArchiveWriter& w, const char* name, const std::function<void()>& argument = {},
                     short version = 2);
// The same with an argument writer that is given the string itself, for arguments that refer
// back to it.
ArchiveWriter::Ref WriteProcStringAround(ArchiveWriter& w, const char* name,
                                         const std::function<void(ArchiveWriter::Ref self)>& argument);
ArchiveWriter::Ref WriteProcChoiceString(ArchiveWriter& w, const char* name, const std::vector<const char*>& choices,
                                         short version = 1);
// Texts in language order (English, French, German, Italian, Spanish, Portuguese, Dutch); the
// record carries those its version has.
ArchiveWriter::Ref WriteLocString(ArchiveWriter& w, const char* key, const std::vector<const char*>& texts,
                                  short version = 6);
