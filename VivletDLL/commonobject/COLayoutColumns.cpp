/*
 * Flows children into lines from the top edge downwards. The base class places each child at once
 * and corrects the whole line when it closes, while the fixed-height class collects a line first
 * and leaves the placing to PlaceLine. Both do nothing unless the changed flag is set, and clear
 * it at the end.
 */
#include "commonobject/COLayoutColumns.h"

#include "commonobject/ICommonObject.h"

#include <algorithm>
#include <cstring>

COLayoutColumns::COLayoutColumns(int x, int y, int width, int height, int hSpacing, int vSpacing,
    Alignment alignment, YAlignment yAlignment)
    : COLayout(x, y, width, height), m_hSpacing(hSpacing), m_vSpacing(vSpacing), m_alignment(alignment),
      m_yAlignment(yAlignment)
{
}

void COLayoutColumns::ReadLineControl(ICommonObject* child, int& lineAlignment, int& defaultAlignment,
    bool& breakAfter)
{
    long length = 0;
    auto* text = static_cast<const char*>(child->GetAdditionalData("sLyJI", &length));
    if (!text)
        return;
    auto has = [&](char letter) { return std::memchr(text, letter, static_cast<size_t>(length)) != nullptr; };
    static const struct {
        char letter;
        int alignment;
    } kUpper[] = {{'C', Centre}, {'L', Left}, {'R', Right}, {'B', Block}},
      kLower[] = {{'c', Centre}, {'l', Left}, {'r', Right}, {'b', Block}};
    // The order of the table decides, not the order in the text: "LC" gives Centre, because 'C' is
    // looked up first.
    for (auto [letter, alignment] : kUpper)
        if (has(letter)) {
            lineAlignment = defaultAlignment = alignment;
            break;
        }
    // Runs second so that a lower-case letter overrides the upper-case one for this line only:
    // "Cr" puts this line right and centres the later ones.
    for (auto [letter, alignment] : kLower)
        if (has(letter)) {
            lineAlignment = alignment;
            break;
        }
    if (has('q'))
        breakAfter = true;
}

void COLayoutColumns::ArrangeCollection(ICommonObjectCollection* collection)
{
    if (!IsChanged())
        return;
    int lineTop = m_y + m_height;
    int cursor = 0;
    int lineEnd = 0;
    m_lineHeight = 0;
    std::vector<ICommonObject*> line;
    bool breakRequested = false;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(m_width);
        COLayoutInfo info = COLayoutInfo::Of(child);
        const int* o = info.offset;
        if (COLayoutInfo::HasLineControl(child, 'p'))
            breakRequested = true;
        // The width test is skipped while cursor is 0, so a child wider than the area is still
        // placed. With a width of 100, a cursor of 70 and a child of 40, 110 > 100 closes the
        // line.
        if ((cursor != 0 && cursor + child->GetWidth() + o[2] > m_width) || breakRequested) {
            int shift = m_width - lineEnd + o[0] + m_hSpacing;
            int count = static_cast<int>(line.size());
            for (int k = 0; k < count; ++k) {
                int dx;
                switch (m_alignment) {
                case Left: dx = 0; break;
                case Centre: dx = shift / 2; break;
                case Block: dx = BlockShare(k, count, shift); break;
                default: dx = shift; break;
                }
                // The children were placed at the line's top edge because its height was not yet
                // known. Now they drop by it: from y = 100 to 80 for a line height of 20.
                POINT pos = line[k]->GetPos();
                line[k]->SetPos(pos.x + dx, pos.y - m_lineHeight);
            }
            lineTop -= m_lineHeight + m_vSpacing;
            cursor = lineEnd = m_lineHeight = 0;
            line.clear();
            breakRequested = false;
        }
        child->SetPos(cursor + o[0], lineTop + o[1]);
        // Arrange comes before width and height are read, so the size it leaves the child with
        // counts for the line.
        child->Arrange();
        lineEnd = cursor + child->GetWidth() + o[2] + m_hSpacing;
        cursor = lineEnd;
        m_lineHeight = std::max(m_lineHeight, child->GetHeight() + o[3]);
        line.push_back(child);
        if (COLayoutInfo::HasLineControl(child, 'q'))
            breakRequested = true;
    }
    // No break closed the last line, so its children still have to drop by the line height.
    for (ICommonObject* child : line) {
        POINT pos = child->GetPos();
        child->SetPos(pos.x, pos.y - m_lineHeight);
    }
    ClearChanged();
}

// The line height unit is kept in the base's m_vSpacing, where PlaceLine reads it; lines therefore
// follow each other without an extra gap.
COLayoutColumnsFixedLineHeight::COLayoutColumnsFixedLineHeight(int x, int y, int width, int height, int hSpacing,
    int lineHeight, Alignment alignment)
    : COLayoutColumns(x, y, width, height, hSpacing, lineHeight, alignment, Bottom)
{
}

void COLayoutColumnsFixedLineHeight::ArrangeCollection(ICommonObjectCollection* collection)
{
    if (!IsChanged())
        return;
    int lineTop = m_y + m_height;
    int lineAlignment = m_alignment;
    int defaultAlignment = m_alignment;
    int cursor = 0;
    bool breakAfter = false;
    std::vector<ICommonObject*> line;
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        child->SetWidth(m_width);
        child->Arrange();
        bool forced = breakAfter || COLayoutInfo::HasLineControl(child, 'p');
        breakAfter = false;
        if (!line.empty()) {
            // One more than the width makes a forced break pass the same test as a line that is
            // full. On an empty line a forced break has no effect.
            cursor = forced ? m_width + 1 : cursor + m_hSpacing + child->GetWidth();
            if (cursor > m_width) {
                lineTop -= PlaceLine(line, lineAlignment, lineTop);
                line.clear();
                // Drops a lower-case letter's alignment, which held for the closed line only.
                lineAlignment = defaultAlignment;
            }
        }
        if (line.empty())
            cursor = child->GetWidth();
        line.push_back(child);
        ReadLineControl(child, lineAlignment, defaultAlignment, breakAfter);
    }
    if (!line.empty())
        PlaceLine(line, defaultAlignment, lineTop);
    ClearChanged();
}

int COLayoutColumnsFixedLineHeight::PlaceLine(const std::vector<ICommonObject*>& line, int alignment, int top)
{
    int unit = m_vSpacing;
    int tallest = 0, total = 0;
    for (ICommonObject* child : line) {
        tallest = std::max(tallest, child->GetHeight());
        total += child->GetWidth();
    }
    int height = unit;
    // Rounds up to whole units: a unit of 20 and a tallest child of 45 give 60. The test for a
    // positive unit keeps the loop from running forever.
    if (unit > 0)
        while (height < tallest)
            height += unit;
    else
        height = tallest; // without a unit the line is as tall as its tallest child
    m_lineHeight = height;
    int count = static_cast<int>(line.size());
    // The space left beside children and normal gaps: width 200, three children totalling 120 and
    // a spacing of 10 leave 60, so a centred line starts at 30.
    int free = m_width - total - m_hSpacing * (count - 1);
    int x = 0;
    if (alignment == Right)
        x += free;
    else if (alignment == Centre)
        x += free / 2;
    for (int k = 0; k < count; ++k) {
        // x sums only the widths of the children before k, and gapShare adds all the gaps before
        // it. A block line ignores m_hSpacing: 80 spread over three children gives 0, 40 and 80.
        int gapShare = alignment == Block ? BlockShare(k, count, m_width - total) : k * m_hSpacing;
        line[k]->SetPos(x + gapShare, top - height);
        x += line[k]->GetWidth();
    }
    return height;
}
