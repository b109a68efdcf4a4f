/*
 * Turns vectors into the 32 directions, using integers only, and holds the matching step tables.
 */
#include "runtime/Path.h"

#include <cstdlib>

const int DirectionStepX[32] = { 4, 4, 4, 4, 4, 3, 2, 1, 0, -1, -2, -3, -4, -4, -4, -4, -4, -4, -4, -4, -4, -3, -2,
    -1, 0, 1, 2, 3, 4, 4, 4, 4 };
const int DirectionStepY[32] = { 0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1, 0, -1, -2, -3, -4, -4, -4, -4, -4,
    -4, -4, -4, -4, -3, -2, -1 };

int DirectionOf(long long dx, long long dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    unsigned long long ax = dx < 0 ? 0ULL - dx : dx, ay = dy < 0 ? 0ULL - dy : dy;
    // c is the direction within the first quarter, 0 to 8; the lines below mirror it. (3, 4) gives
    // 8 - (6 + 1) / 2 = 5, and (-3, -4) gives 21.
    int c = static_cast<int>(ay < ax ? (8 * ay / ax + 1) / 2 : 8 - (8 * ax / ay + 1) / 2);
    int direction = dx >= 0 ? c : 16 - c;
    if (dy < 0)
        direction = -direction;
    return (direction % 32 + 32) % 32;
}

int Path::ChangeIPath(IPath*, unsigned long)
{
    return 1;
}
