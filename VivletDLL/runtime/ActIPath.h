// The running state of an interpolation path for one sprite. It is itself a path and hands every
// question to its IPath, which reads and writes these fields.
#pragma once

#include "runtime/Path.h"

#include "mfc/Position.h"

#include <cstdint>

class ActiveObject;
class IPath;
class Position;

class ActIPath : public Path {
public:
    // Clears every field, starts at the object's new position and lets the IPath fill them.
    ActIPath(ActiveObject* object, IPath* ipath, unsigned long startTime);

    CPoint32 PositionAt(unsigned long time) override;
    int CurrentDirection(unsigned long time) override;
    // Takes the new IPath over: start time, then its Init; 0.
    int ChangeIPath(IPath* ipath, unsigned long time) override;

    // The velocity of the current direction and speed: each axis's step times the speed,
    // divided by 4, truncated toward zero.
    void ComputeVelocity();

    IPath* GetIPath() const { return m_ipath; }
    ActiveObject* GetActiveObject() const { return m_object; }

    short speed = 0;
    int vx = 0, vy = 0;
    int x = 0, y = 0;
    short direction = 0;
    // The next entry of the IPath's destination list.
    POSITION destinationCursor = nullptr;
    int destX = 0, destY = 0;
    int heading = 0;
    short acceleration = 0;
    short turnChance = 0;
    short gravity = 0;
    short maximumSpeed = 32767;
    uint32_t timeX = 0, timeY = 0, timeTurn = 0, timeAcceleration = 0, timeStart = 0;
    // The current destination Position.
    Position* destination = nullptr;
    int lastStep = 0;

private:
    void Clear(unsigned long startTime);

    ActiveObject* m_object;
    IPath* m_ipath;
};
