// A page button, as far as the sprites that show it ask it. The buttons themselves come with the
// page's button management; until then a button has no child page and registers nowhere.
#pragma once

#include "imaging/CPoint32.h"

class OnButton {
public:
    virtual ~OnButton();

    // The button opens a child page with a window of its own.
    virtual bool IsWinChildPage();
    // Where that child page's window stands, relative to its mother window (y counted upward).
    virtual CPoint32 GetWinChildPagePosition();
    virtual void SetWinChildPagePosition(CPoint32 point);
    // The button's sprite is visible in the frame being prepared.
    virtual void RegisterVisible();
};
