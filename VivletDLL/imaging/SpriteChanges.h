// A process-wide count of the changes made to what sprites show: a picture's change counter, a
// sprite's path, sequence, matrix, clip, z-order or mirroring, a standing point. A screen compares
// it between ticks: while it stands, a sprite that shows nothing and whose path, sequence and
// picture do not depend on the time shows nothing in the next tick either, and is not visited.
// Changes that follow from the time alone (a moving path, an animated sequence) are not counted.
#pragma once

#include <cstdint>

class SpriteChanges {
public:
    // Any thread may note a change.
    static void Note();
    static uint64_t Count();
};
