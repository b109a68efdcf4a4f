/*
 * Replaces both tables and the count together or not at all; a count of 3 needs exactly 768 and 6
 * bytes.
 */
#include "imaging/AlphaTables.h"

bool AlphaTables::Assign(int count, std::vector<uint8_t> alphaIndex, std::vector<uint8_t> alphaAlpha)
{
    if (count < 0 || count > 0xFFFF)
        return false;
    size_t n = static_cast<size_t>(count);
    if (alphaIndex.size() != n * 256 || alphaAlpha.size() != n * (n + 1) / 2)
        return false;
    count_ = count;
    alphaIndex_ = std::move(alphaIndex);
    alphaAlpha_ = std::move(alphaAlpha);
    return true;
}
