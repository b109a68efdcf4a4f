// A collection whose children are drawn only inside an area: the area is a transparent tiled
// object that the clip owns beside its children, and every child is clipped to its sprite.
#pragma once

#include "commonobject/CommonObjectCollection.h"

class CommonObjectTiledObject;

class CommonObjectClip : public CommonObjectCollection {
public:
    CommonObjectClip(CommonObjectEventManager* manager, int x, int y, int width, int height, bool clipChildren);
    ~CommonObjectClip() override;

    bool IsObjectType(int type) override;
    // The clip area's.
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObjectCollection::SetPos;
    int GetWidth() override;
    int GetHeight() override;
    bool HasFixedWidth() override { return false; }
    bool HasFixedHeight() override { return false; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetTransformMatrix(TransformMatrix* matrix) override;
    // A clip is never clipped itself.
    void SetClipRect(ActiveObject*) override {}
    void SetClipRect(CRect2*) override {}
    ICommonObject* AddChild(ICommonObject* child, ICommonObject* after) override;

    // Resize only the area.
    void SetClipWidth(int width);
    void SetClipHeight(int height);
    void RedrawClip();
    CommonObjectTiledObject* GetClipObject() const { return m_clip; }

protected:
    bool OnChildAdded(long child) override;

private:
    void Clip(ICommonObject* child);

    CommonObjectTiledObject* m_clip;
    long m_clipID;
    bool m_clipChildren;
};
