// Coverage of a quarter circle of radius R, one byte per pixel: R rows of R bytes, 0 inside the
// circle, 255 outside, values between for pixels the circle's edge crosses.
#pragma once

#include <cstdint>

// Row i is the band from i to i + 1 away from the circle's centre line; column j the band from
// R - j - 1 to R - j away from its centre column (column 0 the far side). Tables are shared by
// the whole process, made once per radius and never changed afterwards.
class QuarterCircleTable {
public:
    // The table of that radius (1 or more), made on first use.
    static const QuarterCircleTable* Get(int radius);

    int Radius() const { return m_radius; }
    // Outside the table: a negative column or a row of R or more is outside the circle (255), a
    // column of R or more or a negative row inside (0).
    uint8_t At(int row, int column) const
    {
        if (column < 0 || row >= m_radius)
            return 255;
        if (column >= m_radius || row < 0)
            return 0;
        return m_bytes[row * m_radius + column];
    }

    explicit QuarterCircleTable(int radius);
    ~QuarterCircleTable();
    QuarterCircleTable(const QuarterCircleTable&) = delete;
    QuarterCircleTable& operator=(const QuarterCircleTable&) = delete;

private:
    int m_radius;
    uint8_t* m_bytes;
};
