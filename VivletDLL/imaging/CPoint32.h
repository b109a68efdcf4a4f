// A placing point of the picture interfaces.
#pragma once

#include <cstdint>

struct CPoint32 {
    int32_t x = 0;
    int32_t y = 0;
};
