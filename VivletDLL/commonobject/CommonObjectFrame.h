// A movable, resizable window frame around any object: a border, a background, a clip that holds
// the object, a drag handle over the whole frame and a resize handle at its bottom-right corner.
// The frame's parts lie at z-orders 1 to 3, so the object's own widgets stand above them.
#pragma once

#include "commonobject/CommonObjectCollection.h"

class CommonObjectClip;
class CommonObjectMask;
class CommonObjectTiledObject;

class CommonObjectFrame : public CommonObjectCollection {
public:
    static constexpr int kBorder = 5;
    // Smaller frames would give the inner parts a negative size.
    static constexpr int kMinSize = 2 * kBorder + 1;

    CommonObjectFrame(CommonObjectEventManager* manager, ICommonObject* content, int x, int y, int width, int height);

    bool IsObjectType(int type) override { return type == 9; }
    POINT GetPos() override { return POINT{m_x, m_y}; }
    void SetPos(int x, int y) override;
    using CommonObjectCollection::SetPos;
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    // The geometry is the frame's own, set by SetFrame.
    void Recalc() override {}

    // Puts the parts back for the rectangle (at least kMinSize on each side).
    void SetFrame(int x, int y, int width, int height);
    CommonObjectClip* GetClip() const { return m_clip; }

protected:
    bool OnChildPosChanged(long child, int x, int y) override;

private:
    CommonObjectTiledObject* m_background;
    CommonObjectMask* m_inner;
    CommonObjectTiledObject* m_border;
    CommonObjectMask* m_dragHandle;
    CommonObjectMask* m_resizeHandle;
    CommonObjectClip* m_clip;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
