// The widget interfaces: ICommonObject is a node of a page's widget tree, ICommonObjectCollection
// adds the operations of an inner node. CommonObject implements both.
#pragma once

#include "commonobject/CommonObjectBase.h"
#include "win32/WinTypes.h"

// Only pointers to these types appear below, so declarations are enough; code that uses the
// objects includes their headers itself.
class ActiveObject;
class COLayout;
class CRect2;
class OnButton;
class Page;
class TransformMatrix;
struct IDataObject;

// Every operation is pure virtual, so a concrete widget has to get all of them from its base
// classes or define them. Separately built code relies on the order of the virtual functions:
// adding or moving one means rebuilding every user of this header.
class ICommonObject : public CommonObjectBase {
public:
    // What drag-and-drop events point to.
    struct DnDData {
        // The struct has no destructor and releases nothing; the data object and the effect
        // variable remain the business of whoever filled it in.
        IDataObject* dataObject;
        DWORD keyState;
        // OLE gives screen coordinates with y growing downwards, so they need converting before
        // use as page coordinates.
        POINT point; // as OLE reported it
        DWORD* effect; // the handler writes the drop effect here; 0 = no drop
        long receiver;
    };

    virtual POINT GetPos() = 0;
    virtual void SetPos(POINT pos) = 0;
    // A class that declares just one of the SetPos overloads hides the other from calls made
    // through its own type.
    virtual void SetPos(int x, int y) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual bool HasFixedWidth() = 0;
    virtual bool HasFixedHeight() = 0;
    // Changing one axis should leave the other as it is; CommonObjectTiledObject does so by
    // passing -1 for the axis it keeps.
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetCycle(int cycle) = 0;
    virtual void Hide() = 0;
    virtual void Unhide() = 0;
    virtual ICommonObject* GetSibling() = 0;
    virtual ICommonObject* GetNextLivingSibling() = 0;
    virtual ICommonObject* GetChild() = 0;
    virtual ICommonObject* GetFirstLivingChild() = 0;
    virtual void SetTransformMatrix(TransformMatrix* matrix) = 0;
    virtual void SetClipRect(ActiveObject* clip) = 0;
    // Both overloads take a pointer, so a bare nullptr is ambiguous and has to be cast to one of
    // the types. RequestKilledEvents has the same trait.
    virtual void SetClipRect(CRect2* clip) = 0;
    // The owner's word that the widget's sprites clipped by `clip` show nothing until it wakes
    // them (dormant false, which wakes every sprite): see ActiveObject::SetDormant.
    virtual void SetDormant(bool dormant, ActiveObject* clip) = 0;
    virtual int AddZOrder(int delta) = 0;
    virtual void SetZOrder(int z) = 0;
    virtual int GetZOrder() = 0;
    // Of the requests below only the one for broadcasts has a counterpart that withdraws it in
    // this interface.
    virtual bool RequestPosChangedEvents() = 0;
    virtual bool RequestKilledEvents(OnButton* button) = 0;
    virtual bool RequestKilledEvents(ActiveObject* sprite) = 0;
    virtual bool RequestClickEvents() = 0;
    virtual bool RequestMouseMoveEvents() = 0;
    virtual bool RequestDragNDropEvents() = 0;
    virtual bool RequestBroadcasts() = 0;
    virtual bool UnrequestBroadcasts() = 0;
    virtual void Arrange() = 0;
    virtual void ArrangeSelf() = 0;
    virtual void Recalc() = 0;
    virtual void SetGenericLayoutInfo(const char* anchor, int left, int top, int right, int bottom) = 0;
    virtual void SetGenericLayoutInfo(const char* anchor) = 0;
    virtual void Redraw() = 0;
    // CommonObjectTiledObject calls this from its destructor. A virtual call made there reaches
    // that class's own version or an inherited one, not an override in a class derived from it.
    virtual void KillObject() = 0;
    virtual char* DumpSequence(bool withData, char* buffer, int size) = 0;
    virtual char* DumpAdditionalData() = 0;
    virtual void ReadDumpedAdditionalData(const char* text) = 0;

protected:
    // The handlers are protected, so they cannot be called through an ICommonObject pointer; the
    // implementing classes have to pass events on.
    virtual bool OnPosChanged(int x, int y) = 0;
    virtual bool OnChildPosChanged(long child, int x, int y) = 0;
    virtual bool OnChildKilled(long child) = 0;
    virtual bool OnChildAdded(long child) = 0;
    virtual bool OnDoubleClicked(int x, int y) = 0;
    virtual bool OnDoubleRClicked(int x, int y) = 0;
    virtual bool OnChildDoubleClicked(long child, int x, int y) = 0;
    virtual bool OnChildDoubleRClicked(long child, int x, int y) = 0;
    virtual bool OnClicked(int x, int y) = 0;
    virtual bool OnRClicked(int x, int y) = 0;
    virtual bool OnChildClicked(long child, int x, int y) = 0;
    virtual bool OnChildRClicked(long child, int x, int y) = 0;
    virtual bool OnMouseMoveIn(int x, int y) = 0;
    virtual bool OnMouseMoveOut(int x, int y) = 0;
    virtual bool OnMouseDown(int x, int y) = 0;
    virtual bool OnMouseRDown(int x, int y) = 0;
    virtual bool OnMouseUp(int x, int y) = 0;
    virtual bool OnMouseRUp(int x, int y) = 0;
    virtual bool OnChildMouseMoveIn(long child, int x, int y) = 0;
    virtual bool OnChildMouseMoveOut(long child, int x, int y) = 0;
    virtual bool OnChildMouseDown(long child, int x, int y) = 0;
    virtual bool OnChildMouseRDown(long child, int x, int y) = 0;
    virtual bool OnChildMouseUp(long child, int x, int y) = 0;
    virtual bool OnChildMouseRUp(long child, int x, int y) = 0;
    // These handlers have two ways to answer: the returned bool and the drop effect written
    // through data->effect. The child variants take no child number, unlike the mouse handlers
    // above.
    virtual bool OnDrag(DnDData* data) = 0;
    virtual bool OnDrop(DnDData* data) = 0;
    virtual bool OnChildDrag(DnDData* data) = 0;
    virtual bool OnChildDrop(DnDData* data) = 0;
    virtual bool OnBeginDrag(Page* page) = 0;
    virtual bool OnChildBeginDrag(long id) = 0;

public:
    virtual COHook* AddHook(COHook* hook) = 0;
    virtual void SetMaxWait(unsigned long ms) = 0;
};

// A collection is itself an ICommonObject and takes children of that type, so collections can be
// nested.
class ICommonObjectCollection : public ICommonObject {
public:
    virtual ICommonObject* AddChild(ICommonObject* child, ICommonObject* after) = 0;
    virtual ICommonObject* AddObject(ICommonObject* child) = 0;
    virtual ICommonObject* AddObjectAtPosition(ICommonObject* child, int x, int y) = 0;
    virtual bool KillChild(ICommonObject* child) = 0;
    // Hands a widget back, where KillChild reports only a bool.
    virtual ICommonObject* ExportChild(ICommonObject* child) = 0;
    virtual void GroupCollection(const char* matrixName) = 0;
    // A bare nullptr is ambiguous here too, between a matrix name and a matrix.
    virtual void GroupCollection(TransformMatrix* matrix) = 0;
    virtual void SetLayout(COLayout* layout) = 0;
    // Public, unlike the OnChild handlers of ICommonObject, so it can be called through a
    // collection pointer.
    virtual bool OnChildArranged(long child) = 0;
    virtual POINT GetGroupOffset() = 0;
    virtual ICommonObject* FindChildByName(const char* name) = 0;
};
