// What a page keeps of its mouse cursor: the sprite that follows the mouse and the picture names
// it shows by what the mouse does, the page's system cursor, and its cursor descriptions.
#pragma once

#include "mfc/CString.h"
#include "win32/WinTypes.h"

class ActiveObject;
class DynaCursor;
class MouseIPath;

struct PageCursorState {
    enum Name { Default, Button, RButton, RLButton, Focus, Waiting, kNames };

    // The page's system cursor starts as the standard arrow.
    PageCursorState();

    // Null while the system cursor is used.
    ActiveObject* sprite = nullptr;
    // Owned; made with the first sprite and kept for the page's life.
    MouseIPath* path = nullptr;
    short dx = 0, dy = 0;
    CString names[kNames];
    CString shown;
    HCURSOR windowsCursor = nullptr;
    // Set by SetCursor.
    DynaCursor* pageCursor = nullptr;
    // Set by the buttons under the mouse in this tick.
    DynaCursor* buttonCursor = nullptr;
};
