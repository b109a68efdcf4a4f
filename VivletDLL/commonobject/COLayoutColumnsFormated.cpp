/*
 * Flows children into lines inside the collection's frame offsets and answers from the recorded
 * lines where a new child belongs. ArrangeCollection measures the children and decides on the
 * breaks; ArrangeLine then places a run of siblings and appends it to m_lines.
 * GetObjectBeforePosition arranges first if the changed flag is set, so that it searches current
 * lines. The free layout replaces the flow with a shift by the change in height. Both Recalc
 * methods measure the children through ChildBox, at the positions they have.
 */
#include "commonobject/COLayoutColumnsFormated.h"

#include "commonobject/ICommonObject.h"

#include <algorithm>
#include <climits>

namespace {

// The bounding box of the living children that have a size, after their own Recalc.
struct ChildBox {
    // While this is false the edges still hold their extreme start values, and right - left would
    // overflow, so it must be tested first.
    bool any = false;
    int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;

    explicit ChildBox(ICommonObjectCollection* collection)
    {
        for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
            child->Recalc();
            int width = child->GetWidth(), height = child->GetHeight();
            // A child without a size must not stretch the box by its position alone.
            if (width <= 0 || height <= 0)
                continue;
            POINT pos = child->GetPos();
            any = true;
            left = std::min<int>(left, pos.x);
            bottom = std::min<int>(bottom, pos.y);
            right = std::max<int>(right, pos.x + width);
            top = std::max<int>(top, pos.y + height);
        }
    }
};

} // namespace

COLayoutColumnsFormated::COLayoutColumnsFormated(int x, int y, int width, int height, int hSpacing, int vSpacing,
    Alignment alignment, YAlignment yAlignment)
    : COLayoutColumns(x, y, width, height, hSpacing, vSpacing, alignment, yAlignment)
{
    m_lines.reserve(100);
}

void COLayoutColumnsFormated::ArrangeCollection(ICommonObjectCollection* collection)
{
    if (!IsChanged())
        return;
    // Left and right offsets narrow the lines, and the top offset lowers them: a width of 300 with
    // left 10 and right 20 leaves 270.
    COLayoutInfo frame = COLayoutInfo::Of(collection);
    int left = frame.offset[0], top = frame.offset[1];
    int available = m_width - left - frame.offset[2];
    int lineTop = m_y + m_height;
    m_lineCount = 0;
    // The lines hold plain pointers to children, so those of the previous arrangement are dropped
    // before new ones are recorded.
    m_lines.clear();
    int lineAlignment = m_alignment, defaultAlignment = m_alignment;
    ICommonObject* lineStart = nullptr;
    int cursor = 0;
    bool breakAfter = false;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(available);
        child->Arrange();
        bool forced = breakAfter || COLayoutInfo::HasLineControl(child, 'p');
        breakAfter = false;
        // The child that does not fit is passed as the excluded end and opens the next line. With
        // 100 available, a cursor of 60, a spacing of 5 and a child of 40, 105 > 100 breaks.
        if (lineStart && (forced || cursor + m_hSpacing + child->GetWidth() > available)) {
            int height = ArrangeLine(lineStart, child, lineAlignment, left, lineTop - top, available, m_hSpacing);
            ++m_lineCount;
            lineTop -= height + m_vSpacing;
            lineStart = nullptr;
        } else if (lineStart) {
            cursor += m_hSpacing + child->GetWidth();
        }
        // Reached by the first child and directly after a break; resetting the alignment ends the
        // effect of a lower-case letter in the line before.
        if (!lineStart) {
            lineStart = child;
            lineAlignment = defaultAlignment;
            cursor = child->GetWidth();
        }
        ReadLineControl(child, lineAlignment, defaultAlignment, breakAfter);
    }
    // Also runs without children and then records a line whose first and last are null, so the
    // line count is at least 1 after arranging.
    ArrangeLine(lineStart, nullptr, defaultAlignment, left, lineTop - top, available, m_hSpacing);
    ++m_lineCount;
    ClearChanged();
}

int COLayoutColumnsFormated::ArrangeLine(ICommonObject* first, ICommonObject* stop, int alignment, int x0, int top,
    int width, int hSpacing)
{
    int lineHeight = 0, count = 0, total = 0;
    ICommonObject* last = nullptr;
    for (ICommonObject* child = first; child && child != stop; child = child->GetNextLivingSibling()) {
        lineHeight = std::max(lineHeight, child->GetHeight());
        total += child->GetWidth();
        ++count;
        last = child;
    }
    // The max keeps an empty line from getting a negative spacing.
    int spacing = hSpacing * std::max(count - 1, 0);
    int x = x0;
    // Negative means that no space is spread. A block line wider than the area ends up negative
    // too and falls back to the normal spacing.
    int blockSpace = -1;
    switch (alignment) {
    case Right: x += width - spacing - total; break;
    case Centre: x += (width - spacing - total) / 2; break;
    case Block: blockSpace = width - total; break;
    default: break;
    }
    int bottom = top - lineHeight;
    int k = 0;
    for (ICommonObject* child = first; child && child != stop; child = child->GetNextLivingSibling(), ++k) {
        int h = child->GetHeight();
        int y;
        switch (m_yAlignment) {
        case Top: y = bottom + lineHeight - h; break;
        case Bottom: y = m_alignOnSingleItem ? bottom + h - m_height : bottom; break;
        // For a single item the child is centred in the layout's whole height below top: top 100,
        // height 100 and a child of 40 give y = 30. Otherwise it is centred in the line.
        case YCentre: y = m_alignOnSingleItem ? top - m_height + (m_height - h) / 2 : bottom + (lineHeight - h) / 2; break;
        default: y = bottom; break;
        }
        int gapShare = blockSpace >= 0 ? BlockShare(k, count, blockSpace) : k * hSpacing;
        // m_x is added only here, so the recorded startX and endX do not include it.
        child->SetPos(m_x + x + gapShare, y);
        x += child->GetWidth();
    }
    // With a height of 0 the recorded bottom equals top, and the next line drops by m_vSpacing
    // alone.
    int height = m_yAlignment == Top && m_alignOnSingleItem ? 0 : lineHeight;
    Line line;
    line.first = first;
    line.last = last;
    line.top = top;
    line.startX = x0;
    line.bottom = top - height;
    line.endX = x;
    m_lines.push_back(line);
    return height;
}

ICommonObject* COLayoutColumnsFormated::GetObjectBeforePosition(ICommonObjectCollection* collection, int px, int py)
{
    if (IsChanged())
        ArrangeCollection(collection);
    ICommonObject* previousLast = nullptr;
    for (const Line& line : m_lines) {
        // In the gap above a line the child goes behind the previous line's last one: with a
        // spacing of 10 and a line top of 80, y = 85 lies in the gap. Above the first line this
        // gives null, which means first.
        if (py > line.top && py - line.top < m_vSpacing)
            return previousLast;
        if (py < line.top && py > line.bottom) {
            // Starting with the previous line's last child covers a point left of every child in
            // this line.
            ICommonObject* answer = previousLast;
            for (ICommonObject* child = line.first; child; child = child->GetNextLivingSibling()) {
                if (child->GetPos().x < px)
                    answer = child;
                if (child == line.last)
                    break;
            }
            return answer;
        }
        previousLast = line.last;
    }
    // Below the last line, the new child goes to the end.
    if (!m_lines.empty() && py < m_lines.back().top)
        return m_lines.back().last;
    return nullptr;
}

void COLayoutColumnsFormated::SetMinWidthAndHeight(int width, int height)
{
    m_minWidth = width;
    m_minHeight = height;
}

int COLayoutColumnsFormated::GetMinHeight()
{
    return m_minHeight;
}

int COLayoutColumnsFormated::GetMinWidth()
{
    return m_minWidth;
}

int COLayoutColumnsFormated::GetLines()
{
    return m_lineCount;
}

void COLayoutColumnsFormated::AlignYOnSingleItem(bool on)
{
    m_alignOnSingleItem = on;
}

bool COLayoutColumnsFormated::Recalc(ICommonObjectCollection* collection, int& width, int& height, int extraWidth,
    int extraHeight)
{
    ChildBox box(collection);
    width = (box.any ? box.right - box.left : 0) + extraWidth;
    height = (box.any ? box.top - box.bottom : 0) + extraHeight;
    return true;
}

COLayoutFree::COLayoutFree(int x, int y, int width, int height)
    : COLayoutColumnsFormated(x, y, width, height, 0, 0, Left, Top), m_previousWidth(width)
{
}

ICommonObject* COLayoutFree::GetObjectBeforePosition(ICommonObjectCollection*, int, int)
{
    return nullptr;
}

void COLayoutFree::SetWidth(int width)
{
    m_previousWidth = m_width;
    COLayoutColumnsFormated::SetWidth(width);
}

void COLayoutFree::SetHeight(int height)
{
    // Compares with the height at the last arrangement, not with m_height, so several changes in
    // between add up to one shift.
    if (m_previousHeight != height)
        m_heightChanged = true;
    COLayoutColumnsFormated::SetHeight(height);
}

void COLayoutFree::ArrangeCollection(ICommonObjectCollection* collection)
{
    // A previous height of 0 means nothing has been arranged yet, so the first call only notes the
    // height. Later, growing from 100 to 130 moves a child from y = 80 to 110, still 20 below the
    // top.
    if (m_heightChanged && m_previousHeight != 0) {
        int dy = m_height - m_previousHeight;
        for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
            POINT pos = child->GetPos();
            child->SetPos(pos.x, pos.y + dy);
        }
    }
    m_heightChanged = false;
    m_previousHeight = m_height;
}

bool COLayoutFree::Recalc(ICommonObjectCollection* collection, int& width, int& height, int, int)
{
    ChildBox box(collection);
    if (!box.any) {
        width = height = 0;
        return true;
    }
    // The incoming height is read to find the collection's top edge, so the caller must set it.
    // The box is stretched to that edge and to the left one: at (0, 0) with height 100, a child
    // spanning x 20 to 50 and y 30 to 60 gives 50 by 70.
    POINT own = collection->GetPos();
    int left = std::min<int>(box.left, own.x), right = std::max<int>(box.right, own.x);
    int bottom = std::min<int>(box.bottom, own.y + height), top = std::max<int>(box.top, own.y + height);
    width = right - left;
    height = top - bottom;
    return true;
}
