/*
 * Turns two stored Values and their modes into a point for an active object. GetPoint gathers the
 * page, the object's own position and its father's, and Coordinate then combines them for one axis
 * at a time, so x and y may use different modes. Pair merely carries two numbers from the archive.
 */
#include "runtime/Position.h"

#include "core/SchemaVersionRegistry.h"
#include "core/ArchiveOwnership.h"
#include "runtime/ActiveObject.h"
#include "runtime/Sequence.h"
#include "runtime/Value.h"

IMPLEMENT_ARCHIVED(Pair, CObject, 1)
IMPLEMENT_ARCHIVED(Position, CObject, 1)

short Pair::s_schema = -1;
short Position::s_schema = -1;

namespace {
const SchemaVersionRegistry g_pairSchema(&Pair::s_schema);
const SchemaVersionRegistry g_positionSchema(&Position::s_schema);

int Evaluate(Value* value, Page* page)
{
    // A missing value counts as 0, so a relative mode without one yields the base position
    // unchanged.
    return value ? value->GetValue(page) : 0;
}
} // namespace

Pair::Pair(short first, short second) : m_first(first), m_second(second)
{
}

void Pair::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    ar >> m_first >> m_second;
}

Position::Position(Value* x, Value* y, AbsRel xMode, AbsRel yMode) : m_x(x), m_xMode(xMode), m_y(y), m_yMode(yMode)
{
}

Position::~Position()
{
    delete m_x;
    // Both axes may share one Value, which must then be deleted once.
    if (m_y != m_x)
        delete m_y;
}

int Position::Coordinate(int mode, Value* value, Page* page, int own, const int* father)
{
    switch (mode) {
    case Absolute:
        return Evaluate(value, page);
    case RelativeToObject:
        // The sum is made in 64 bits because two ints could overflow. An own position of 100 and a
        // value of -30 give 70.
        return static_cast<int>(static_cast<int64_t>(own) + Evaluate(value, page));
    case RelativeToFather:
        // A father at 200 and a value of 30 give 230; without a father the count starts at 0 and
        // gives 30.
        return static_cast<int>((father ? static_cast<int64_t>(*father) : 0) + Evaluate(value, page));
    case None:
        return kNone;
    // The mode is a plain int taken from the archive, so numbers outside the enum can arrive here.
    default:
        return 0;
    }
}

int Position::GetX(Page* page, int own, const int* father) const
{
    return Coordinate(m_xMode, m_x, page, own, father);
}

int Position::GetY(Page* page, int own, const int* father) const
{
    return Coordinate(m_yMode, m_y, page, own, father);
}

ActiveObject* Position::GetFatherObject(ActiveObject* object)
{
    Sequence* sequence = object ? object->GetSequence() : nullptr;
    Sequence* father = sequence ? sequence->GetFatherSequence() : nullptr;
    return father ? father->GetActiveObject() : nullptr;
}

CPoint32 Position::GetPoint(ActiveObject* object) const
{
    Page* page = object ? object->GetPage() : nullptr;
    CPoint32 own = object ? object->GetCurrentPosition() : CPoint32{};
    ActiveObject* fatherObject = GetFatherObject(object);
    CPoint32 father = fatherObject ? fatherObject->GetCurrentPosition() : CPoint32{};
    // A null pointer, not a zero point, tells Coordinate that there is no father object.
    return CPoint32{ GetX(page, own.x, fatherObject ? &father.x : nullptr),
        GetY(page, own.y, fatherObject ? &father.y : nullptr) };
}

void Position::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 1, 1, 2);
    // Each value is owned as soon as it is read, so a record cut short leaves nothing behind.
    m_x = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
    m_y = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
    // Both modes follow both values in the record, and are stored without a range check;
    // Coordinate's default case deals with odd ones.
    ar >> m_xMode >> m_yMode;
}
