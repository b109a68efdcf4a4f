// Places each child by its anchor inside its frame offsets: left, centre, right or the horizontal
// scroll position; bottom, centre, top or the vertical scroll position.
#pragma once

#include "commonobject/COLayout.h"

class COGenericLayout : public COLayout {
public:
    COGenericLayout(int x, int y, int width, int height);
    void ArrangeCollection(ICommonObjectCollection* collection) override;
    // Horizontally pos 0 is left and pos = range is right.
    void SetScrollX(int pos, int range) override;
    // Vertically pos 0 is top and pos = range is bottom.
    void SetScrollY(int pos, int range) override;

private:
    int m_hPos = 0;
    int m_hRange = 2;
    int m_vPos = 0;
    int m_vRange = 2;
};

// Keeps its width whatever the collection asks.
class COLayoutFixedWidth : public COGenericLayout {
public:
    COLayoutFixedWidth(int x, int y, int width, int height);
    void SetWidth(int width) override;
};
