/*
 * Writes text-source objects whose classes build on each other. The public writer opens the object
 * under its final class name, then the fields follow base first, each level led by its own schema
 * word. The shared record helpers do not open the object themselves, which lets the writers of
 * derived classes reuse them.
 */
#include "TextSourceRecords.h"

namespace {
void SimpStringRecord(ArchiveWriter& w, const char* name, short version)
{
    w.Schema("SimpString", version, 2);
    w.Pooled(name);
}

void ProcStringRecord(ArchiveWriter& w, const char* name, const std::function<void()>& argument, short version)
{
    SimpStringRecord(w, name, version);
    w.Schema("ProcString", version, 2);
    if (argument)
        argument();
    else
        w.Null();
    w.Null();
}
}

ArchiveWriter::Ref WriteSimpString(ArchiveWriter& w, const char* name, short version)
{
    ArchiveWriter::Ref ref = w.Object("SimpString");
    SimpStringRecord(w, name, version);
    return ref;
}

void SourceField::Write(ArchiveWriter& w) const
{
    // Without a writer, an object is written even when the name is null, unlike in
    // WriteSourceOrNull.
    if (m_writer)
        m_writer(w);
    else
        WriteSimpString(w, m_name);
}

void WriteSourceOrNull(ArchiveWriter& w, const char* name)
{
    if (name)
        WriteSimpString(w, name);
    else
        w.Null();
}

void WriteProcString(ArchiveWriter& w, const char* name, const std::function<void()>& argument, short version)
{
    w.Object("ProcString");
    ProcStringRecord(w, name, argument, version);
}

ArchiveWriter::Ref WriteProcStringAround(ArchiveWriter& w, const char* name,
                                         const std::function<void(ArchiveWriter::Ref self)>& argument)
{
    ArchiveWriter::Ref self = w.Object("ProcString");
    // The object is already open when the argument runs in the middle of its fields, so the
    // argument can refer to self.
    ProcStringRecord(w, name, [&] { argument(self); }, 2);
    return self;
}

ArchiveWriter::Ref WriteProcChoiceString(ArchiveWriter& w, const char* name, const std::vector<const char*>& choices,
                                         short version)
{
    ArchiveWriter::Ref ref = w.Object("ProcChoiceString");
    ProcStringRecord(w, name, {}, 2);
    w.Schema("ProcChoiceString", version, 0);
    for (const char* choice : choices)
        w.Pooled(choice);
    // A null name ends the list, so a null among the choices would be written just like the end.
    w.Pooled(nullptr);
    return ref;
}

ArchiveWriter::Ref WriteLocString(ArchiveWriter& w, const char* key, const std::vector<const char*>& texts,
                                  short version)
{
    // Languages beyond the given texts become null, so the number of fields depends on the version
    // alone. Version 4 with two texts writes null, null, texts[1], texts[0].
    auto text = [&](size_t language) { return language < texts.size() ? texts[language] : nullptr; };
    ArchiveWriter::Ref ref = w.Object("LocString");
    SimpStringRecord(w, key, 2);
    w.Schema("LocString", version, 2);
    if (version >= 6) {
        w.Pooled(text(5));
        w.Pooled(text(6));
    }
    if (version >= 5)
        w.Pooled(text(4));
    if (version >= 4)
        w.Pooled(text(3));
    w.Pooled(text(2));
    w.Pooled(text(1));
    w.Pooled(text(0));
    return ref;
}
