// Where an active object stands at a time. Directions are 0-31 in steps of 1/32 of a turn: 0
// along +x, 8 along +y (up), 16 along -x, 24 along -y.
#pragma once

#include "imaging/CPoint32.h"
#include "imaging/SpriteChanges.h"
#include "mfc/CObject.h"

#include <cstdint>

class IPath;

// Per-direction steps of each axis on a square of half-side 4.
extern const int DirectionStepX[32];
extern const int DirectionStepY[32];

// The direction of a vector; (0, 0) gives 0.
int DirectionOf(long long dx, long long dy);

class Path : public CObject {
public:
    Path(unsigned long startTime, int parameter) : m_startTime(static_cast<uint32_t>(startTime)), m_parameter(parameter) {}

    // A time of 0 means the current time of the animation clock.
    virtual CPoint32 PositionAt(unsigned long time) = 0;
    virtual int CurrentDirection(unsigned long time) = 0;
    // 0 when this path took the interpolation path over itself; otherwise the caller replaces
    // the path by a running interpolation path.
    virtual int ChangeIPath(IPath* ipath, unsigned long time);
    // Whether the position and the direction are the same at every time (until changed through
    // a call, which counts as a sprite change).
    virtual bool IsStill() const { return false; }

    unsigned long GetStartTime() const { return m_startTime; }
    void SetStartTime(unsigned long time)
    {
        m_startTime = static_cast<uint32_t>(time);
        SpriteChanges::Note();
    }
    int GetParameter() const { return m_parameter; }

protected:
    uint32_t m_startTime;
    // The speed of a straight path; 0 for paths that stand or follow.
    int m_parameter;
};
