/*
 * Hands the layout's width and height to each living child; the classes differ in where they then
 * put it. CONoLayout and COLayoutSizeOnly work only while the changed flag is set and clear it
 * afterwards. The right-aligned pair ignores the flag and keeps a pointer to its collection, so
 * that a new area takes effect at once.
 */
#include "commonobject/COLayoutFill.h"

#include "commonobject/ICommonObject.h"

CONoLayout::CONoLayout(int x, int y, int width, int height) : COLayout(x, y, width, height)
{
}

void CONoLayout::ArrangeCollection(ICommonObjectCollection* collection)
{
    if (!IsChanged())
        return;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetPos(m_x, m_y);
        child->SetWidth(m_width);
        child->SetHeight(m_height);
    }
    ClearChanged();
}

COLayoutSizeOnly::COLayoutSizeOnly() : COLayoutSizeOnly(0, 0)
{
}

COLayoutSizeOnly::COLayoutSizeOnly(int width, int height) : COLayout(0, 0, width, height)
{
}

void COLayoutSizeOnly::ArrangeCollection(ICommonObjectCollection* collection)
{
    if (!IsChanged())
        return;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(m_width);
        child->SetHeight(m_height);
    }
    ClearChanged();
}

COLayoutRightBottom::COLayoutRightBottom(ICommonObjectCollection* collection, int x, int y, int width, int height)
    : COLayoutRightBottom(collection, x, y, width, height, false)
{
}

COLayoutRightBottom::COLayoutRightBottom(ICommonObjectCollection* collection, int x, int y, int width, int height,
    bool top)
    : COLayout(x, y, width, height), m_collection(collection), m_top(top)
{
    // A virtual call in a constructor runs this class's version, not an override, so the top
    // variant is chosen by m_top, which must be set by now.
    if (m_collection)
        ArrangeCollection(m_collection);
}

void COLayoutRightBottom::Reinit(int x, int y, int width, int height)
{
    // The new area has to be stored first, because arranging reads it.
    COLayout::Reinit(x, y, width, height);
    if (m_collection)
        ArrangeCollection(m_collection);
}

void COLayoutRightBottom::ArrangeCollection(ICommonObjectCollection* collection)
{
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(m_width);
        child->SetHeight(m_height);
        // The size is read back after setting it, so a child that ends up at 150 in a width of 200
        // still touches the right edge, at x = 50.
        int y = m_top ? m_y + m_height - child->GetHeight() : m_y;
        child->SetPos(m_x + m_width - child->GetWidth(), y);
    }
}

COLayoutRightTop::COLayoutRightTop(ICommonObjectCollection* collection, int x, int y, int width, int height)
    : COLayoutRightBottom(collection, x, y, width, height, true)
{
}
