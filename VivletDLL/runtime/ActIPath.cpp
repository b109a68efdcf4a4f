/*
 * Keeps the running state of one interpolation path and passes position and direction questions to
 * the IPath together with itself, so the IPath works on these fields. Without an IPath the stored
 * x, y and direction are the answer.
 */
#include "runtime/ActIPath.h"

#include "runtime/ActiveObject.h"
#include "runtime/IPath.h"

ActIPath::ActIPath(ActiveObject* object, IPath* ipath, unsigned long startTime)
    : Path(startTime, 0), m_object(object), m_ipath(ipath)
{
    Clear(startTime);
    // Destinations are steered to from where the object stands, not from the origin.
    if (m_object) {
        x = m_object->GetNewPosition().x;
        y = m_object->GetNewPosition().y;
    }
    if (m_ipath)
        m_ipath->Init(this, m_object);
}

void ActIPath::Clear(unsigned long startTime)
{
    speed = 0;
    vx = vy = x = y = 0;
    direction = 0;
    destinationCursor = nullptr;
    destX = destY = 0;
    heading = 0;
    acceleration = turnChance = gravity = 0;
    maximumSpeed = 32767;
    timeX = timeY = timeTurn = timeAcceleration = timeStart = static_cast<uint32_t>(startTime);
    destination = nullptr;
    lastStep = 0;
}

CPoint32 ActIPath::PositionAt(unsigned long time)
{
    return m_ipath ? m_ipath->PositionAt(*this, time) : CPoint32{ x, y };
}

int ActIPath::CurrentDirection(unsigned long time)
{
    return m_ipath ? m_ipath->CurrentDirection(*this, time) : direction;
}

int ActIPath::ChangeIPath(IPath* ipath, unsigned long time)
{
    // The other fields keep their values, so the new Init finds the running position and speed.
    m_ipath = ipath;
    SetStartTime(time);
    if (m_ipath)
        m_ipath->Init(this, m_object);
    return 0;
}

void ActIPath::ComputeVelocity()
{
    // The remainder of a negative number is negative: -1 gives -1, then 31, within the 32 steps.
    int d = ((direction % 32) + 32) % 32;
    vx = DirectionStepX[d] * speed / 4;
    vy = DirectionStepY[d] * speed / 4;
}
