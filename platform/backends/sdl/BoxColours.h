// The colours of the display's message boxes on an X display whose own visual does not hold 8 bits
// of red, green and blue at bits 16, 8 and 0. SDL's box writes each colour of its scheme into its
// window as that 24-bit number whatever the display's visual, so on such a display (16 or 30 bits
// a pixel) it shows other colours than its own, some nearly alike. The scheme given here holds,
// for each of SDL's colours, the pixel of the visual that shows it as nearly as a 24-bit number
// can: exact where the pixel has 24 bits or fewer, and on a 30-bit visual with no more red than
// its lowest four bits hold.
#pragma once

#include <SDL2/SDL_messagebox.h>

namespace vivlet {

// False where SDL's own colours show as they are (a visual of 8 bits a colour at 16, 8 and 0), or
// the masks are not of a colour visual; else true, the scheme filled.
bool BoxColoursFor(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
    SDL_MessageBoxColorScheme& scheme);

} // namespace vivlet
