/*
 * Estimates how far each pixel of a quarter circle lies outside the curve, and keeps one finished
 * table per radius for later callers.
 */
#include "imaging/QuarterCircleTable.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

QuarterCircleTable::QuarterCircleTable(int radius)
    : m_radius(radius)
    , m_bytes(new uint8_t[static_cast<size_t>(radius) * radius])
{
    const double r = radius;
    for (int i = 0; i < radius; ++i) {
        uint8_t* row = m_bytes + static_cast<size_t>(i) * radius;
        // Columns before radius - a lie wholly outside, those after last wholly inside; only the
        // band between needs the estimate below.
        const int a = static_cast<int>(std::ceil(std::sqrt(r * r - double(i) * i)));
        const int b = static_cast<int>(std::ceil(std::sqrt(r * r - double(i + 1) * (i + 1))));
        const int last = b != 0 ? radius - b : radius - 1;
        for (int j = 0; j < radius; ++j) {
            if (j < radius - a) {
                row[j] = 255;
            } else if (j <= last) {
                // The outer corner's distance beyond the circle against the inner corner's depth.
                const double c = radius - j;
                double d = std::sqrt(double(i + 1) * (i + 1) + c * c) - r;
                // With radius 1 the outer corner is 0.414 beyond and the inner one 1 deep, so
                // 0.414 / 1.414 * 255 is stored as 74.
                d = d / (d + (r - std::sqrt(double(i) * i + (c - 1) * (c - 1))));
                d = std::isnan(d) ? 0 : std::fmin(std::fmax(d, 0), 1);
                row[j] = static_cast<uint8_t>(d * 255);
            } else {
                row[j] = 0;
            }
        }
    }
}

QuarterCircleTable::~QuarterCircleTable()
{
    delete[] m_bytes;
}

const QuarterCircleTable* QuarterCircleTable::Get(int radius)
{
    static std::mutex lock;
    // Never destroyed: the filter worker may still calculate while the process ends.
    static auto& tables = *new std::map<int, std::unique_ptr<QuarterCircleTable>>;
    // Held while a table is made, so two callers cannot both build the same radius.
    std::lock_guard<std::mutex> hold(lock);
    auto& table = tables[radius];
    if (!table)
        table = std::make_unique<QuarterCircleTable>(radius);
    return table.get();
}
