// The elements of the standard lists: a line with an application value and flags for double
// clicks and drag and drop; a directory line that sorts before file lines; a tree line with a
// parent, a level and the state of its plus or minus button and connector lines.
#pragma once

#include "commonobject/ListElementData.h"

class ListElementStandardData : public ListElementData {
public:
    ListElementStandardData(const char* text, const char* iconName, long info, bool doubleClick, bool dragDrop);

    // Lines with an icon before lines without; then by icon name, then by text, without case.
    bool IsLess(ListElementData* other) override;
    int OrderFamily() const override { return HasIcon() ? 2 : 3; }

    long GetInfo() const { return m_info; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool GetTextWasShortened() const { return m_shortened; }
    void SetTextWasShortened(bool shortened) { m_shortened = shortened; }
    bool GetDoubleClick() const { return m_doubleClick; }
    bool GetDragDrop() const { return m_dragDrop; }
    // What the line shows: the part after the first backslash and vertical bar, else the text.
    const char* GetDisplayText() const;

private:
    long m_info;
    void* m_userData = nullptr;
    bool m_shortened = false;
    bool m_doubleClick;
    bool m_dragDrop;
};

class ListElementDirData : public ListElementStandardData {
public:
    ListElementDirData(bool isDir, const char* text, const char* iconName, long info, bool doubleClick, bool dragDrop);

    // Directories first; among equals by text, without case.
    bool IsLess(ListElementData* other) override;
    int OrderFamily() const override { return 4; }
    bool IsDir() const { return m_isDir; }

private:
    bool m_isDir;
};

class ListElementTreeViewData : public ListElementDirData {
public:
    ListElementTreeViewData(ListElementTreeViewData* parent, bool hasChildren, bool isDir, const char* text,
                            const char* iconName, long info, bool doubleClick, bool dragDrop);

    ListElementTreeViewData* GetParent() const { return m_parent; }
    int GetLevel() const { return m_level; }
    bool HasChilds() const { return m_hasChildren; }
    void SetHasChilds(bool has) { m_hasChildren = has; }
    bool HasNextSameLevel() const { return m_hasNextSameLevel; }
    void SetHasNextSameLevel(bool has) { m_hasNextSameLevel = has; }
    int TreeLevel() const override { return m_level; }
    long GetTreeButtonID() const { return m_treeButtonID; }
    void SetTreeButtonID(long id) { m_treeButtonID = id; }
    // The level a line is drawn at: a tree line's own, 0 for any other line.
    static int LevelOf(const ListElementData* data)
    {
        return data && data->TreeLevel() != NoTreeLevel ? data->TreeLevel() : 0;
    }

private:
    ListElementTreeViewData* m_parent;
    int m_level;
    bool m_hasChildren;
    bool m_hasNextSameLevel = false;
    long m_treeButtonID = 0;
};
