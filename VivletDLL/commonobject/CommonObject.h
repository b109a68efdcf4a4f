// The abstract node of a page's widget tree: geometry, visibility, sibling links, layout
// information kept as additional data, the text dump of that data, and the mapping of bus events
// onto virtual handlers. A handler that does not consume an event passes it on to the parent as a
// child notification.
#pragma once

#include "commonobject/ICommonObject.h"

class CommonObject : public ICommonObjectCollection {
public:
    explicit CommonObject(CommonObjectEventManager* manager);
    // Leaves the parent first (it unlinks this object without deleting it), unless the object
    // left it already: a deleted one leaves it before its destructors run.
    ~CommonObject() override;

    void ExportObject() override;
    CommonObject* CastIfCommonObject() override;
    bool IsObjectType(int type) override;
    bool HandleEvent(COEvent* e) override;

    void SetPos(POINT pos) override;
    void SetPos(int x, int y) override;
    bool HasFixedWidth() override;
    bool HasFixedHeight() override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetCycle(int cycle) override;
    void Hide() override;
    // A widget without sprites has nothing to tell.
    void SetDormant(bool, ActiveObject*) override {}
    void Unhide() override;
    ICommonObject* GetSibling() override;
    ICommonObject* GetNextLivingSibling() override;
    ICommonObject* GetChild() override;
    ICommonObject* GetFirstLivingChild() override;
    bool RequestPosChangedEvents() override;
    bool RequestKilledEvents(OnButton* button) override;
    bool RequestKilledEvents(ActiveObject* sprite) override;
    bool RequestClickEvents() override;
    bool RequestMouseMoveEvents() override;
    bool RequestDragNDropEvents() override;
    bool RequestBroadcasts() override;
    bool UnrequestBroadcasts() override;
    void Arrange() override;
    void ArrangeSelf() override;
    void Recalc() override;
    void SetGenericLayoutInfo(const char* anchor, int left, int top, int right, int bottom) override;
    void SetGenericLayoutInfo(const char* anchor) override;
    void Redraw() override;
    void KillObject() override;
    char* DumpSequence(bool withData, char* buffer, int size) override;
    // "<key>=value|" per entry and one more "|"; a new heap string the caller frees (delete[]).
    char* DumpAdditionalData() override;
    void ReadDumpedAdditionalData(const char* text) override;
    COHook* AddHook(COHook* hook) override;
    void SetMaxWait(unsigned long ms) override;

    ICommonObject* AddChild(ICommonObject* child, ICommonObject* after) override;
    ICommonObject* AddObject(ICommonObject* child) override;
    ICommonObject* AddObjectAtPosition(ICommonObject* child, int x, int y) override;
    bool KillChild(ICommonObject* child) override;
    ICommonObject* ExportChild(ICommonObject* child) override;
    void GroupCollection(const char* matrixName) override;
    void GroupCollection(TransformMatrix* matrix) override;
    void SetLayout(COLayout* layout) override;
    bool OnChildArranged(long child) override;
    POINT GetGroupOffset() override;
    ICommonObject* FindChildByName(const char* name) override;

    Page* GetCurrentPage();
    void SetSibling(ICommonObject* sibling) { m_sibling = sibling; }
    // The sibling before this one in its parent's list, null for the first; kept by the parent.
    ICommonObject* GetPrevSibling() const { return m_prevSibling; }
    void SetPrevSibling(ICommonObject* sibling) { m_prevSibling = sibling; }

protected:
    bool OnPosChanged(int x, int y) override;
    bool OnChildPosChanged(long child, int x, int y) override;
    bool OnChildKilled(long child) override;
    bool OnChildAdded(long child) override;
    bool OnDoubleClicked(int x, int y) override;
    bool OnDoubleRClicked(int x, int y) override;
    bool OnChildDoubleClicked(long child, int x, int y) override;
    bool OnChildDoubleRClicked(long child, int x, int y) override;
    bool OnClicked(int x, int y) override;
    bool OnRClicked(int x, int y) override;
    bool OnChildClicked(long child, int x, int y) override;
    bool OnChildRClicked(long child, int x, int y) override;
    bool OnMouseMoveIn(int x, int y) override;
    bool OnMouseMoveOut(int x, int y) override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseRDown(int x, int y) override;
    bool OnMouseUp(int x, int y) override;
    bool OnMouseRUp(int x, int y) override;
    bool OnChildMouseMoveIn(long child, int x, int y) override;
    bool OnChildMouseMoveOut(long child, int x, int y) override;
    bool OnChildMouseDown(long child, int x, int y) override;
    bool OnChildMouseRDown(long child, int x, int y) override;
    bool OnChildMouseUp(long child, int x, int y) override;
    bool OnChildMouseRUp(long child, int x, int y) override;
    bool OnDrag(DnDData* data) override;
    bool OnDrop(DnDData* data) override;
    bool OnChildDrag(DnDData* data) override;
    bool OnChildDrop(DnDData* data) override;
    bool OnBeginDrag(Page* page) override;
    bool OnChildBeginDrag(long id) override;

private:
    ICommonObject* m_sibling = nullptr;
    ICommonObject* m_prevSibling = nullptr;
};
