// The list control of the pages' scroll lists: a clip with the scrolling list, a background mask,
// optional scrollers, tracks and scroll buttons, and the standard factory. As a page field it
// moves the selection with the cursor keys, finds lines by typed prefixes, hands special keys to
// its listener and passes the focus along its field chain with Tab. COTreeViewList is the same
// control over a tree factory: + and - ask the listener to expand or collapse the selected line.
#pragma once

#include "commonobject/CommonObjectCollection.h"
#include "core/Lifeline.h"
#include "text/TextEdit.h"

#include <climits>

class CommonObjectButton;
class CommonObjectClip;
class CommonObjectFocusScroller;
class CommonObjectList;
class CommonObjectScrollSchiene;
class ListElementData;
class ListElementStandardData;
class ListElementStandardFactory;

class COStandardList : public CommonObjectCollection, public TextEdit {
public:
    explicit COStandardList(CommonObjectEventManager* manager);
    // Destroys the whole control; the page forgets it as a field.
    ~COStandardList() override;

    // Set-up.
    void Init(int x, int y, int width, int height, const char* textName, int lineHeight, long normal, long selected,
              long hover, long hoverSelected, bool multipleSelection, long shortenedHover, long overlayFrame);
    // The rectangle of the named picture drawn at the origin; nothing without the picture.
    void Init(const char* pictureName, const char* textName, int lineHeight, long normal, long selected, long hover,
              long hoverSelected, bool multipleSelection);
    // names: the button picture, then the nine pieces of a focus scroller.
    CommonObjectFocusScroller* SetScrollerY(const char* const names[10]);
    CommonObjectFocusScroller* SetScrollerX(const char* const names[10]);
    CommonObjectScrollSchiene* SetScrollSchieneY(const char* const names[10], int triggerA, int triggerB);
    CommonObjectScrollSchiene* SetScrollSchieneX(const char* const names[10], int triggerA, int triggerB);
    // The page's button of that name scrolls by `step` line heights while it is held.
    CommonObjectButton* AddScrollButtonY(const char* picture, int step, int triggerA, int triggerB);
    CommonObjectButton* AddScrollButtonX(const char* picture, int step, int triggerA, int triggerB, int stepLength);
    bool RequestListEvents(long listener);
    void SetFactory(ListElementStandardFactory* factory);
    ListElementStandardFactory* GetFactory() const { return m_factory; }
    CommonObjectList* GetCOList() const { return m_list; }
    CommonObjectClip* GetClip() const { return m_clip; }
    CommonObjectFocusScroller* GetScrollerY() const { return m_scrollerY; }
    CString GetKeyString() const { return m_keys; }
    int GetLineHeight() const { return m_lineHeight; }

    virtual void SetNextField(TextEdit* field) { m_nextField = field; }
    virtual void SetNextField(CString name) { m_nextName = name; }
    virtual void SetPrevField(TextEdit* field) { m_prevField = field; }
    virtual void SetPrevField(CString name) { m_prevName = name; }
    virtual ListElementStandardFactory* CreateFactory(const char* fontName, long normal, long selected, long hover,
                                                      long hoverSelected, bool multipleSelection, long shortenedHover,
                                                      long overlayFrame);

    // Content. Every change marks the list changed.
    ListElementStandardData* AddData(const char* text, const char* icon, long info, bool doubleClick, bool dragDrop);
    // Null when not inserted (the caller keeps the element then).
    ListElementStandardData* AddData(ListElementStandardData* data);
    ListElementData* InsertData(const char* text, const char* icon, long info, bool doubleClick, bool dragDrop,
                                ListElementData* after);
    ListElementStandardData* InsertData(ListElementStandardData* data, ListElementStandardData* after);
    virtual bool RemoveElement(ListElementData* data);
    virtual void RemoveAllData();

    // Queries: 0 or null when nothing is found.
    ListElementData* GetNthElement(int n);
    ListElementData* GetElementByID(long maskID);
    int GetSelectedIndex(int after, ListElementData** out);
    ListElementData* GetElementByInfo(long info);
    int GetIndexFromInfo(long info);
    int GetIndexFromText(const char* text);
    ListElementData* GetElementAt(int x, int y);
    int SearchIndexFromText(const char* text, ListElementData** out);
    int SearchIndexFromText(const char* prefix, int start, ListElementData** out);
    int SearchIndexFromTextUnsorted(const char* text);
    int SearchIndexFromKey(char key, int low, int high);

    // Selection and scrolling.
    virtual void SelectElement(int n);
    void DoSelectItem(int n);
    void Hilite(int n, bool on);
    void DeselectAll();
    void ScrollTo(int n);
    void ScrollIntoBox(int n);
    virtual void RedrawList();
    virtual void ArrangeList();

    void Arrange() override;
    void SetOwnedByPage(bool owned) { m_ownedByPage = owned; }

    // The field face.
    void Kill() override {}
    int DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled) override;
    int DispatchMouseWheelMessage(unsigned int wParam, long lParam, bool& handled) override;
    CString GetText() override { return CString(); }
    void SetActive() override;
    void SetInactive() override;
    void SetText(const char*) override {}
    Page* GetPage() override;
    void Disable() override { m_enabled = false; }
    void Enable() override { m_enabled = true; }
    bool IsEnabled() override { return m_enabled; }
    CString GetNextField() override { return m_nextName; }
    CString GetPrevField() override { return m_prevName; }
    bool Cut() override { return false; }
    bool Copy() override { return false; }
    bool Paste() override { return false; }
    // Multiple selection only; true.
    bool SelectAll(bool all) override;
    bool Split() override { return false; }
    bool ToggleCase() override { return false; }
    void RunNoFocusSequence() override {}
    bool IsOwnedByPage() override { return m_ownedByPage; }

protected:
    // A listener that closes the list on a key, a letter, a click or a scroll is seen by the
    // ControlWatch the control kept across the call.
    Lifeline m_lifeline;

    // A deleted list whose deletion waits leaves the page's fields at once; the page, which
    // deletes the lists it owns, leaves this one to its deletion under way.
    void DeletionDeferred() override;
    bool OnChildClicked(long child, int x, int y) override;
    // The tree list's + and - on the selected line; true when the listener took the toggle.
    virtual bool ToggleFromKey(char) { return false; }
    virtual bool IsTree() { return false; }
    int Count();
    int CurrentIndex();
    void SetChanged();
    // The element linked last came into the list.
    void NoteInserted();
    // `count` lines from line `index` on left the list.
    void NoteRemoved(int index, int count);
    // Selects line n through the factory's click selection (Shift and Ctrl apply).
    void SelectThroughFactory(int n);
    // Selects line n as a key does: the factory's selection, the key event, the page's focus.
    void KeySelect(int n);
    // Scrolls to line `scroll` (unless kNoScroll), then key-selects the line that stood at n.
    static constexpr int kNoScroll = INT_MIN;
    void ScrollAndKeySelect(int n, int scroll);

private:
    void VisibleWindow(int& first, int& page, int& last);
    CommonObjectButton* ScrollButton(const char* picture, unsigned code, long value, int triggerA, int triggerB);

    CommonObjectClip* m_clip = nullptr;
    CommonObjectList* m_list = nullptr;
    CommonObjectFocusScroller* m_scrollerY = nullptr;
    CommonObjectFocusScroller* m_scrollerX = nullptr;
    CommonObjectScrollSchiene* m_trackX = nullptr;
    CommonObjectScrollSchiene* m_trackY = nullptr;
    CommonObjectButton* m_leftButton = nullptr;
    CommonObjectButton* m_rightButton = nullptr;
    ListElementStandardFactory* m_factory = nullptr;
    int m_lineHeight = 10;
    CString m_nextName;
    CString m_prevName;
    TextEdit* m_nextField = nullptr;
    TextEdit* m_prevField = nullptr;
    CString m_keys;
    unsigned long m_lastKeyTime = 0;
    bool m_enabled = true;
    bool m_ownedByPage = false;
};

class ListElementTreeViewData;

class COTreeViewList : public COStandardList {
public:
    explicit COTreeViewList(CommonObjectEventManager* manager);

    ListElementStandardFactory* CreateFactory(const char* fontName, long normal, long selected, long hover,
                                              long hoverSelected, bool multipleSelection, long shortenedHover,
                                              long overlayFrame) override;
    void SelectElement(int n) override { COStandardList::SelectElement(n); }
    void SelectElement(ListElementData* data, bool scrollToLevel);
    ListElementData* IsTreeExpanded(int n, bool* expanded);
    // Removes the visible descendants (plain lines among them stay); the number removed.
    int RemoveTreeChilds(ListElementData* data, bool arrange);
    // A tree line goes with its descendants, a plain line alone.
    bool RemoveElement(ListElementData* data) override;
    void RemoveAllData() override;
    ListElementData* GetElementFromText(const char* text, bool ignoreCase, ListElementData* parent);
    bool OnKeyBoardMessageToggleTree(char key);
    void RedrawList() override;
    void ArrangeList() override;

protected:
    bool ToggleFromKey(char key) override { return OnKeyBoardMessageToggleTree(key); }
    bool IsTree() override { return true; }
};
