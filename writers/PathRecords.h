// Record writers of the movement paths and their positions, on top of ArchiveWriter.
#pragma once

#include "ArchiveWriter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Writes one Value object.
using ValueRecord = std::function<void(ArchiveWriter&)>;
ValueRecord ConstantValue(int32_t constant);

struct PositionSpec {
    ValueRecord x, y; // empty: a null reference
    int32_t xMode = 0, yMode = 0;
};
// A point of constant coordinates in the given modes.
PositionSpec At(int32_t x, int32_t y, int32_t xMode = 0, int32_t yMode = 0);

void WritePosition(ArchiveWriter& w, const PositionSpec& position);
void WritePair(ArchiveWriter& w, short first, short second);

struct IPathSpec {
    // LinearIPath, RandIPath, GravIPath, ImmedIPath, JoystickIPath, KeyboardIPath, SplineIPath
    // or MouseIPath.
    const char* className = "LinearIPath";
    const char* name = "Path";
    std::vector<PositionSpec> destinations;
    std::optional<PositionSpec> start;
    ValueRecord speed, acceleration, direction; // empty: none
    std::optional<std::pair<short, short>> speedRange, turnLimits;
    short accelerationRate = 0;
    std::optional<short> turnChance, gravity, maximumSpeed;
    bool keepMoving = false;
    short version = 4;      // of the IPath record
    short kindVersion = 2;  // of the class's own record; a MouseIPath from 2 on has an offset
    short dx = 0, dy = 0;
};

ArchiveWriter::Ref WriteIPath(ArchiveWriter& w, const IPathSpec& path);
