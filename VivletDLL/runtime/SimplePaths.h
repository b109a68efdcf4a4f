// The paths that are not read from archives: standing at a point, following another object, and
// a timed straight line.
#pragma once

#include "runtime/Path.h"

class ActiveObject;

class ImmediatePath : public Path {
public:
    explicit ImmediatePath(CPoint32 point) : Path(0, 0), m_point(point) {}

    CPoint32 PositionAt(unsigned long) override { return m_point; }
    int CurrentDirection(unsigned long) override { return 0; }
    bool IsStill() const override { return true; }

    CPoint32 GetPoint() const { return m_point; }
    void SetPoint(CPoint32 point)
    {
        m_point = point;
        SpriteChanges::Note();
    }

protected:
    CPoint32 m_point;
};

// The point is an offset from the followed object's own path position; once that object is
// gone, the point alone.
class ObjectRelativePath : public ImmediatePath {
public:
    ObjectRelativePath(int x, int y, ActiveObject* object);
    ~ObjectRelativePath() override;

    // Sets object's path to follow `followed` at (x, y); false, with a log line, when followed
    // is object itself or already follows it through such paths.
    static bool Follow(ActiveObject* object, int x, int y, ActiveObject* followed);

    CPoint32 PositionAt(unsigned long time) override;
    bool IsStill() const override { return false; }
    ActiveObject* GetObject() const { return m_object; }

private:
    static void ObjectKilled(void* self, ActiveObject* dying, bool, void*);

    ActiveObject* m_object;
};

// From (x0, y0) to (x1, y1) at `speed` pixels per second along the longer axis, the other axis
// interpolated; the end point once reached. Time never runs backward for it.
class StraightPath : public Path {
public:
    StraightPath(unsigned long startTime, int speed, int x0, int y0, int x1, int y1);

    CPoint32 PositionAt(unsigned long time) override;
    int CurrentDirection(unsigned long) override { return m_direction; }

private:
    CPoint32 m_start;
    CPoint32 m_end;
    int m_direction;
    uint32_t m_latest = 0;
};
