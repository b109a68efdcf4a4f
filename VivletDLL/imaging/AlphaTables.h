// The palette screen's two translucency tables, read by the 8-bit blends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Translucency codes are mask bytes of 8-bit pictures. The alpha-index table has one row of 256
// bytes per code v (row v - 1): laying code v over palette index c shows the index in that row at
// column c. The alpha-alpha table is triangular: laying code a over code b gives the code at
// h * (h + 1) / 2 + l, h the larger and l the smaller of the two. Every lookup is checked against
// the table's size, because the codes come from data files.
class AlphaTables {
public:
    // Takes tables for `count` codes; refuses (and keeps the old tables) when a size disagrees.
    bool Assign(int count, std::vector<uint8_t> alphaIndex, std::vector<uint8_t> alphaAlpha);

    int GetCount() const { return count_; }

    // The palette index seen through `code` over `background`; false when the code has no row.
    bool Through(unsigned code, uint8_t background, uint8_t& result) const
    {
        size_t row = static_cast<size_t>(code) - 1;
        if (code == 0 || row >= static_cast<size_t>(count_))
            return false;
        result = alphaIndex_[row * 256 + background];
        return true;
    }

    // The code that results from laying code `a` over code `b`; false when outside the table.
    bool Combine(unsigned a, unsigned b, uint8_t& result) const
    {
        size_t h = a > b ? a : b;
        size_t l = a > b ? b : a;
        size_t at = h * (h + 1) / 2 + l;
        if (at >= alphaAlpha_.size())
            return false;
        result = alphaAlpha_[at];
        return true;
    }

private:
    int count_ = 0;
    std::vector<uint8_t> alphaIndex_;
    std::vector<uint8_t> alphaAlpha_;
};
