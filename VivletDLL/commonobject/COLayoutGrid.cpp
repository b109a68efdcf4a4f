/*
 * Fills fixed cells from left to right, row by row downwards from m_y, while the changed flag is
 * set.
 */
#include "commonobject/COLayoutGrid.h"

#include "commonobject/ICommonObject.h"

#include <algorithm>

COLayoutGrid::COLayoutGrid(int x, int y, int width, int height, int cellWidth, int cellHeight)
    : COLayout(x, y, width, height), m_cellWidth(cellWidth), m_cellHeight(cellHeight)
{
}

void COLayoutGrid::ArrangeCollection(ICommonObjectCollection* collection)
{
    if (!IsChanged())
        return;
    int cellX = m_x, cellY = m_y;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(std::min(m_width, m_cellWidth));
        child->SetHeight(std::min(m_height, m_cellHeight));
        child->SetPos(cellX, cellY);
        cellX += m_cellWidth;
        // Wraps when another whole cell would not fit: at x = 0, width 100 and cells of 40, 80 >
        // 60 ends the row after two.
        if (cellX > m_x + m_width - m_cellWidth) {
            cellX = m_x;
            cellY -= m_cellHeight;
        }
    }
    ClearChanged();
}
