/*
 * Writes a movement path as one object: the common IPath part first, then the part of its own
 * class. Coordinates, speeds and directions are held as ValueRecord functions that write their
 * object only when the path reaches them, so building a spec writes nothing. Optional objects
 * become null references, while optional numbers become a flag and a number.
 */
#include "PathRecords.h"

#include "ProjectRecords.h"

#include <cstring>

// The constant is captured by value, so the function can outlive this call; running it again
// writes another Value object.
ValueRecord ConstantValue(int32_t constant)
{
    return [constant](ArchiveWriter& w) { WriteValue(w, constant); };
}

PositionSpec At(int32_t x, int32_t y, int32_t xMode, int32_t yMode)
{
    return PositionSpec{ ConstantValue(x), ConstantValue(y), xMode, yMode };
}

namespace {
void WriteOptionalValue(ArchiveWriter& w, const ValueRecord& value)
{
    if (value)
        value(w);
    else
        w.Null();
}

void WriteOptionalPair(ArchiveWriter& w, const std::optional<std::pair<short, short>>& pair)
{
    if (pair)
        WritePair(w, pair->first, pair->second);
    else
        w.Null();
}

// The flag keeps an unset value apart from a zero: unset gives 0, 0, a set 0 gives 1, 0 and a set
// 5 gives 1, 5.
void WriteFlagged(ArchiveWriter& w, const std::optional<short>& value)
{
    w.Short(value ? 1 : 0).Short(value.value_or(0));
}
} // namespace

void WritePosition(ArchiveWriter& w, const PositionSpec& position)
{
    w.Object("Position");
    w.Schema("Position", 2, 1);
    WriteOptionalValue(w, position.x);
    WriteOptionalValue(w, position.y);
    w.Int(position.xMode).Int(position.yMode);
}

void WritePair(ArchiveWriter& w, short first, short second)
{
    w.Object("Pair");
    w.Schema("Pair", 2, 1);
    w.Short(first).Short(second);
}

ArchiveWriter::Ref WriteIPath(ArchiveWriter& w, const IPathSpec& p)
{
    ArchiveWriter::Ref ref = w.Object(p.className);
    w.Schema("IPath", p.version, 3);
    w.Pooled(p.name);
    // The null reference ends the destinations, and the start is a separate field after it. A path
    // with neither has two nulls in a row here, and both are needed.
    for (const PositionSpec& destination : p.destinations)
        WritePosition(w, destination);
    w.Null();
    if (p.start)
        WritePosition(w, *p.start);
    else
        w.Null();
    WriteOptionalValue(w, p.speed);
    WriteOptionalPair(w, p.speedRange);
    WriteOptionalValue(w, p.acceleration);
    w.Short(p.accelerationRate);
    WriteOptionalPair(w, p.turnLimits);
    WriteOptionalValue(w, p.direction);
    WriteFlagged(w, p.turnChance);
    WriteFlagged(w, p.gravity);
    WriteFlagged(w, p.maximumSpeed);
    w.Short(p.keepMoving ? 1 : 0);
    // The word of the object's own class comes after all the IPath fields, as its own fields do.
    // The offset goes out just for a MouseIPath of kindVersion 2 or above; dx and dy of other
    // classes are ignored.
    w.Schema(p.className, p.kindVersion, 1);
    if (std::strcmp(p.className, "MouseIPath") == 0 && p.kindVersion >= 2)
        w.Short(p.dx).Short(p.dy);
    return ref;
}
