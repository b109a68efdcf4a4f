// The layout manager a collection may own: it knows its area (x, y, width, height, y growing
// upwards) and a changed flag, and positions the collection's children when the collection
// arranges itself. Children steer it through additional data: the anchor "sLyXY", the frame
// offsets "bLyFO" and the line control "sLyJI".
#pragma once

class ICommonObject;
class ICommonObjectCollection;

class COLayout {
public:
    COLayout(int x, int y, int width, int height);
    virtual ~COLayout() = default;

    // A change of size sets the changed flag; a pure move does not.
    virtual void Reinit(int x, int y, int width, int height);
    virtual void SetPos(int x, int y);
    virtual void SetWidth(int width);
    virtual void SetHeight(int height);
    virtual void GroupChanged();
    // The child behind which a new child at (x, y) goes; null = first.
    virtual ICommonObject* GetObjectBeforePosition(ICommonObjectCollection* collection, int x, int y);
    virtual void ArrangeCollection(ICommonObjectCollection* collection) = 0;
    virtual void SetScrollX(int pos, int range);
    virtual void SetScrollY(int pos, int range);
    virtual bool IsChanged();

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

protected:
    void ClearChanged() { m_changed = false; }

    int m_x;
    int m_y;
    int m_width;
    int m_height;
    bool m_changed = true;
};

// The layout information of one child, read from its additional data.
struct COLayoutInfo {
    int offset[4] = {0, 0, 0, 0}; // "bLyFO": left, top, right, bottom; 0 when missing
    char horizontal = 'L';        // "sLyXY"; "LB" when missing
    char vertical = 'B';

    static COLayoutInfo Of(ICommonObject* child);
    // True when the child's "sLyJI" holds the letter.
    static bool HasLineControl(ICommonObject* child, char letter);
};
