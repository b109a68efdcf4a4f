// An invisible, resizable hit area: an empty picture as the hit picture of a bridge button
// whose events go to this widget.
#pragma once

#include "commonobject/CommonObjectButton.h"

class EmptyPicture;
class OnButtonWithClick;

class CommonObjectMask : public CommonObjectButton {
public:
    explicit CommonObjectMask(CommonObjectEventManager* manager);
    CommonObjectMask(CommonObjectEventManager* manager, short zOrder, bool drag, bool click, bool mouse, bool dragDrop,
                     int x, int y, int width, int height, bool doubleClick);
    ~CommonObjectMask() override;

    bool IsObjectType(int type) override;
    bool HasFixedWidth() override { return false; }
    bool HasFixedHeight() override { return false; }
    // The hit area's size, kept with its place once the button went.
    int GetWidth() override;
    int GetHeight() override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    bool RequestClickEvents() override;
    bool RequestMouseMoveEvents() override { return RequestMouseEvents(); }
    bool RequestDragNDropEvents() override;
    bool RequestDoubleClickEvents();
    bool RequestMouseEvents();
    // Hit tests succeed until the left button is released.
    void SetKeepIn(bool keepIn);

protected:
    bool IsDragable() override { return m_drag; }
    virtual void EnableDrag(int minX, int minY, int maxX, int maxY);
    virtual EmptyPicture* GetEmptyPicture() { return m_hitPicture; }
    virtual TransformMatrix* GetTransformMatrix() { return m_matrix; }

private:
    OnButtonWithClick* Bridge();

    bool m_drag = false;
    TransformMatrix* m_matrix = nullptr;
    EmptyPicture* m_hitPicture = nullptr;
};
