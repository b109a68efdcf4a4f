// Internal: the key state the input translation keeps and the key helpers it uses.
#pragma once

#include "win32/Input.h"

#include <cstdint>

namespace vivlet {

// Two key states, as on Windows: the asynchronous one follows the display's input as it
// arrives; the thread's one (GetKeyState) follows the input messages as they are retrieved.
// Records a press or release as it arrives (also the left/right forms and lock-key toggles).
void SetKeyDown(int virtualKey, bool down);
bool IsKeyDownAsync(int virtualKey);
// Focus, activation and capture held by windows that are gone (their thread ended) go.
void ForgetDeadInputWindows();
// The MK_ flags of the keys and buttons held as input arrives.
WPARAM MouseKeyFlags();
// Brings the retrieving thread's key state up to an input message it takes from its queue.
void ApplyToKeyState(const MSG& msg);
bool IsKeyDown(int virtualKey);
// Every key and button up in both states and no lock key toggled, as a process starts.
void ReleaseAllKeys();

// The virtual key of an SDL key code; 0 when there is none.
int VirtualKeyFromSdl(int32_t sdlKey);
// Set-1 scan code of a virtual key, with bit 8 set for extended keys; 0 when unknown.
UINT ScanCodeOfVirtualKey(int virtualKey);

} // namespace vivlet
