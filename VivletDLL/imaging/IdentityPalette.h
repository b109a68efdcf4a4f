// The logical palette a palette screen realises: its colours where the display lets them go,
// the system's static colours kept where it does not.
#pragma once

#include "win32/Gdi.h"

// From the first n (at most 256) colours.
HPALETTE CreateIdentityPalette(const RGBQUAD* colours, int n);
