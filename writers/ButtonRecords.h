// Record writers of button descriptions and their picture-name sets, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Writes one object reference (or the null reference).
using RecordWriter = std::function<void(ArchiveWriter&)>;

// The writer's object, or the null reference when it is empty.
void WriteOrNull(ArchiveWriter& w, const RecordWriter& writer);
// A sequence without commands.
void WriteEmptySequence(ArchiveWriter& w);
// Seven picture names (null: no text source) in set order: disabled, inactive, active, r-active,
// rl-active, focus, mask.
void WriteNameSet(ArchiveWriter& w, const std::vector<const char*>& names);

struct DragRuleSpec {
    bool right = false;
    int32_t modifiers = 0;
    std::vector<int32_t> angles;
};

// A scripted button description. Texts are written as plain text sources (null: none);
// sequences and name sets by their writers (empty: the null reference).
struct ButtonSpec {
    short version = 29;
    const char* name = "Button";
    int32_t x = 0, y = 0;
    short z = 0;
    short keepCursor = 0;
    const char* disabled = nullptr;
    const char* inactive = nullptr;
    const char* active = nullptr;
    const char* rActive = nullptr;
    const char* rlActive = nullptr;
    const char* focus = nullptr;
    const char* mask = nullptr;
    const char* cursor = nullptr;
    const char* group = nullptr;
    const char* dragGroup = nullptr;
    const char* rDragGroup = nullptr;
    const char* clickKey = nullptr;
    const char* rClickKey = nullptr;
    const char* relative = nullptr;
    const char* layoutInfo = nullptr;
    const char* checkFunc = nullptr;
    const char* checkParm = nullptr;
    const char* doFunc = nullptr;
    const char* doParm = nullptr;
    short drag[4] = {};
    short rDrag[4] = {};
    short step[2] = {};
    short delays[4] = {}; // down initial, down, r-down initial, r-down
    int32_t keepVisible = INT32_MIN, rKeepVisible = INT32_MIN;
    std::vector<DragRuleSpec> rules;
    bool downIgnore = false, rDownIgnore = false;
    // Sequences by field name: "DownSeq", "ClickSeq", ... "CancelDragSeq".
    std::map<std::string, RecordWriter> sequences;
    RecordWriter pressed, grayed;
};

ArchiveWriter::Ref WriteDynaButton(ArchiveWriter& w, const ButtonSpec& button);
