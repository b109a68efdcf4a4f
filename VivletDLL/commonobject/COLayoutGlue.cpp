/*
 * Measures the living children in a first pass and places them in a second, with the leftover
 * space divided evenly over the gaps; the fixed-step class needs one pass only. No changed flag is
 * tested or cleared here.
 */
#include "commonobject/COLayoutGlue.h"

#include "commonobject/ICommonObject.h"

#include <algorithm>

COLayoutHGlue::COLayoutHGlue(int x, int y, int width, int height) : COLayout(x, y, width, height)
{
}

void COLayoutHGlue::ArrangeCollection(ICommonObjectCollection* collection)
{
    int count = 0, maxHeight = 0, totalWidth = 0;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        ++count;
        maxHeight = std::max(maxHeight, child->GetHeight());
        totalWidth += child->GetWidth();
    }
    if (count == 0)
        return;
    // A single child has no gap, and count - 1 would divide by zero below.
    if (count == 1) {
        collection->GetChild()->SetPos(m_x, m_y);
        return;
    }
    // Width 300 and four children totalling 240 give gaps of 20. Children wider than the area in
    // total give a negative gap and overlap; a width of 0 sets them edge to edge.
    int gap = m_width ? (m_width - totalWidth) / (count - 1) : 0;
    int x = m_x;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetPos(x, m_y + (maxHeight - child->GetHeight()) / 2);
        x += child->GetWidth() + gap;
    }
}

COLayoutVGlue::COLayoutVGlue(int x, int y, int width, int height) : COLayout(x, y, width, height)
{
}

void COLayoutVGlue::ArrangeCollection(ICommonObjectCollection* collection)
{
    int count = 0, totalHeight = 0;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(m_width);
        // Width and Arrange come first, so that the height added up is the resulting one.
        child->Arrange();
        ++count;
        totalHeight += child->GetHeight();
    }
    // A single child keeps its position, having only been given its width and arranged.
    if (count < 2)
        return;
    int gap = m_height ? (m_height - totalHeight) / (count - 1) : 0;
    int y = m_y;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetPos(m_x, y);
        y += child->GetHeight() + gap;
    }
}

COLayoutVFixed::COLayoutVFixed(int x, int y, int width, int height, int step)
    : COLayout(x, y, width, height), m_step(step)
{
}

void COLayoutVFixed::ArrangeCollection(ICommonObjectCollection* collection)
{
    int i = 0;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(m_width);
        child->Arrange();
        // The child's height plays no part: m_y = 10 and a step of 30 give 10, 40 and 70.
        child->SetPos(m_x, m_y + i++ * m_step);
    }
}
