// Flowing lines inside the collection's own frame offsets, each line aligned horizontally and its
// children vertically; the lines are recorded, so a new child can be inserted where it is dropped.
// The free layout keeps its children where they are and only keeps their distance to the top edge.
#pragma once

#include "commonobject/COLayoutColumns.h"

class COLayoutColumnsFormated : public COLayoutColumns {
public:
    struct Line {
        int top = 0;
        int bottom = 0;
        int startX = 0;
        int endX = 0;
        ICommonObject* first = nullptr;
        ICommonObject* last = nullptr;
    };

    COLayoutColumnsFormated(int x, int y, int width, int height, int hSpacing, int vSpacing, Alignment alignment,
        YAlignment yAlignment);

    ICommonObject* GetObjectBeforePosition(ICommonObjectCollection* collection, int x, int y) override;
    void ArrangeCollection(ICommonObjectCollection* collection) override;

    // Places the children from `first` up to `stop` (excluded) as one line below `top` and records
    // it; returns the line's height.
    virtual int ArrangeLine(ICommonObject* first, ICommonObject* stop, int alignment, int x, int top, int width,
        int hSpacing);
    virtual void SetMinWidthAndHeight(int width, int height);
    virtual int GetMinHeight();
    virtual int GetMinWidth();
    virtual int GetLines();
    virtual void AlignYOnSingleItem(bool on);
    // The size the children need, plus the extras; always true.
    virtual bool Recalc(ICommonObjectCollection* collection, int& width, int& height, int extraWidth,
        int extraHeight);

    const Line& GetLine(int index) const { return m_lines[static_cast<size_t>(index)]; }

protected:
    std::vector<Line> m_lines;
    int m_lineCount = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_alignOnSingleItem = false;
};

class COLayoutFree : public COLayoutColumnsFormated {
public:
    COLayoutFree(int x, int y, int width, int height);

    // New children go first.
    ICommonObject* GetObjectBeforePosition(ICommonObjectCollection* collection, int x, int y) override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void ArrangeCollection(ICommonObjectCollection* collection) override;
    bool Recalc(ICommonObjectCollection* collection, int& width, int& height, int extraWidth,
        int extraHeight) override;

private:
    int m_previousHeight = 0;
    int m_previousWidth = 0;
    bool m_heightChanged = false;
};
