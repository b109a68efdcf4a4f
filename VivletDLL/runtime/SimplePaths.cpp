/*
 * Computes positions for a path that follows another object and for a timed straight line. A
 * following path adds its offset to the position of the followed object, which may itself be
 * following, so one query can run down a chain of objects. Kill callbacks keep the link to the
 * followed object valid, and a depth limit ends chains that loop. The straight line remembers the
 * latest time it was asked for and derives each point from that.
 */
#include "runtime/SimplePaths.h"

#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"

#include "QXDebugMonitor.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Chains of followed objects longer than this are cycles.
constexpr int kMaxFollowDepth = 64;
// Counts the nested PositionAt calls of this thread. A path set without Follow can close a loop,
// and the count ends that recursion.
thread_local int g_followDepth = 0;

} // namespace

ObjectRelativePath::ObjectRelativePath(int x, int y, ActiveObject* object)
    : ImmediatePath(CPoint32{ x, y }), m_object(object)
{
    if (m_object)
        m_object->SetKillCallback(ObjectKilled, this);
}

ObjectRelativePath::~ObjectRelativePath()
{
    // Must mirror the registration in the constructor, or the object's death would call into a
    // deleted path.
    if (m_object)
        m_object->ClearKillCallback(ObjectKilled, this);
}

void ObjectRelativePath::ObjectKilled(void* self, ActiveObject* dying, bool, void*)
{
    auto* path = static_cast<ObjectRelativePath*>(self);
    if (path->m_object == dying)
        path->m_object = nullptr;
}

bool ObjectRelativePath::Follow(ActiveObject* object, int x, int y, ActiveObject* followed)
{
    if (!object || !followed)
        return false;
    // Starting at followed itself catches direct self-following in the first round.
    ActiveObject* step = followed;
    for (int depth = 0; step && depth <= kMaxFollowDepth; ++depth) {
        if (step == object) {
            QXDebugMonitor("VivletDLL_Error", "ObjectRelativePath - an object cannot follow itself");
            return false;
        }
        auto* path = dynamic_cast<ObjectRelativePath*>(step->GetPath());
        step = path ? path->GetObject() : nullptr;
    }
    object->SetPath(new ObjectRelativePath(x, y, followed));
    return true;
}

CPoint32 ObjectRelativePath::PositionAt(unsigned long time)
{
    if (!m_object || g_followDepth >= kMaxFollowDepth)
        return m_point;
    ++g_followDepth;
    // The destructor lowers the count after the return value is built, also when an exception
    // leaves the function.
    struct Leave {
        ~Leave() { --g_followDepth; }
    } leave;
    CPoint32 base = m_object->GetPathPosition(time);
    return CPoint32{ m_point.x + base.x, m_point.y + base.y };
}

StraightPath::StraightPath(unsigned long startTime, int speed, int x0, int y0, int x1, int y1)
    : Path(startTime, speed), m_start{ x0, y0 }, m_end{ x1, y1 },
      m_direction(DirectionOf(static_cast<long long>(x1) - x0, static_cast<long long>(y1) - y0))
{
}

CPoint32 StraightPath::PositionAt(unsigned long time)
{
    // Time 0 means now. An earlier time than the last one is raised to it, so the point never
    // moves back.
    uint32_t t = static_cast<uint32_t>(time ? time : animTimeGetTime());
    if (t < m_latest)
        t = m_latest;
    m_latest = t;
    // A query before the start moves the start there, which keeps the unsigned difference from
    // wrapping.
    if (t < m_startTime)
        m_startTime = t;
    // 64-bit throughout: long lines, long times and high speeds stay exact.
    long long distance = std::max(0LL, static_cast<long long>(t - m_startTime) * m_parameter / 1000);
    long long dx = static_cast<long long>(m_end.x) - m_start.x;
    long long dy = static_cast<long long>(m_end.y) - m_start.y;
    long long ax = std::llabs(dx), ay = std::llabs(dy);
    long long along = std::max(ax, ay);
    // Equal ends are reached at once.
    if (distance >= along)
        return m_end;
    // From (0, 0) to (100, 50) at speed 40, after 1000 ms distance is 40: x = 40, y = 50 * 40 /
    // 100 = 20. The divisor cannot be 0 here, as equal ends have already returned.
    if (ax >= ay)
        return CPoint32{ static_cast<int32_t>(m_start.x + (dx < 0 ? -distance : distance)),
            static_cast<int32_t>(m_start.y + dy * distance / ax) };
    return CPoint32{ static_cast<int32_t>(m_start.x + dx * distance / ay),
        static_cast<int32_t>(m_start.y + (dy < 0 ? -distance : distance)) };
}
