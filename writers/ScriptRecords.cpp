/*
 * Writes script sequences and the commands inside them. A sequence runs a caller's function that
 * writes the commands one after another, then closes them with a null reference. That function
 * takes no arguments, so it has to capture the same ArchiveWriter the sequence is written to. Most
 * commands start through Command, which writes the class and its two schema words before the
 * fields.
 */
#include "ScriptRecords.h"

#include "TextSourceRecords.h"

namespace {

// The part both kinds of sequence share, without the object itself. An empty function leaves just
// the null reference, which is a sequence with no commands.
void SeqRecord(ArchiveWriter& w, const std::function<void()>& commands, short version)
{
    w.Schema("DynaSeq", version, 1);
    if (commands)
        commands();
    w.Null();
}

// Starts a command object of that class with its command word and its own word.
void Command(ArchiveWriter& w, const char* className, short version, short threshold)
{
    w.Object(className);
    // Uses the default version of the DynaCom word, so a command's version parameter changes its
    // own word and fields but not this one.
    WriteDynaComSchema(w);
    w.Schema(className, version, threshold);
}

} // namespace

ArchiveWriter::Ref WriteDynaSeq(ArchiveWriter& w, const std::function<void()>& commands, short version)
{
    ArchiveWriter::Ref ref = w.Object("DynaSeq");
    SeqRecord(w, commands, version);
    return ref;
}

ArchiveWriter::Ref WriteDynaNamedSeq(ArchiveWriter& w, const char* name, const std::function<void()>& commands,
                                     short version)
{
    ArchiveWriter::Ref ref = w.Object("DynaNamedSeq");
    // The DynaSeq word stays at 2 here; the version parameter belongs to the DynaNamedSeq word.
    // The name comes after all the commands, not before them.
    SeqRecord(w, commands, 2);
    w.Schema("DynaNamedSeq", version, 2);
    w.Pooled(name);
    return ref;
}

void WriteDynaComSchema(ArchiveWriter& w, short version)
{
    w.Schema("DynaCom", version, 3);
}

void WriteDynaWait(ArchiveWriter& w, int32_t delay, short version)
{
    Command(w, "DynaWait", version, 1);
    w.Int(delay);
}

// The parameter goes before the label, the reverse of WriteDynaJump. Below version 5 just the name
// of the source is kept.
void WriteDynaCall(ArchiveWriter& w, const char* label, const SourceField& parameter, short version)
{
    Command(w, "DynaCall", version, 3);
    if (version >= 5)
        parameter.Write(w);
    else
        w.Pooled(parameter.GetName());
    w.Pooled(label);
}

void WriteDynaWaitCall(ArchiveWriter& w, const char* label, const char* parameter, short version)
{
    Command(w, "DynaWaitCall", version, 2);
    w.Pooled(parameter);
    w.Pooled(label);
}

void WriteDynaWaitSound(ArchiveWriter& w, const SourceField& name, short group, short version)
{
    Command(w, "DynaWaitSound", version, 2);
    // The group stands before the name here, while WriteDynaStartSound writes it last.
    if (version >= 2)
        w.Short(group);
    name.Write(w);
}

void WriteDynaStartSound(ArchiveWriter& w, const SourceField& name, short looped, short group, short version)
{
    Command(w, "DynaStartSound", version, 1);
    name.Write(w);
    w.Short(looped);
    w.Short(group);
}

void WriteDynaStopSound(ArchiveWriter& w, const SourceField& name, short version)
{
    Command(w, "DynaStopSound", version, 1);
    name.Write(w);
}

// Consists of the object alone, with no schema words and no fields.
void WriteDynaBlit(ArchiveWriter& w)
{
    w.Object("DynaBlit");
}

// The class name serves for both the object and its schema word, so it must be the exact name of a
// step command.
void WriteDynaStepCommand(ArchiveWriter& w, const char* className, short version)
{
    Command(w, className, version, 1);
}

void WriteDynaJump(ArchiveWriter& w, const char* className, const char* label, const char* parameter, short version)
{
    Command(w, className, version, 2);
    w.Pooled(label);
    w.Pooled(parameter);
}

void WriteDynaReturn(ArchiveWriter& w, short version)
{
    Command(w, "DynaReturn", version, 1);
}

void WriteDynaCont(ArchiveWriter& w, const char* objectName, short version)
{
    Command(w, "DynaCont", version, 2);
    w.Pooled(objectName);
}

// The button function must write exactly one reference. In version 1 it isn't called at all, and
// the kind is the first field.
void WriteDynaCancel(ArchiveWriter& w, short kind, const std::function<void()>& button, short version)
{
    Command(w, "DynaCancel", version, 2);
    if (version >= 2) {
        if (button)
            button();
        else
            w.Null();
    }
    w.Short(kind);
}

void WriteDynaKillCancel(ArchiveWriter& w, short kind, short version)
{
    Command(w, "DynaKillCancel", version, 1);
    w.Short(kind);
}
