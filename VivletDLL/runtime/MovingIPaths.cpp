/*
 * Computes motion step by step: each PositionAt call changes the ActIPath it is given and returns
 * the new x and y, so every call builds on the one before. Straight motion advances first and then
 * aims the next step, while random motion steers first, so its step already follows the new
 * direction. Falling advances with the old velocity before gravity changes it.
 */
#include "runtime/MovingIPaths.h"

#include "runtime/ActIPath.h"
#include "runtime/EngineRandom.h"
#include "runtime/Position.h"

#include "core/SchemaVersionRegistry.h"

#include <algorithm>
#include <climits>

IMPLEMENT_ARCHIVED(LinearIPath, IPath, 1)
IMPLEMENT_ARCHIVED(RandIPath, IPath, 1)
IMPLEMENT_ARCHIVED(GravIPath, IPath, 1)

short LinearIPath::s_schema = -1;
short RandIPath::s_schema = -1;
short GravIPath::s_schema = -1;

namespace {
const SchemaVersionRegistry g_linearSchema(&LinearIPath::s_schema);
const SchemaVersionRegistry g_randSchema(&RandIPath::s_schema);
const SchemaVersionRegistry g_gravSchema(&GravIPath::s_schema);

long long Abs(long long v)
{
    return v < 0 ? -v : v;
}

int Wrap32(int direction)
{
    // The remainder keeps the sign of its operand, so -1 gives -1 + 32 = 31; the outer remainder
    // brings 5 + 32 back to 5.
    return (direction % 32 + 32) % 32;
}
} // namespace

void LinearIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

void LinearIPath::Init(ActIPath* path, ActiveObject* object)
{
    IPath::Init(path, object);
    // PositionAt advances before it steers, so the first velocity has to be set here.
    if (path)
        SteerToDestination(*path, static_cast<uint32_t>(path->GetStartTime()));
}

CPoint32 LinearIPath::PositionAt(ActIPath& path, unsigned long time)
{
    uint32_t t = TimeOf(time);
    Advance(path, t);
    AccelerateIfDue(path, t);
    SteerToDestination(path, t);
    return CPoint32{ path.x, path.y };
}

void LinearIPath::SteerToDestination(ActIPath& path, uint32_t t)
{
    if (!path.heading || path.destX == Position::kNone || path.destY == Position::kNone)
        return;
    long long dx = static_cast<long long>(path.destX) - path.x;
    long long dy = static_cast<long long>(path.destY) - path.y;
    // At the destination the old velocity stays; returning here also keeps the divisors below from
    // being zero.
    if (dx == 0 && dy == 0)
        return;
    long long vx, vy;
    // The longer axis gets the full speed and the other its share: dx 30, dy -40 and speed 100
    // give vy -100 and vx 75, which is direction 27.
    if (Abs(dy) >= Abs(dx)) {
        vy = dy > 0 ? path.speed : -path.speed;
        vx = dx * vy / dy;
    } else {
        vx = dx > 0 ? path.speed : -path.speed;
        vy = dy * vx / dx;
    }
    path.vx = static_cast<int>(vx);
    path.vy = static_cast<int>(vy);
    int direction = DirectionOf(vx, vy);
    if (direction != path.direction) {
        path.direction = static_cast<short>(direction);
        path.timeX = path.timeY = t;
    }
}

void RandIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

CPoint32 RandIPath::PositionAt(ActIPath& path, unsigned long time)
{
    uint32_t t = TimeOf(time);
    if (m_turnLimits)
        RandomSteering(path, t);
    Advance(path, t);
    AccelerateIfDue(path, t);
    return CPoint32{ path.x, path.y };
}

void RandIPath::RandomSteering(ActIPath& path, uint32_t t)
{
    int before = path.direction;
    int direction = before;
    int32_t since = static_cast<int32_t>(t - path.timeTurn);
    // From 100 on, k is at least 1 and can serve as a divisor. After 450 ms k is 4, and with a
    // turnChance of 1 a remainder of 2 or 3 turns; a larger turnChance makes turns rarer.
    if (since >= 100) {
        // The longer since the last turn, the likelier the next.
        int k = since / 100;
        if (EngineRand() % k > path.turnChance) {
            path.timeTurn = t;
            direction += (EngineRand() & 2) ? 1 : -1;
        }
    }
    if (path.heading) {
        // An axis without a target is no reason to turn.
        long long dx = path.destX == Position::kNone ? 0 : static_cast<long long>(path.destX) - path.x;
        long long dy = path.destY == Position::kNone ? 0 : static_cast<long long>(path.destY) - path.y;
        int want = DirectionOf(dx, dy);
        // Nearer than the last step, the path aims straight at the destination and the turn limits
        // no longer count.
        if (std::max(Abs(dx), Abs(dy)) < path.lastStep) {
            direction = want;
        } else {
            int lower = m_turnLimits->GetFirst(), upper = m_turnLimits->GetSecond();
            int delta = Wrap32(want - direction);
            // Up to 16, the destination lies toward rising directions. With limits -4 and 4 and
            // want 10, direction 2 has delta 8 and becomes 6, while direction 20 has delta 22 and
            // becomes 14.
            if (delta <= 16) {
                if (delta > -lower)
                    direction = want + lower;
            } else if (delta < 32 - upper) {
                direction = want + upper;
            }
        }
    }
    path.direction = static_cast<short>(Wrap32(direction));
    if (path.direction != before)
        path.ComputeVelocity();
}

void GravIPath::Serialize(CArchive& ar)
{
    SerializeKind(ar, s_schema);
}

CPoint32 GravIPath::PositionAt(ActIPath& path, unsigned long time)
{
    uint32_t t = TimeOf(time);
    Advance(path, t);
    Gravity(path, t);
    return CPoint32{ path.x, path.y };
}

void GravIPath::Gravity(ActIPath& path, uint32_t t)
{
    long long maximum = path.maximumSpeed;
    if (-static_cast<long long>(path.vy) >= maximum)
        return;
    long long dv = static_cast<long long>(path.gravity) * static_cast<int32_t>(t - path.timeAcceleration) / 1000;
    // Never faster downward than the maximum speed.
    dv = std::min(dv, path.vy + maximum);
    // With too little time for a whole unit timeAcceleration stays, so the time adds up for a
    // later call. A gravity of 0 also ends here, before the division.
    if (dv == 0)
        return;
    // Only the time that dv accounts for is used up: gravity 300 over 15 ms gives dv 4 and moves
    // the clock by 13 ms, leaving 2 ms for the next call.
    path.timeAcceleration += static_cast<uint32_t>(dv * 1000 / path.gravity);
    path.vy = static_cast<int>(std::clamp<long long>(path.vy - dv, INT_MIN, INT_MAX));
    path.speed = static_cast<short>(std::clamp<long long>(std::max<long long>(path.speed, -static_cast<long long>(path.vy)), SHRT_MIN, SHRT_MAX));
    path.direction = static_cast<short>(DirectionOf(path.vx, path.vy));
}
