// Record writers of the page-element descriptions (objects, texts, values, groups, edit fields
// and formatted texts), on top of ArchiveWriter. Text-source fields are plain text sources, or
// the null reference when null; sequence fields are written by their writer, or null.
#pragma once

#include "ArchiveWriter.h"
#include "ButtonRecords.h"

#include <climits>
#include <cstdint>
#include <functional>

struct DynaObjectSpec {
    short version = 15;
    const char* name = "Object";
    int32_t x = 0, y = 0;
    const char* seqName = nullptr;
    const char* toDieSeqName = nullptr;
    const char* groupName = nullptr;
    const char* relativeName = nullptr;
    int16_t zOrder = 0, dragable = 0, tiled = 0, tiledXSize = 0, tiledYSize = 0;
    int32_t delay = 0;
    RecordWriter killSeq, beginDragSeq, doDragSeq, endDragSeq;
    // The string only version 10 carries.
    const char* dropped = "dropped";
};
void WriteDynaObject(ArchiveWriter& w, const DynaObjectSpec& spec);

struct DynaTextSpec {
    short version = 14;
    const char* name = "Text";
    const char* groupName = nullptr;
    const char* format = nullptr;
    const char* relativeName = nullptr;
    RecordWriter font, textField;
    int32_t x = 0, y = 0;
    int16_t alignment = 0, zOrder = 0, maxwidth = 0, maxlines = 0, linespacing = 0;
    uint8_t colour[4] = {};
    int32_t rotate = 0;
};
void WriteDynaText(ArchiveWriter& w, const DynaTextSpec& spec);

// value writes the value object (for instance WriteValue of ProjectRecords.h).
void WriteDynaValue(ArchiveWriter& w, const char* name, const RecordWriter& value, short version = 3);

struct DynaGroupSpec {
    short version = 3;
    const char* name = "Group";
    // Plain text sources when given; the writers, when given, write other text sources instead.
    const char* matrixName1 = nullptr;
    const char* matrixName2 = nullptr;
    RecordWriter matrixSource1, matrixSource2;
    RecordWriter changedSeq1, changedSeq2;
    int16_t x = 0, y = 0;
};
void WriteDynaGroup(ArchiveWriter& w, const DynaGroupSpec& spec);

struct DynaEditSpec {
    short version = 13;
    const char* name = "Edit";
    int16_t maxwidth = 0;
    int32_t maxChars = 0;
    const char* textName = nullptr;
    const char* caretName = nullptr;
    RecordWriter enterSeq, changedSeq, nofocusSeq, inSeq, outSeq;
    int32_t autoHScroll = 0, startWithInsert = 0;
    uint8_t formatted = 0, flow1 = 0, flow2 = 0;
    int32_t minRange = INT_MIN, maxRange = INT_MAX;
    const char* nextEntryField = nullptr;
    const char* prevEntryField = nullptr;
    const char* editmark = nullptr;
};
void WriteDynaEdit(ArchiveWriter& w, const DynaEditSpec& spec);

struct DynaFormattedTextSpec {
    short version = 3;
    const char* name = "Formatted";
    const char* groupName = nullptr;
    const char* relativeName = nullptr;
    const char* fontName = nullptr;
    int32_t x = 0, y = 0, size = 12;
    uint32_t colour = 0;
    int16_t zOrder = 0, maxwidth = 0, vAlignment = 0, hAlignment = 0;
    uint8_t bold = 0, italic = 0, underline = 0, strikeout = 0, rtf = 0, noWrap = 0;
};
void WriteDynaFormattedText(ArchiveWriter& w, const DynaFormattedTextSpec& spec);
