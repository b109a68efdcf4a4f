// The size rule the scalers share: a given side sets the factor, a 0 side follows the factor.
#pragma once

#include <cmath>

namespace ScaleAxis {

// A target of 0 becomes floor(source x factor + 0.5), at least 1; a given target sets the
// factor to target / source. False when the size would not fit an int.
inline bool Settle(int source, int& target, double& factor)
{
    if (target != 0) {
        if (source > 0)
            factor = double(target) / source;
        return true;
    }
    double size = std::floor(source * factor + 0.5);
    if (!(size < 2147483647.0))
        return false;
    target = size < 1 ? 1 : static_cast<int>(size);
    return true;
}

inline bool UsableFactor(double factor)
{
    return std::isfinite(factor) && factor > 0;
}

} // namespace ScaleAxis
