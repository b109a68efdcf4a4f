/*
 * Holds a layout's area and its changed flag, and decodes the additional data by which children
 * steer their placement. SetPos, SetWidth and SetHeight all go through the virtual Reinit, so an
 * override of that one method sees each of these changes. The flag is raised here and left
 * standing until a derived class clears it after arranging.
 */
#include "commonobject/COLayout.h"

#include "commonobject/ICommonObject.h"

#include <cstdint>
#include <cstring>

COLayout::COLayout(int x, int y, int width, int height) : m_x(x), m_y(y), m_width(width), m_height(height)
{
}

void COLayout::Reinit(int x, int y, int width, int height)
{
    // Must come before the assignments, which overwrite the old size it compares with.
    if (width != m_width || height != m_height)
        m_changed = true;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
}

void COLayout::SetPos(int x, int y)
{
    Reinit(x, y, m_width, m_height);
}

void COLayout::SetWidth(int width)
{
    Reinit(m_x, m_y, width, m_height);
}

void COLayout::SetHeight(int height)
{
    Reinit(m_x, m_y, m_width, height);
}

void COLayout::GroupChanged()
{
    m_changed = true;
}

ICommonObject* COLayout::GetObjectBeforePosition(ICommonObjectCollection* collection, int x, int y)
{
    ICommonObject* passed = nullptr;
    ICommonObject* child = collection->GetFirstLivingChild();
    // With y growing upwards, this skips the children above y: for rows at 80 and 40 and y = 50,
    // it passes the row at 80 and stops at the first child at 40.
    while (child && child->GetPos().y > y) {
        passed = child;
        child = child->GetNextLivingSibling();
    }
    if (!child)
        return passed;
    int rowY = child->GetPos().y;
    while (child && child->GetPos().x <= x && child->GetPos().y >= rowY) {
        passed = child;
        child = child->GetNextLivingSibling();
    }
    return passed;
}

void COLayout::SetScrollX(int, int)
{
}

void COLayout::SetScrollY(int, int)
{
}

bool COLayout::IsChanged()
{
    return m_changed;
}

COLayoutInfo COLayoutInfo::Of(ICommonObject* child)
{
    COLayoutInfo info;
    long length = 0;
    // Data shorter than four 32-bit values leaves the offsets at 0.
    if (void* offsets = child->GetAdditionalData("bLyFO", &length); offsets && length >= 16) {
        int32_t values[4];
        std::memcpy(values, offsets, sizeof values);
        for (int i = 0; i < 4; ++i)
            info.offset[i] = values[i];
    }
    if (auto* anchor = static_cast<const char*>(child->GetAdditionalData("sLyXY", &length)); anchor && length >= 2) {
        info.horizontal = anchor[0];
        info.vertical = anchor[1];
    }
    return info;
}

bool COLayoutInfo::HasLineControl(ICommonObject* child, char letter)
{
    long length = 0;
    auto* text = static_cast<const char*>(child->GetAdditionalData("sLyJI", &length));
    return text && std::memchr(text, letter, static_cast<size_t>(length)) != nullptr;
}
