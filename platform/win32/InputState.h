// Internal: the key state the input translation keeps and the key helpers it uses.
#pragma once

#include "win32/Input.h"

#include <cstdint>

namespace vivlet {

// Records a key press or release (also the left/right forms and the toggle of lock keys).
void SetKeyDown(int virtualKey, bool down);
bool IsKeyDown(int virtualKey);
// The MK_ flags of the keys and buttons held now.
WPARAM MouseKeyFlags();

// The virtual key of an SDL key code; 0 when there is none.
int VirtualKeyFromSdl(int32_t sdlKey);
// Set-1 scan code of a virtual key, with bit 8 set for extended keys; 0 when unknown.
UINT ScanCodeOfVirtualKey(int virtualKey);

} // namespace vivlet
