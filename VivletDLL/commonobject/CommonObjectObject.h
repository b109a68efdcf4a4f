// The leaf widget of a sprite: the tree positions, orders, clips and hides the sprite, and the
// widget learns of the sprite's death through the bus's kill callback.
#pragma once

#include "commonobject/CommonObject.h"
#include "imaging/CPoint32.h"

class Picture;

class CommonObjectObject : public CommonObject {
public:
    explicit CommonObjectObject(CommonObjectEventManager* manager);
    // The page's sprite of that name.
    CommonObjectObject(CommonObjectEventManager* manager, KwString name);
    // A new sprite on the page's screen that shows the picture.
    CommonObjectObject(CommonObjectEventManager* manager, int zOrder, Picture* picture);
    CommonObjectObject(CommonObjectEventManager* manager, ActiveObject* sprite);
    ~CommonObjectObject() override;

    bool IsObjectType(int type) override;
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObject::SetPos;
    int GetWidth() override;
    int GetHeight() override;
    void SetTransformMatrix(TransformMatrix* matrix) override;
    void SetClipRect(ActiveObject* clip) override;
    void SetDormant(bool dormant, ActiveObject* clip) override;
    void SetClipRect(CRect2* clip) override;
    int AddZOrder(int delta) override;
    void SetZOrder(int z) override;
    int GetZOrder() override;
    void Redraw() override;
    bool RequestKilledEvents(ActiveObject* sprite) override;
    using CommonObject::RequestKilledEvents;
    bool RequestPosChangedEvents() override;
    void ExportObject() override;
    void KillObject() override;

    virtual void SetPicture(const char* name);
    virtual bool HasName(const char* name);
    virtual const char* GetName();
    virtual void SetMirrorMode(bool mirror);
    virtual ActiveObject* GetActiveObject();
    virtual void SetName(const char* name);

protected:
    virtual void InitObject(ActiveObject* sprite);
    // The picture the sprite shows now: its fixed picture, else its sequence's.
    Picture* ShownPicture();
    // Moves the sprite so that the shown picture's origin lands at (x, y), once corrected for a
    // transform matrix.
    void PlaceSprite(ActiveObject* sprite, int x, int y);
    // Where the shown picture's origin stands, by its hot spot or its design hot spot: read from
    // the sprite and kept, or, once the sprite went, as last kept.
    POINT Place(bool designHotSpot);
    // Without a sprite: the kept place moves to (x, y).
    void KeepPlace(int x, int y, bool designHotSpot);

private:
    void ReleaseSprite();

    KwString m_name;
    ActiveObject* m_sprite = nullptr;
    // Where the widget stands, as its sprite stood when last asked or placed, so that a widget
    // whose sprite went keeps its place: the point before the matrix, the matrix and the two hot
    // spots of the picture.
    CPoint32 m_place{0, 0};
    TransformMatrix* m_matrix = nullptr;
    POINT m_hot{0, 0}, m_designHot{0, 0};
};
