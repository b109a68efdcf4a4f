// Flowing lines: children are put side by side into a line while they fit into the width; a full
// line, or a 'p' (before) or 'q' (after) in a child's "sLyJI", starts the next line below, and
// each finished line is aligned horizontally.
#pragma once

#include "commonobject/COLayout.h"

#include <cstddef>
#include <vector>

class COLayoutColumns : public COLayout {
public:
    enum Alignment { Left = 1, Right = 2, Centre = 3, Block = 4 };
    enum YAlignment { Top = 1, Bottom = 2, YCentre = 3 };

    COLayoutColumns(int x, int y, int width, int height, int hSpacing, int vSpacing, Alignment alignment,
        YAlignment yAlignment);
    COLayoutColumns(const COLayoutColumns&) = default;
    COLayoutColumns& operator=(const COLayoutColumns&) = default;

    void ArrangeCollection(ICommonObjectCollection* collection) override;

protected:
    // How far child k of `count` moves when `space` is spread over the gaps of a block line.
    static int BlockShare(int k, int count, int space) { return count > 1 ? k * space / (count - 1) : 0; }
    // The alignment letters of a child's "sLyJI": an upper-case letter sets the line's and every
    // later line's alignment, a lower-case one only the line's; 'q' asks for a break after it.
    static void ReadLineControl(ICommonObject* child, int& lineAlignment, int& defaultAlignment, bool& breakAfter);

    int m_lineHeight = 0;
    int m_hSpacing;
    int m_vSpacing;
    int m_alignment;
    int m_yAlignment;
};

// Lines whose height is a multiple of a unit, all children standing on the line's bottom.
class COLayoutColumnsFixedLineHeight : public COLayoutColumns {
public:
    COLayoutColumnsFixedLineHeight(int x, int y, int width, int height, int hSpacing, int lineHeight,
        Alignment alignment);

    void ArrangeCollection(ICommonObjectCollection* collection) override;

private:
    // Places one line's children below `top`; returns the line's height.
    int PlaceLine(const std::vector<ICommonObject*>& line, int alignment, int top);
};
