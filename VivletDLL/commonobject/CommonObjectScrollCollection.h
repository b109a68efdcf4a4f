// A collection whose children form a content area larger than its window: the content moves under
// the window by a scroll position that scrollers, scroll buttons, the mouse wheel and the keyboard
// change. It is also a field of the page's keyboard focus and Tab order, and hands keys to a
// listener (a list built on it) as list events.
#pragma once

#include "commonobject/CommonObjectCollection.h"
#include "core/Lifeline.h"
#include "text/TextEdit.h"

class CommonObjectButton;

class CommonObjectScrollCollection : public CommonObjectCollection, public TextEdit {
public:
    // The window; scroll position 0, no scrollers, no buttons, line height 10.
    CommonObjectScrollCollection(CommonObjectEventManager* manager, int x, int y, int width, int height);
    // Leaves the page's fields.
    ~CommonObjectScrollCollection() override;

    bool HandleEvent(COEvent* e) override;
    // The window's position and size; the content's are the view's.
    POINT GetPos() override;
    void SetPos(int x, int y) override;
    using CommonObjectCollection::SetPos;
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    bool HasFixedWidth() override { return false; }
    bool HasFixedHeight() override { return false; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void ArrangeSelf() override;
    // The matrix of the window; the content follows it.
    void SetTransformMatrix(TransformMatrix* matrix) override;
    POINT GetGroupOffset() override;
    ICommonObject* AddChild(ICommonObject* child, ICommonObject* after) override;
    ICommonObject* ExportChild(ICommonObject* child) override;
    void ExportObject() override;

    virtual void ScrollToX(int x, bool notify);
    virtual void ScrollToY(int y, bool notify);
    // Line `line` (1-based) at the top.
    virtual void ScrollTo(int line);
    virtual void SetNextField(TextEdit* field);
    virtual void SetNextField(CString name);
    virtual void SetPrevField(TextEdit* field);
    virtual void SetPrevField(CString name);

    POINT GetViewPos() { return CommonObjectCollection::GetPos(); }
    int GetViewWidth() { return CommonObjectCollection::GetWidth(); }
    int GetViewHeight() { return CommonObjectCollection::GetHeight(); }
    int GetScrollPosX() const { return m_scrollX; }
    int GetScrollPosY() const { return m_scrollY; }
    int GetLineHeight() const { return m_lineHeight; }
    void SetLineHeight(int height) { m_lineHeight = height; }
    long GetScrollerX() const { return m_scrollerX; }
    long GetScrollerY() const { return m_scrollerY; }
    const CString& GetTypeAhead() const { return m_typeAhead; }

    void DisableScrolling() { m_disabled = true; }
    void EnableScrolling();
    // Moves the content under the window to the scroll position, unless scrolling is disabled.
    void Scroll();
    void SetScrollButtonYUp(CommonObjectButton* button) { m_up = button; }
    void SetScrollButtonYDown(CommonObjectButton* button) { m_down = button; }
    void SetScrollButtonXLeft(CommonObjectButton* button) { m_left = button; }
    void SetScrollButtonXRight(CommonObjectButton* button) { m_right = button; }
    // The listener of list events (additional data "nLiNo").
    bool RequestListEvents(long id);

    // The field face.
    void Kill() override {}
    int DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled) override;
    int DispatchMouseWheelMessage(unsigned int wParam, long lParam, bool& handled) override;
    CString GetText() override { return CString(); }
    void SetActive() override;
    void SetInactive() override;
    void SetText(const char*) override {}
    Page* GetPage() override;
    void Disable() override { DisableScrolling(); }
    void Enable() override { EnableScrolling(); }
    bool IsEnabled() override { return !m_disabled; }
    CString GetNextField() override { return m_nextName; }
    CString GetPrevField() override { return m_prevName; }
    bool Cut() override { return false; }
    bool Copy() override { return false; }
    bool Paste() override { return false; }
    bool SelectAll(bool) override { return false; }
    bool Split() override { return false; }
    bool ToggleCase() override { return false; }
    void RunNoFocusSequence() override {}
    bool IsOwnedByPage() override { return false; }

protected:
    // A deleted collection whose deletion waits leaves the page's fields at once.
    void DeletionDeferred() override;
    long GetListener();
    // From now on the content moves as a whole: its children share one matrix whose offset a
    // scroll changes, instead of each child being moved. Only while the window has no matrix.
    void MoveContentAsWhole();
    bool MovesContentAsWhole() const { return m_wholeContent; }
    // How far the content's matrix moved it across (0 while it moves child by child).
    int ContentShiftX() const;
    // Whatever tells a listener, a scroller or any other outside object something and goes on
    // afterwards keeps a ControlWatch on this.
    const Lifeline& Life() const { return m_lifeline; }

private:
    // False when the collection was deleted by the scroller it informed.
    bool ScrollTo(bool vertical, int position, bool notify);
    void StepBy(bool vertical, int count, int step);
    void PageY(int pages, int extra);
    void ScrollBy(bool vertical, int* distance);
    void FromScroller(bool vertical, int position, int range);
    void MoveFocus(bool backwards);
    void ScrollForKey(int request, int hint);
    int MaxScroll(bool vertical);
    void MoveContent(int x, int y);

    CString m_nextName;
    CString m_prevName;
    TextEdit* m_nextField = nullptr;
    TextEdit* m_prevField = nullptr;
    int m_lineHeight = 10;
    CString m_typeAhead;
    unsigned long m_lastKeyTime = 0;
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_scrollX = 0;
    int m_scrollY = 0;
    long m_scrollerX = 0;
    long m_scrollerY = 0;
    CommonObjectButton* m_up = nullptr;
    CommonObjectButton* m_down = nullptr;
    CommonObjectButton* m_left = nullptr;
    CommonObjectButton* m_right = nullptr;
    bool m_disabled = false;
    TransformMatrix* m_windowMatrix = nullptr;
    // Owned; kept until the end, since sprites of killed lines may still hold it until the tick.
    TransformMatrix* m_contentMatrix = nullptr;
    bool m_wholeContent = false;
    Lifeline m_lifeline;
};
