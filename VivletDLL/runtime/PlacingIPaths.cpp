/*
 * Works out where an object stands on paths that do not use the time they are given. ImmedIPath
 * recomputes its start position and checks the destination conditions itself, while the other
 * three leave the whole step to PlaceAtCursor. Loading goes through SerializeKind with the schema
 * of the class at hand.
 */
#include "runtime/PlacingIPaths.h"

#include "runtime/ActIPath.h"
#include "runtime/Position.h"

#include "core/SchemaVersionRegistry.h"

IMPLEMENT_ARCHIVED(ImmedIPath, IPath, 1)
IMPLEMENT_ARCHIVED(JoystickIPath, IPath, 1)
IMPLEMENT_ARCHIVED(KeyboardIPath, IPath, 1)
IMPLEMENT_ARCHIVED(SplineIPath, IPath, 1)

short ImmedIPath::s_schema = -1;
short JoystickIPath::s_schema = -1;
short KeyboardIPath::s_schema = -1;
short SplineIPath::s_schema = -1;

namespace {
const SchemaVersionRegistry g_immedSchema(&ImmedIPath::s_schema);
const SchemaVersionRegistry g_joystickSchema(&JoystickIPath::s_schema);
const SchemaVersionRegistry g_keyboardSchema(&KeyboardIPath::s_schema);
const SchemaVersionRegistry g_splineSchema(&SplineIPath::s_schema);
} // namespace

void ImmedIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

CPoint32 ImmedIPath::PositionAt(ActIPath& path, unsigned long)
{
    // The point is computed anew on each call, so a start relative to the father moves along with
    // it. With heading set, no start or no father object, x and y stay as they were.
    if (!path.heading && m_start && Position::GetFatherObject(path.GetActiveObject()))
        PlaceAt(path, m_start->GetPoint(path.GetActiveObject()));
    // The conditions are checked even when nothing was placed above.
    CheckDestConditionList(path);
    return CPoint32{ path.x, path.y };
}

void JoystickIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

CPoint32 JoystickIPath::PositionAt(ActIPath& path, unsigned long)
{
    return PlaceAtCursor(path);
}

void KeyboardIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

CPoint32 KeyboardIPath::PositionAt(ActIPath& path, unsigned long)
{
    return PlaceAtCursor(path);
}

void SplineIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

CPoint32 SplineIPath::PositionAt(ActIPath& path, unsigned long)
{
    return PlaceAtCursor(path);
}
