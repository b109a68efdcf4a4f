/*
 * Moves a sprite's running state along a shared path. Init fills the ActIPath and takes the first
 * destination; after that Advance turns elapsed time into whole pixels, tests them against the
 * destination and takes further destinations as they are reached. Each axis and the acceleration
 * have a time base of their own in the ActIPath, which moves on only by the time already turned
 * into whole units, so fractions carry over between calls. The path itself is not changed by a
 * step, and so many sprites can use it.
 */
#include "runtime/IPath.h"

#include "runtime/ActIPath.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Position.h"
#include "runtime/Project.h"
#include "runtime/RunContext.h"
#include "runtime/Sequence.h"
#include "runtime/Value.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/Page.h"

#include <algorithm>
#include <climits>

IMPLEMENT_DYNAMIC(IPath, CObject)

short IPath::s_schema = -1;

namespace {
const SchemaVersionRegistry g_ipathSchema(&IPath::s_schema);

// Products of coordinates and steps can pass 64 bits when a target lies far away.
using Wide = __int128;

short ToShort(long long v)
{
    return static_cast<short>(std::clamp<long long>(v, SHRT_MIN, SHRT_MAX));
}

int ToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

long long Abs(long long v)
{
    return v < 0 ? -v : v;
}

Wide Abs(Wide v)
{
    return v < 0 ? -v : v;
}

// The axis moves by the step; its time base keeps the part of a pixel not yet moved.
void MoveAxis(uint32_t& timeBase, int& coordinate, long long step, int speed, int table, uint32_t t)
{
    // With no whole pixel due the time base stays, so short intervals add up until one is.
    if (step == 0)
        return;
    // The base moves on by the time the whole pixels took. With speed 50 and table 8 a pixel takes
    // 4000 / 400 = 10 time units: after 37 units the step is 3, the base gains 30 and 7 units stay
    // for the next call. A step with speed or table at 0 comes from landing on a destination, has
    // no duration and restarts the base at t.
    if (speed != 0 && table != 0)
        timeBase += static_cast<uint32_t>(step * 4000 / speed / table);
    else
        timeBase = t;
    coordinate = ToInt(coordinate + step);
}
} // namespace

IPath::~IPath()
{
    // The list holds plain pointers, so the path deletes the positions itself; GetNext has moved
    // pos on before each delete.
    for (POSITION pos = m_destinations.GetHeadPosition(); pos;)
        delete static_cast<Position*>(m_destinations.GetNext(pos));
    delete m_start;
    delete m_speed;
    delete m_speedRange;
    delete m_acceleration;
    delete m_turnLimits;
    delete m_direction;
}

void IPath::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // The fields follow in stream order and cannot be swapped. The name comes from the project's
    // pool and is not deleted with the path, unlike the objects read as owned.
    SchemaVersionRegistry::Read(ar, s_schema, 3, 3, 4);
    m_name = Project::LoadPooled(ar);
    ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(Position), m_destinations);
    m_start = static_cast<Position*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Position)));
    m_speed = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
    m_speedRange = static_cast<Pair*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Pair)));
    m_acceleration = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
    ar >> m_accelerationRate;
    m_turnLimits = static_cast<Pair*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Pair)));
    m_direction = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
    ar >> m_hasTurnChance >> m_turnChance >> m_hasGravity >> m_gravity >> m_hasMaximumSpeed >> m_maximumSpeed
        >> m_keepMoving;
}

int IPath::CurrentDirection(ActIPath& path, unsigned long)
{
    return path.direction;
}

// What the path does not name stays as the ActIPath already has it. Speed and direction must be
// set before ComputeVelocity, and the cursor and start times before NextDestination.
void IPath::Init(ActIPath* path, ActiveObject* object)
{
    if (!path)
        return;
    Page* page = object ? object->GetPage() : nullptr;
    if (m_speed)
        path->speed = ToShort(m_speed->GetValue(page));
    if (m_start)
        PlaceAt(*path, m_start->GetPoint(object));
    // The double remainder keeps the direction in 0 to 31 for negative values too: -3 becomes 29.
    if (m_direction)
        path->direction = static_cast<short>((m_direction->GetValue(page) % 32 + 32) % 32);
    if (m_acceleration)
        path->acceleration = ToShort(m_acceleration->GetValue(page));
    if (m_hasTurnChance)
        path->turnChance = m_turnChance;
    if (m_hasGravity)
        path->gravity = m_gravity;
    if (m_hasMaximumSpeed)
        path->maximumSpeed = m_maximumSpeed;

    path->destination = nullptr;
    path->destX = path->destY = Position::kNone;
    path->ComputeVelocity();
    path->heading = 0;
    path->destinationCursor = m_destinations.GetHeadPosition();
    uint32_t start = static_cast<uint32_t>(path->GetStartTime());
    path->timeX = path->timeY = path->timeTurn = path->timeAcceleration = path->timeStart = start;
    NextDestination(*path);
}

// GetNext leaves the cursor on the entry after the one taken, so a null cursor means that the last
// destination has been handed out. Only then does heading end, and without m_keepMoving the speed
// and velocity drop to 0. An empty list returns false and leaves the motion as it is.
bool IPath::NextDestination(ActIPath& path)
{
    if (m_destinations.IsEmpty())
        return false;
    if (path.destinationCursor) {
        path.heading = 1;
        path.destination = static_cast<Position*>(m_destinations.GetNext(path.destinationCursor));
        CPoint32 point = path.destination->GetPoint(path.GetActiveObject());
        path.destX = point.x;
        path.destY = point.y;
        return true;
    }
    path.heading = 0;
    if (!m_keepMoving) {
        path.speed = 0;
        path.vx = path.vy = 0;
    }
    return false;
}

bool IPath::Arrival(ActIPath& path, long long& stepX, long long& stepY)
{
    bool hasX = path.destX != Position::kNone, hasY = path.destY != Position::kNone;
    if (!hasX && !hasY)
        return true;
    // Widened before subtracting, as two int coordinates can lie further apart than an int holds.
    long long rx = static_cast<long long>(path.destX) - path.x;
    long long ry = static_cast<long long>(path.destY) - path.y;
    // Within one pixel of the target on that axis, or crossing it in this step.
    bool reachesX = Wide(rx) * (rx - stepX) <= 1;
    // With ry 5, a step of 7 gives 5 * -2 = -10 and reaches the target; a step of 3 gives 5 * 2 =
    // 10 and does not.
    bool reachesY = Wide(ry) * (ry - stepY) <= 1;
    // With both coordinates given, the axis with the larger step decides, which also keeps the
    // divisor from being 0, and the other axis is worked out for the moment of crossing. For steps
    // 10 and 4, rx 5, y 100 and destY 103 this gives 4 * 5 / 10 + 100 - 103 = -1, within the 3
    // pixels allowed. Equal steps, two zeros included, need no division.
    bool arrived;
    if (!hasY)
        arrived = reachesX;
    else if (!hasX)
        arrived = reachesY;
    else if (Abs(stepY) < Abs(stepX))
        arrived = reachesX && Abs(Wide(stepY) * rx / stepX + path.y - path.destY) <= 3;
    else if (Abs(stepX) < Abs(stepY))
        arrived = reachesY && Abs(Wide(stepX) * ry / stepY + path.x - path.destX) <= 3;
    else
        arrived = reachesY && Abs(rx) <= 3 && Abs(ry) <= 3;
    // A path that keeps moving passes the destination with its full step; otherwise the step ends
    // exactly on it, and an axis without a coordinate keeps its own step.
    if (arrived && !m_keepMoving) {
        if (hasX)
            stepX = rx;
        if (hasY)
            stepY = ry;
    }
    return arrived;
}

void IPath::Advance(ActIPath& path, uint32_t t)
{
    // Speed and table steps are taken before the loop, because NextDestination may set the speed
    // to 0 while this step still has to be carried out.
    int s = path.speed;
    int d = (path.direction % 32 + 32) % 32;
    int tableX = DirectionStepX[d], tableY = DirectionStepY[d];
    // The unsigned difference read as signed stays right when the 32-bit clock wraps between base
    // and t.
    long long stepX = static_cast<long long>(static_cast<int32_t>(t - path.timeX)) * tableX * s / 4000;
    long long stepY = static_cast<long long>(static_cast<int32_t>(t - path.timeY)) * tableY * s / 4000;

    // One step may reach several destinations. The loop ends at the first one not reached, or when
    // the list runs out, which releases the pending condition; each turn moves the cursor on, so
    // it cannot run for ever.
    while (path.heading) {
        if (!Arrival(path, stepX, stepY))
            break;
        if (!NextDestination(path)) {
            CheckDestConditionList(path);
            break;
        }
    }

    MoveAxis(path.timeX, path.x, stepX, s, tableX, t);
    MoveAxis(path.timeY, path.y, stepY, s, tableY, t);
    // An axis that stands still collects no time, or it would jump as soon as it got a velocity
    // again.
    if (path.vx == 0)
        path.timeX = t;
    if (path.vy == 0)
        path.timeY = t;
    path.lastStep = ToInt(std::max(Abs(stepX), Abs(stepY)));

    // The page wakes up in time for the next whole pixel.
    Page* page = PageOf(path);
    if (s == 0 || !page)
        return;
    long long wait = LLONG_MAX;
    const struct {
        uint32_t base;
        int table;
    } axes[] = { { path.timeX, tableX }, { path.timeY, tableY } };
    // The time left to the next pixel is the time per pixel less what has already passed: at 10
    // units a pixel and a base 7 units behind t, 3 remain. An axis with a table step of 0 sets no
    // limit, and an overdue pixel gives a wait of 0.
    for (const auto& axis : axes)
        if (axis.table != 0)
            wait = std::min(wait, static_cast<int32_t>(axis.base - t) + 4000LL / Abs(static_cast<long long>(s) * axis.table));
    if (wait != LLONG_MAX)
        page->SetMaxWait(static_cast<unsigned long>(std::max(0LL, wait)));
}

void IPath::Accelerate(ActIPath& path, uint32_t t)
{
    if (path.speed >= path.maximumSpeed && path.acceleration >= 0)
        return;
    if (path.acceleration == 0) {
        path.timeAcceleration = t;
        return;
    }
    // Only whole units of speed are applied, and the base moves on by the time they took.
    // Acceleration 30 over 50 time units gives 1500 / 1000 = 1, the base gains 1000 / 30 = 33 and
    // 17 units are kept.
    long long dv = static_cast<long long>(path.acceleration) * static_cast<int32_t>(t - path.timeAcceleration) / 1000;
    if (dv == 0)
        return;
    long long speed = path.speed + dv;
    path.timeAcceleration += static_cast<uint32_t>(dv * 1000 / path.acceleration);
    if (m_speedRange) {
        speed = std::min<long long>(speed, m_speedRange->GetSecond());
        speed = std::max<long long>(speed, m_speedRange->GetFirst());
    }
    path.speed = ToShort(speed);
    path.ComputeVelocity();
}

// Needs m_acceleration, which AccelerateIfDue checks first. With a rate of 4 the first draw comes
// 250 time units after timeStart.
void IPath::RedrawAcceleration(ActIPath& path, uint32_t t)
{
    // The start is not moved on: after the first period the value is drawn at every step.
    if (static_cast<long long>(static_cast<int32_t>(t - path.timeStart)) * m_accelerationRate / 1000 != 0)
        path.acceleration = ToShort(m_acceleration->GetValue(PageOf(path)));
}

// The elapsed time is counted with the present acceleration before a new one is drawn, so the new
// value works from the next call on.
void IPath::AccelerateIfDue(ActIPath& path, uint32_t t)
{
    if (path.acceleration != 0)
        Accelerate(path, t);
    if (m_accelerationRate != 0 && m_acceleration)
        RedrawAcceleration(path, t);
}

void IPath::CheckDestConditionList(ActIPath& path)
{
    ActiveObject* object = path.GetActiveObject();
    Sequence* sequence = object ? object->GetSequence() : nullptr;
    if (RunContext* loops = sequence ? sequence->GetRunContext() : nullptr)
        loops->ReleasePending();
}

void IPath::SerializeKind(CArchive& ar, short& schema)
{
    IPath::Serialize(ar);
    if (!ar.IsStoring())
        SchemaVersionRegistry::Read(ar, schema, 1, 1, 2);
}

// The cursor is read but not moved on. As Init has already taken the first destination, it stands
// on the second, or is null for a list of one, which leaves the position alone.
CPoint32 IPath::PlaceAtCursor(ActIPath& path)
{
    if (path.destinationCursor)
        PlaceAt(path, static_cast<Position*>(m_destinations.GetAt(path.destinationCursor))->GetPoint(path.GetActiveObject()));
    CheckDestConditionList(path);
    return CPoint32{ path.x, path.y };
}

void IPath::PlaceAt(ActIPath& path, CPoint32 point)
{
    if (point.x != Position::kNone)
        path.x = point.x;
    if (point.y != Position::kNone)
        path.y = point.y;
}

uint32_t IPath::TimeOf(unsigned long time)
{
    return static_cast<uint32_t>(time ? time : animTimeGetTime());
}

Page* IPath::PageOf(ActIPath& path)
{
    return path.GetActiveObject() ? path.GetActiveObject()->GetPage() : nullptr;
}
