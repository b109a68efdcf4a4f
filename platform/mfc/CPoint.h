// A point with the arithmetic of the POINT it extends.
#pragma once

#include "win32/WinTypes.h"

// Adds no fields to POINT, so converting between the two loses nothing. The operators take a POINT
// by value and therefore accept either type.
class CPoint : public POINT {
public:
    CPoint()
        : POINT{0, 0}
    {
    }
    CPoint(int initX, int initY)
        : POINT{initX, initY}
    {
    }
    CPoint(POINT initPt)
        : POINT(initPt)
    {
    }

    void Offset(int xOffset, int yOffset)
    {
        x += xOffset;
        y += yOffset;
    }
    void Offset(POINT point) { Offset(point.x, point.y); }
    BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
    BOOL operator!=(POINT point) const { return !(*this == point); }
    void operator+=(POINT point) { Offset(point); }
    // Subtracts by offsetting with the negated coordinates: (5, 5) less (2, 3) moves by (-2, -3)
    // to (3, 2).
    void operator-=(POINT point) { Offset(-point.x, -point.y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    CPoint operator-(POINT point) const { return CPoint(x - point.x, y - point.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};
