// Pictures of documents on the fake fonts, and their layout written out as text.
//
// Fake Arial at 12 points is 16 pixels: ascent 13, descent 4, so a line is 17 rows; advances
// are 8 pixels for codes = 0 mod 3 ("c", "i", "o", "x", "-"), 10 for 1 mod 3 ("a", "d"), 11 for
// 2 mod 3 ("b", "e"), and 4 for the space.
#pragma once

#include "FormattedTextFixture.h"

#include "text/FormattedTextPicture.h"

#include <memory>
#include <sstream>
#include <string>

namespace vivlet::test {

inline std::unique_ptr<FormattedTextPicture> PictureOf(FormattedText& text, int width, int align = 0,
    bool allowSpecialBreaks = false, int maximumLines = 0)
{
    return std::make_unique<FormattedTextPicture>(&text, width, 100, align, allowSpecialBreaks, maximumLines);
}

// Paragraph by paragraph "top+height:" then each line as "first-last w=width @pos,pos,..."
// with positions in pixels when they are whole, else in quarters ("12.25").
inline std::string LayoutOf(const FormattedTextPicture& picture)
{
    std::ostringstream out;
    for (int p = 0; p < picture.GetNumOfParagraphLayouts(); ++p) {
        const FormattedTextPicture::ParagraphLayout* layout = picture.GetParagraphLayout(p);
        if (p)
            out << " | ";
        out << layout->top << "+" << layout->height << ":";
        for (const auto& line : layout->lines) {
            out << " [" << line.first << "-" << line.last << " w=" << line.width / 4.0 << " @";
            for (size_t i = 0; i < line.positions.size(); ++i)
                out << (i ? "," : "") << line.positions[i] / 4.0;
            out << "]";
        }
    }
    return out.str();
}

inline FormattedText::Absatz Aligned(int alignment, int left = 0, int first = 0, int right = 0)
{
    FormattedText::Absatz format(alignment, 0);
    format.leftIndent = left;
    format.firstIndent = first;
    format.rightIndent = right;
    return format;
}

} // namespace vivlet::test
