// The inner node of the widget tree: an ordered list of owned children, an optional layout
// manager that positions them and an optional transform matrix that moves the whole group. Its
// size is the bounding box of its visible children unless a layout gives it one.
#pragma once

#include "commonobject/CommonObject.h"

class CommonObjectCollection : public CommonObject {
public:
    explicit CommonObjectCollection(CommonObjectEventManager* manager);
    // Deletes the layout and every child.
    ~CommonObjectCollection() override;

    void ExportObject() override;
    bool IsObjectType(int type) override;
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObject::SetPos;
    int GetWidth() override;
    int GetHeight() override;
    // Handed to the layout; the collection's own size follows at the next arrangement.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetCycle(int cycle) override;
    void Hide() override;
    void Unhide() override;
    ICommonObject* GetChild() override;
    ICommonObject* GetFirstLivingChild() override;
    void SetTransformMatrix(TransformMatrix* matrix) override;
    void SetClipRect(ActiveObject* clip) override;
    void SetClipRect(CRect2* clip) override;
    void SetDormant(bool dormant, ActiveObject* clip) override;
    int AddZOrder(int delta) override;
    void SetZOrder(int z) override;
    int GetZOrder() override;
    void Arrange() override;
    void ArrangeSelf() override;
    void Recalc() override;
    void KillObject() override;
    char* DumpSequence(bool withData, char* buffer, int size) override;

    ICommonObject* AddChild(ICommonObject* child, ICommonObject* after) override;
    ICommonObject* AddObject(ICommonObject* child) override;
    ICommonObject* AddObjectAtPosition(ICommonObject* child, int x, int y) override;
    bool KillChild(ICommonObject* child) override;
    ICommonObject* ExportChild(ICommonObject* child) override;
    void GroupCollection(const char* matrixName) override;
    void GroupCollection(TransformMatrix* matrix) override;
    // Owns the layout; the previous one is deleted.
    void SetLayout(COLayout* layout) override;
    bool OnChildArranged(long child) override;
    POINT GetGroupOffset() override;
    ICommonObject* FindChildByName(const char* name) override;

    void SetViewWidth(int width);
    void SetViewHeight(int height);
    // Takes `matrix` (null: none) for itself and everything in it, while each keeps its place.
    void KeepPlaceUnder(TransformMatrix* matrix);
    // The same for any object: a plain collection passes it on to its children, any other object
    // is moved back to where it was once it has the matrix.
    static void KeepPlaceUnder(ICommonObject* object, TransformMatrix* matrix);

protected:
    bool OnChildKilled(long child) override;
    COLayout* GetLayout() const { return m_layout; }
    // One child's turn in Arrange: its Arrange.
    virtual void ArrangeChild(ICommonObject* child) { child->Arrange(); }
    bool InArrange() const { return m_inArrange; }
    // The bounding box of the children as they stand, without recalculating them.
    void MeasureAsTheyStand() { Measure(false); }
    // The collection's box, known otherwise: its corner where its children's would show.
    void SetBox(int left, int bottom, int width, int height);
    // No child has a size: the box is empty and keeps its corner where it stood. An empty box
    // has no corner of its own, and one put at 0 would move whatever is placed by the corner (a
    // scrolled content, a list's line) by as much at every measure.
    void SetEmptyBox();
    void SetInArrange(bool on) { m_inArrange = on; }

private:
    void Measure(bool children);

    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    COLayout* m_layout = nullptr;
    bool m_inArrange = false;
    TransformMatrix* m_matrix = nullptr;
    ICommonObject* m_firstChild = nullptr;
};
