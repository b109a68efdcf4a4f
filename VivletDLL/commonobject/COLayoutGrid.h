// Cells of a fixed size filled left to right, rows going downwards from the first.
#pragma once

#include "commonobject/COLayout.h"

class COLayoutGrid : public COLayout {
public:
    COLayoutGrid(int x, int y, int width, int height, int cellWidth, int cellHeight);
    void ArrangeCollection(ICommonObjectCollection* collection) override;

private:
    int m_cellWidth;
    int m_cellHeight;
};
