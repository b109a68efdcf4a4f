/*
 * Writes page descriptions as a fixed run of fields, where position alone tells a reader what a
 * value is, so the order of the calls is the format itself. The three helpers decide what goes out
 * when the spec has no writer for a field: a null reference for a single object or text, an empty
 * list for a list. WriteScriptedProject builds a project spec around WriteDynaPage and passes it
 * to WriteProjectArchive, which calls back with the project object that both pages then refer to.
 */
#include "PageRecords.h"

#include "ProjectRecords.h"
#include "TextSourceRecords.h"

namespace {

// The writer must put out exactly one reference, as nothing here checks it; an empty writer still
// fills the place, so the fields after it keep their positions.
void One(ArchiveWriter& w, const RecordWriter& writer)
{
    if (writer)
        writer(w);
    else
        w.Null();
}

// The null reference follows in both cases, so a writer must not close its own list: a second null
// would be read as the next field.
void List(ArchiveWriter& w, const RecordWriter& writer)
{
    if (writer)
        writer(w);
    w.Null();
}

// The writer wins over the plain text. Only the pointer of the plain text is tested, so "" still
// writes a text source, while a null pointer writes the null reference.
void Text(ArchiveWriter& w, const RecordWriter& writer, const char* plain)
{
    if (writer)
        writer(w);
    else if (plain)
        WriteSimpString(w, plain);
    else
        w.Null();
}

} // namespace

ArchiveWriter::Ref WriteDynaPage(ArchiveWriter& w, const DynaPageSpec& p)
{
    ArchiveWriter::Ref self = w.Object("DynaPage");
    if (p.self)
        *p.self = self;
    w.Schema("DynaPage", p.version, 12);
    const short v = p.version;
    // The tests run from the newest addition down to the oldest, each on its own. A version 24
    // page therefore starts with formattedTexts and goes on with noFocusSeq, and a version 16 page
    // starts at the base objects.
    if (v >= 28) {
        List(w, p.menus);
        List(w, p.menuEntries);
        List(w, p.submenus);
    }
    if (v >= 27)
        w.Byte(p.ignoreKeyboard);
    if (v >= 26)
        List(w, p.scrollLists);
    if (v >= 25)
        Text(w, p.help, p.contextHelp);
    if (v >= 24)
        List(w, p.formattedTexts);
    if (v >= 23) {
        One(w, p.noFocusSeq);
        One(w, p.focusSeq);
    }
    if (v >= 22) {
        One(w, p.rClickSeq);
        One(w, p.cancelRClickSeq);
        One(w, p.rDoubleClickSeq);
    }
    if (v >= 21)
        w.String(p.component);
    if (v >= 20)
        One(w, p.cancelClickSeq);
    if (v >= 19)
        w.Short(p.colorMode);
    if (v >= 18)
        List(w, p.groups);
    if (v >= 17)
        One(w, p.doubleClickSeq);
    // The list writer replaces the names instead of adding to them; the null reference below
    // closes the list for both.
    if (p.baseObjectList)
        p.baseObjectList(w);
    else
        for (const char* name : p.baseObjects)
            WriteSimpString(w, name);
    w.Null();
    Text(w, p.screenFile, p.screenFileName);
    w.Short(p.xSize).Short(p.ySize);
    w.Byte(p.reserved[0]).Byte(p.reserved[1]).Byte(p.reserved[2]);
    One(w, p.postInitSeq);
    List(w, p.bubbles);
    One(w, p.superPage);
    List(w, p.edits);
    List(w, p.radios);
    w.Byte(p.keySet);
    One(w, p.clickSeq);
    One(w, p.keySeq);
    List(w, p.keySequences);
    List(w, p.callbackSequences);
    One(w, p.initSeq);
    One(w, p.reinitSeq);
    List(w, p.dialogs);
    w.String(p.className);
    if (p.project.token)
        w.Reference(p.project);
    else
        w.Null();
    w.String(p.name);
    One(w, p.cursor);
    List(w, p.objects);
    List(w, p.buttons);
    List(w, p.texts);
    List(w, p.values);
    return self;
}

std::vector<BYTE> WriteScriptedProject(const RecordWriter& initSeq, const RecordWriter& keySequences,
                                       std::vector<ArchiveWriter::Mark>* marks)
{
    ProjectSpec spec;
    spec.firstPage = "Scripted";
    spec.marks = marks;
    // Capturing by reference works because WriteProjectArchive runs this writer before it returns,
    // while both sequence writers still exist.
    spec.pages = [&](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec first;
        first.name = "Scripted";
        first.project = project;
        first.initSeq = initSeq;
        first.keySequences = keySequences;
        WriteDynaPage(w, first);
        DynaPageSpec second;
        second.name = "Plain";
        second.project = project;
        WriteDynaPage(w, second);
    };
    return WriteProjectArchive(spec);
}
