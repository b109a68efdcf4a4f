// Record writers of page descriptions, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"

#include <functional>
#include <vector>

// Writes objects of one list (without the closing null reference), or one object reference.
using RecordWriter = std::function<void(ArchiveWriter&)>;

// One page description. Lists are written by their writers and closed here; a single object
// whose writer is empty is the null reference. The fields a version lacks are left out.
struct DynaPageSpec {
    short version = 28;
    const char* name = "StartPage";
    const char* className = "";
    const char* component = "";
    // The project object of the archive, or the null reference.
    ArchiveWriter::Ref project{};
    // The base-object names as plain text sources; baseObjectList, when given, writes them instead.
    std::vector<const char*> baseObjects;
    RecordWriter baseObjectList;
    // Plain text sources when given (the writers below win over them).
    const char* screenFileName = nullptr;
    const char* contextHelp = nullptr;
    RecordWriter screenFile, help;
    // Set to the description's object as soon as it starts, so writers inside it can refer to it.
    ArchiveWriter::Ref* self = nullptr;
    // The super page: a reference to a description written before, or one written here.
    RecordWriter superPage;
    RecordWriter cursor;
    short xSize = 640, ySize = 480;
    BYTE reserved[3] = {1, 2, 3};
    BYTE keySet = 255;
    short colorMode = 0;
    BYTE ignoreKeyboard = 0;
    // Lists.
    RecordWriter menus, menuEntries, submenus, scrollLists, formattedTexts, groups, bubbles, edits, radios,
        keySequences, callbackSequences, dialogs, objects, buttons, texts, values;
    // Sequences.
    RecordWriter noFocusSeq, focusSeq, rClickSeq, cancelRClickSeq, rDoubleClickSeq, cancelClickSeq, doubleClickSeq,
        postInitSeq, clickSeq, keySeq, initSeq, reinitSeq;
};

ArchiveWriter::Ref WriteDynaPage(ArchiveWriter& w, const DynaPageSpec& page);

// A project archive whose first page, "Scripted", runs the script its writers give; a plain page,
// "Plain", follows it. marks, when set, receives where every reference starts.
std::vector<BYTE> WriteScriptedProject(const RecordWriter& initSeq, const RecordWriter& keySequences = {},
                                       std::vector<ArchiveWriter::Mark>* marks = nullptr);
