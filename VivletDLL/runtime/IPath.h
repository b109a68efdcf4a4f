// The interpolation path: a shared, read-only description of a movement (speed, direction out of
// 32, acceleration, gravity, random turns, a list of destinations) whose every question is asked
// with one sprite's running state, an ActIPath. The kinds of path differ in how a step moves the
// state on; the steps they share live here.
#pragma once

#include "core/DObject.h"
#include "imaging/CPoint32.h"
#include "mfc/CArchive.h"
#include "mfc/CList.h"
#include "mfc/CObject.h"

#include <cstdint>

class ActIPath;
class ActiveObject;
class Page;
class Pair;
class Position;
class Value;

class IPath : public CObject, public DObject {
    DECLARE_DYNAMIC(IPath)
public:
    IPath() = default;
    ~IPath() override;

    // Fills the running state for the object: speed, start point, direction, the first
    // destination.
    virtual void Init(ActIPath* path, ActiveObject* object);
    // Moves the running state on to the time (0: now) and returns its position.
    virtual CPoint32 PositionAt(ActIPath& path, unsigned long time) = 0;
    virtual int CurrentDirection(ActIPath& path, unsigned long time);
    // The path names a start position the object jumps to.
    virtual bool HasStartPosition() const { return m_start != nullptr; }

    const char* GetName() const { return m_name; }
    static void Kill(IPath* path) { delete path; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

protected:
    // Takes the next entry of the destination list; false when there is none.
    bool NextDestination(ActIPath& path);
    // The common motion step of speed and direction up to t, destinations included.
    void Advance(ActIPath& path, uint32_t t);
    // Whether the step reaches the destination; may shorten it to land there.
    bool Arrival(ActIPath& path, long long& stepX, long long& stepY);
    void Accelerate(ActIPath& path, uint32_t t);
    void RedrawAcceleration(ActIPath& path, uint32_t t);
    // Clears the innermost pending path condition of the object's node sequence: the path
    // reports its arrival.
    void CheckDestConditionList(ActIPath& path);

    // Acceleration and its redraw, as the moving paths apply them after a step.
    void AccelerateIfDue(ActIPath& path, uint32_t t);
    // The record of a kind of path: the IPath record, then the kind's own schema word (1-2).
    void SerializeKind(CArchive& ar, short& schema);
    // The step of the paths that place the object at the destination the cursor holds, where it
    // holds one.
    CPoint32 PlaceAtCursor(ActIPath& path);
    // Sets the position to the point, keeping a coordinate where the point has none.
    static void PlaceAt(ActIPath& path, CPoint32 point);
    static uint32_t TimeOf(unsigned long time);
    static Page* PageOf(ActIPath& path);

    const char* m_name = nullptr;
    CObList m_destinations;
    Position* m_start = nullptr;
    Value* m_speed = nullptr;
    Pair* m_speedRange = nullptr;
    Value* m_acceleration = nullptr;
    int16_t m_accelerationRate = 0;
    Pair* m_turnLimits = nullptr;
    Value* m_direction = nullptr;
    int16_t m_hasTurnChance = 0;
    int16_t m_turnChance = 0;
    int16_t m_hasGravity = 0;
    int16_t m_gravity = 0;
    int16_t m_hasMaximumSpeed = 0;
    int16_t m_maximumSpeed = 0;
    int16_t m_keepMoving = 0;
};
