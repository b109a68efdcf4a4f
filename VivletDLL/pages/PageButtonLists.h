// What a page keeps of its buttons: the z-ordered collection, the name map, the visible and
// entered buttons, the shortcut keys, the held and last pressed buttons with their press
// positions and times, and the stack of DisableAllButtons records.
#pragma once

#include "mfc/CString.h"
#include "win32/WinTypes.h"

#include <map>
#include <unordered_map>
#include <vector>

class ActiveMenu;
class DynaButton;
class DynaEditField;
class TextEdit;
class OnButton;
class Page;

struct PageButtonLists {
    // The state of one button before a DisableAllButtons, or (on the top page) the focus.
    struct DisabledRecord {
        int kind; // 0: a button, 1: the focus
        OnButton* button;
        int state; // the saved state; for the focus the had-focus flag
        Page* activePage;
        // The focus record: the window's keyboard editor and its description.
        TextEdit* editor = nullptr;
        DynaEditField* description = nullptr;
    };

    std::multimap<short, OnButton*> byZOrder;
    // Where each button stands in byZOrder: a button leaves it without a walk over all the others.
    std::unordered_multimap<OnButton*, std::multimap<short, OnButton*>::iterator> zOrderPlaces;
    std::map<CString, OnButton*> byName;
    std::vector<OnButton*> visible;
    std::vector<OnButton*> entered;
    std::map<CString, DynaButton*> clickKeys;
    std::map<CString, DynaButton*> rClickKeys;
    OnButton* lPressed = nullptr;
    OnButton* rPressed = nullptr;
    OnButton* lastLPressed = nullptr;
    OnButton* lastRPressed = nullptr;
    OnButton* mouseOver = nullptr;
    POINT lPressPos{0, 0};
    POINT rPressPos{0, 0};
    DWORD lPressTime = 0;
    DWORD rPressTime = 0;
    bool lDragBegun = false;
    bool rDragBegun = false;
    std::vector<std::vector<DisabledRecord>> disabledStack;
    // The open menus by name; owned.
    std::map<CString, ActiveMenu*> menus;
    // Set once the page ends: it takes no new buttons.
    bool closed = false;
};
