// The interpolation path that puts the object at the page's mouse position plus an offset: the
// sprite cursor of a page, and the base of the paths that drag an object with the mouse.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/IPath.h"

class MouseIPath : public IPath {
    DECLARE_ARCHIVED(MouseIPath)
public:
    MouseIPath() = default;
    MouseIPath(short dx, short dy);

    void SetOffset(short dx, short dy);
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override;

    void Serialize(CArchive& ar) override;

    static short s_schema;

protected:
    // The mouse position of the object's page (y counted upward); false without a page.
    static bool GetMousePosition(ActIPath& path, CPoint32& mouse);
    // Ctrl counts as held while the high bit of its key state is set.
    static bool IsCtrlHeld();

    int16_t m_dx = 0;
    int16_t m_dy = 0;
};
