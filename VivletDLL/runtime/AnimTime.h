// The one clock of the animation runtime. A host may stop time for the whole engine (to render
// frames at chosen instants) by fixing it; 0 means the clock runs live.
#pragma once

// The fixed time when one is set, else the multimedia timer's milliseconds.
unsigned long animTimeGetTime();
// Fixes the time; 0 returns to live time at once (live time does not continue from the fixed one).
void animSetTime(unsigned long time);
