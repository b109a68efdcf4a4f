// The geometric questions of editors: what lies under a point, where a character lies, and
// where the caret goes one line up or down.
#include "text/FormattedTextPicture.h"

#include "imaging/CRect2.h"
#include "imaging/ShapePicture.h"
#include "text/LiveFont.h"

#include <algorithm>

namespace {

// The end of the marker that moves: caret movement and the remembered column both start from it,
// while the other end stays put.
FormattedText::Position ActiveEnd(const FormattedText::Marker& m)
{
    return m.cursorAtStart ? m.start : m.end;
}

} // namespace

// Rows count upwards from the bottom of the picture, while the tops of paragraphs and lines count
// downwards, so each lower edge is m_height minus top minus height. The allowed span starts as the
// full width plus 5 pixels on both sides, and the line at the point's row can only widen it. With
// a width of 200 and a line ending at position 1000, right becomes max(205, 255) = 255.
int FormattedTextPicture::IsPointWithinPixels(int x, int y, long, CRect2* clip)
{
    const int row = y + m_hotY;
    int left = -5, right = m_origWidth + 5;
    for (const ParagraphLayout* p : m_paragraphs) {
        // Paragraphs run from top to bottom, so the first one whose lower edge is not above the
        // row is the one wanted.
        if (m_height - p->top - p->height > row)
            continue;
        const LineLayout* hit = nullptr;
        for (const LineLayout& line : p->lines)
            if (m_height - p->top - line.top - line.ascent - line.descent <= row) {
                hit = &line;
                break;
            }
        if (!hit)
            continue;
        // Positions are in quarter pixels, hence the division by 4 before the 5 pixel margin is
        // applied.
        left = std::min(left, hit->positions.front() / 4 - 5);
        right = std::max(right, hit->positions.back() / 4 + 5);
        break;
    }
    int lower = 0, upper = m_origHeight;
    // The clip rectangle counts upwards too, with bottom as the smaller value. It is applied after
    // the widening, so a line that sticks out does not reach past it.
    if (clip) {
        left = std::max(left, clip->left);
        right = std::min(right, clip->right);
        lower = std::max(0, clip->bottom);
        upper = clip->top;
    }
    return left <= x && x < right && lower <= row && row < upper;
}

// Half the width in pixels of the picture drawn at this position; the low two bits of the position
// pick the picture for that quarter-pixel offset. Without a character or a picture the result is
// 0, and callers then compare with the character's left edge.
int FormattedTextPicture::HalfGlyphWidth(int paragraph, int index, int position)
{
    const FormattedText::Zeichen* c = m_text->GetPar(paragraph)->GetChar(index);
    ShapePicture* picture = c ? LiveFontAt(paragraph, index)->GetGlyph(c->code)->GetPicture(position & 3) : nullptr;
    return picture ? picture->GetOrigXSize() / 2 : 0;
}

// Picks the first character whose middle is at or right of xPos. With positions 0, 40, 80 and
// glyphs 10 pixels wide, the middles are 5, 15 and 25, so xPos 12 gives the second character.
// Characters without visible selection are passed over.
int FormattedTextPicture::TargetInLine(int paragraph, const LineLayout& line, int xPos)
{
    FormattedText::Absatz* par = m_text->GetPar(paragraph);
    for (int i = line.first; i < line.last; ++i) {
        const int pos = line.positions[static_cast<size_t>(i - line.first)];
        if ((pos >> 2) + HalfGlyphWidth(paragraph, i, pos) >= xPos && !par->GetChar(i)->HasNoVisibleSelection())
            return i;
    }
    // The line's last character is the fallback, which is why the loop stops before it. The index
    // after it would already belong to the next line. In an empty line last is first - 1, and the
    // maximum keeps the result at first.
    return std::max(line.last, line.first);
}

// Finds the paragraph, then the line, then the character. Here y is compared with the lower edges
// as given, without the m_hotY that IsPointWithinPixels adds. A y below everything keeps the
// preset paragraph and its last line.
FormattedText::Position FormattedTextPicture::GetPositionFromOffset(int x, int y, bool stopAtLineEnd)
{
    const int count = static_cast<int>(m_paragraphs.size());
    if (count == 0)
        return FormattedText::Position(0, 0);
    // The last laid-out paragraph is never the answer (an editor's empty final paragraph); with
    // fewer than two the first one is.
    int paragraph = std::max(count - 2, 0);
    for (int i = 0; i < count - 1; ++i) {
        const ParagraphLayout* p = m_paragraphs[static_cast<size_t>(i)];
        if (m_height - p->top - p->height <= y) {
            paragraph = i;
            break;
        }
    }
    const ParagraphLayout* p = m_paragraphs[static_cast<size_t>(paragraph)];
    if (p->lines.empty())
        return FormattedText::Position(paragraph, 0);
    size_t lineIndex = p->lines.size() - 1;
    for (size_t l = 0; l < p->lines.size(); ++l) {
        const LineLayout& line = p->lines[l];
        if (m_height - p->top - line.top - line.ascent - line.descent <= y) {
            lineIndex = l;
            break;
        }
    }
    const LineLayout& line = p->lines[lineIndex];
    // Left of the picture the line's first character is taken without asking whether it has a
    // visible selection.
    if (x < 0)
        return FormattedText::Position(paragraph, line.first);
    FormattedText::Absatz* par = m_text->GetPar(paragraph);
    // Unlike TargetInLine, this loop includes the last character, so falling through means that x
    // lies beyond the middle of every selectable character in the line.
    for (int i = line.first; i <= line.last; ++i) {
        const int pos = line.positions[static_cast<size_t>(i - line.first)];
        if ((pos >> 2) + HalfGlyphWidth(paragraph, i, pos) >= x && !par->GetChar(i)->HasNoVisibleSelection())
            return FormattedText::Position(paragraph, i);
    }
    if (stopAtLineEnd && line.last >= line.first)
        return FormattedText::Position(paragraph, line.last);
    // Past the end of a wrapped line the answer is the next index, which is the first character of
    // the following line.
    if (lineIndex + 1 < p->lines.size())
        return FormattedText::Position(paragraph, line.last + 1);
    // Reached only when a single paragraph is laid out, so there is no next one to move to. An
    // empty line has last = -1, which the maximum turns into 0.
    if (paragraph == count - 1)
        return FormattedText::Position(paragraph, std::max(line.last, 0));
    return FormattedText::Position(paragraph + 1, 0);
}

// Gives the character's left edge in pixels and the lower edge of its line, counted upwards. A
// position that lies on no line gives -1, -1.
tagPOINT32 FormattedTextPicture::GetOffsetFromPosition(FormattedText::Position position)
{
    const LineLayout* line = LineOf(position);
    if (!line)
        return tagPOINT32 { -1, -1 };
    const ParagraphLayout* p = m_paragraphs[static_cast<size_t>(position.paragraph)];
    return tagPOINT32 { line->positions[static_cast<size_t>(position.index - line->first)] / 4,
        m_height - p->top - line->top - line->ascent - line->descent };
}

int FormattedTextPicture::GetLineIndex(FormattedText::Position position)
{
    int index = 0;
    LineOf(position, &index);
    return index;
}

int FormattedTextPicture::GetParagraphHeight(int paragraph)
{
    const ParagraphLayout* p = GetParagraphLayout(paragraph);
    return p ? p->height : 0;
}

// Spans the first to the last character of the line holding the position. A position on no line
// falls back to the paragraph's first line; without any layout the marker is empty and stays at
// the position.
FormattedText::Marker FormattedTextPicture::GetLineMarker(FormattedText::Position position)
{
    const ParagraphLayout* p = GetParagraphLayout(position.paragraph);
    if (!p || p->lines.empty())
        return FormattedText::Marker(position, position, false);
    const LineLayout* line = LineOf(position);
    if (!line)
        line = &p->lines.front();
    return FormattedText::Marker(FormattedText::Position(position.paragraph, line->first),
        FormattedText::Position(position.paragraph, line->last), false);
}

// Stores the column that CursorUp and CursorDown aim for, so it has to be set before they are
// called. They take the marker by value and leave its xPos alone, so a caller that keeps it can
// pass through a short line and come back to the old column.
void FormattedTextPicture::SetXPosOfMarker(FormattedText::Marker& marker)
{
    const FormattedText::Position end = ActiveEnd(marker);
    const ParagraphLayout* p = GetParagraphLayout(end.paragraph);
    if (!p || p->lines.empty()) {
        marker.xPos = 0;
        return;
    }
    const LineLayout* line = LineOf(end);
    if (!line)
        line = &p->lines.front();
    // The upper bound is the extra entry at the end of positions, the right edge of the line, so
    // an index past the last character is still valid.
    const int i = std::clamp(end.index - line->first, 0, static_cast<int>(line->positions.size()) - 1);
    marker.xPos = line->positions[static_cast<size_t>(i)] / 4;
}

FormattedText::Position FormattedTextPicture::CursorUp(FormattedText::Marker marker)
{
    const FormattedText::Position end = ActiveEnd(marker);
    if (!GetParagraphLayout(end.paragraph))
        return end;
    const int lineIndex = GetLineIndex(end);
    int paragraph = end.paragraph, target = lineIndex - 1;
    // From a paragraph's first line the caret goes to the last line of the paragraph before. At
    // the very top, or if that paragraph has no lines, it stays where it is.
    if (lineIndex == 0) {
        if (paragraph == 0)
            return end;
        --paragraph;
        const ParagraphLayout* before = GetParagraphLayout(paragraph);
        if (!before || before->lines.empty())
            return end;
        target = static_cast<int>(before->lines.size()) - 1;
    }
    const LineLayout& line = m_paragraphs[static_cast<size_t>(paragraph)]->lines[static_cast<size_t>(target)];
    return FormattedText::Position(paragraph, TargetInLine(paragraph, line, marker.xPos));
}

FormattedText::Position FormattedTextPicture::CursorDown(FormattedText::Marker marker)
{
    const FormattedText::Position end = ActiveEnd(marker);
    const ParagraphLayout* p = GetParagraphLayout(end.paragraph);
    if (!p)
        return end;
    const int lineIndex = GetLineIndex(end);
    int paragraph = end.paragraph, target = lineIndex + 1;
    // The mirror of CursorUp: after the last line comes the first line of the next paragraph, and
    // without such a paragraph the caret does not move.
    if (target >= static_cast<int>(p->lines.size())) {
        const ParagraphLayout* after = GetParagraphLayout(paragraph + 1);
        if (!after || after->lines.empty())
            return end;
        ++paragraph;
        target = 0;
    }
    const LineLayout& line = m_paragraphs[static_cast<size_t>(paragraph)]->lines[static_cast<size_t>(target)];
    return FormattedText::Position(paragraph, TargetInLine(paragraph, line, marker.xPos));
}
