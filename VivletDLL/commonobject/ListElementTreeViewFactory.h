// The factory of tree lists: the chain holds the visible lines in display order (an expanded
// line's children follow it), each line indented by its level, with a plus or minus button when
// it has children, a connector to its parent and a vertical line for every ancestor with a later
// sibling.
#pragma once

#include "commonobject/ListElementStandardFactory.h"

#include "mfc/CString.h"
#include "win32/WinTypes.h"

#include <functional>
#include <unordered_map>

class Picture;

class ListElementTreeViewFactory : public ListElementStandardFactory {
public:
    ListElementTreeViewFactory(CommonObjectEventManager* manager, const char* fontName, long normal, long selected,
                               long hover, long hoverSelected, bool multipleSelection, long shortenedHover,
                               long overlayFrame);
    ~ListElementTreeViewFactory() override;

    // Keeps the chain in display order: after the parent's deeper lines and earlier siblings.
    // The siblings are searched by halves, which takes them to stand in IsLess order. Where they
    // do not (a line renamed in place), the line goes before a sibling it IsLess than, but not
    // always the first such sibling, where a walk from the start would put it. A plain line keeps
    // its place after the line before it: a new line goes after it or before that line. Plain lines
    // after the parent's last line (after the last root, for a root) stay after the lines added
    // there: a folder's new children come right under it.
    ListElementData* AddDataSorted(ListElementData* data) override;
    // A tree line goes only where it lies under its parent (the nearest tree line before it one
    // level up is its parent; none for a root) and leaves every later line under its own: the
    // next tree line after it is not deeper. Elsewhere it would split a folder from its lines, or
    // stand away from its parent, and is refused (null). Plain lines go anywhere.
    ListElementData* AddData(ListElementData* data, ListElementData* after) override;
    // A click on the tree button gives only the index: it selects nothing.
    int OnElementSelected(long objectID, ListElementData** out) override;
    using ListElementStandardFactory::OnElementSelected;
    // By mask ID or tree-button ID.
    ListElementData* GetElementByID(long id) override;
    bool IsTreeView() override { return true; }
    // A tree line goes with its descendants, so that no line is left naming a removed parent.
    bool RemoveElement(ListElementData* data) override;
    // Refused (0) when a line under a tree line of the run would stay after it.
    int RemoveRun(ListElementData* first, int count) override;
    void RemoveAllElements() override;
    void ForgetLines() override;
    virtual void CreateElementTreeViewItems(ICommonObjectCollection* collection, ListElementData* data, int x, int y,
                                            int height, int zOrder);
    virtual int GetLevelOffset(ListElementData* data);

    // Only with a page: the plus and minus pictures are the project's.
    void SetTreePics(const char* plus, const char* minus, const char* connector, const char* siblingLine,
                     const char* header, int levelSpacing, int rowHeight, POINT connectorOffset, POINT siblingOffset,
                     POINT headerOffset);
    void SetLevelSpacing(int spacing) { m_levelSpacing = spacing; }
    int GetLevelSpacing() const { return m_levelSpacing; }
    void SetHeaderElement(ListElementData* data) { m_header = data; }
    ListElementData* GetHeaderElement() const { return m_header; }
    void SetHeaderElementNewText(const char* text);
    // The lines under a tree line are those after it up to the next tree line that is not
    // deeper: its descendants, and any plain line (as the inherited AddData makes) standing among
    // them, which belongs to no folder and holds no lines itself, wherever it stands. Every rule
    // of the tree that goes by levels asks these.
    // The first line after the lines under `data`, null at the end; for a plain line, its next.
    ListElementData* EndOfLinesUnder(ListElementData* data);
    // The nearest tree line after `data`, past plain lines; null for none.
    ListElementData* NextTreeLine(ListElementData* data);
    // The descendants of `data` go, each stretch between plain lines as one run; the plain lines
    // among them stay. `removed` hears each run's first line number and length once it went.
    // Returns the number removed.
    int RemoveDescendants(ListElementData* data, const std::function<void(int, int)>& removed);
    // Its next tree line is its child.
    bool IsTreeExpanded(ListElementData* data);
    bool IsChildOf(ListElementData* data, ListElementData* ancestor);
    // The button shows minus when the line is expanded now, plus when it was; when expanding
    // brought no children, the button goes and the line has none.
    void AfterTreeToggled(ListElementData* data, bool wasExpanded);

protected:
    int LevelOffsetOf(ListElementData* data) override { return GetLevelOffset(data); }
    void AddTreeItems(ICommonObjectCollection* collection, ListElementData* data, int x, int y, int height,
                      int z) override
    {
        CreateElementTreeViewItems(collection, data, x, y, height, z);
    }
    bool TextSticksOut(ListElementData* data) override;

private:
    // The last tree line among the lines under `data` (`data` itself when it holds none); for
    // null, the last tree line of the chain (null for none).
    ListElementData* LastTreeLineUnder(ListElementData* data);
    // The line itself when it is a tree line, else the nearest tree line after it; null for none.
    ListElementData* TreeLineFrom(ListElementData* line);
    // RemoveRun without the check: RemoveDescendants takes every run under a line in turn.
    int DropRun(ListElementData* first, int count);
    void SetButtonID(ListElementTreeViewData* data, long id);
    ICommonObject* AddPicture(ICommonObjectCollection* collection, const CString& name, int x, int y, int z);

    int m_levelSpacing;
    Picture* m_plus = nullptr;
    Picture* m_minus = nullptr;
    int m_plusX = 0, m_plusY = 0;
    CString m_connector, m_siblingLine, m_headerPicture;
    POINT m_connectorOffset{0, 0}, m_siblingOffset{0, 0}, m_headerOffset{0, 0};
    ListElementData* m_header = nullptr;
    std::unordered_map<long, ListElementTreeViewData*> m_buttons;
};
