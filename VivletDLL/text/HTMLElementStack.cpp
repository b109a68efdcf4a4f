/*
 * Turns a flat vector of open elements into nested HTML. Element 0 is never closed, so whatever is
 * rendered has an element below to receive it. Close finds its target with Lowest or, for the
 * combined types, Combine, and then merges or renders from the top down until the target itself is
 * written. The order of the ElementType values matters: those from FontSpan on may change places
 * with elements above them, and those from FontSizeSpan on go through Combine.
 */
#include "text/HTMLElementStack.h"

#include "mfc/CString.h"
#include "text/FormattedTextApplication.h"

#include <algorithm>

namespace html {

namespace {

bool HasFace(int type)
{
    return type == FontSpan || type == FontSizeSpan || type == FontColorSpan || type == FontSizeColorSpan;
}

bool HasSize(int type)
{
    return type == SizeSpan || type == FontSizeSpan || type == SizeColorSpan || type == FontSizeColorSpan;
}

bool HasColor(int type)
{
    return type == ColorSpan || type == FontColorSpan || type == SizeColorSpan || type == FontSizeColorSpan;
}

// The type of a span that takes in another, or -1 when the two do not combine.
int MergedType(int lower, int upper)
{
    // Each row is lower type, upper type, result. The pairs share no property, so two spans that
    // both set a face, a size or a colour stay nested and the inner one keeps precedence.
    static const int table[][3] = {
        { FontSpan, SizeSpan, FontSizeSpan },
        { FontSpan, ColorSpan, FontColorSpan },
        { FontSpan, SizeColorSpan, FontSizeColorSpan },
        { SizeSpan, FontSpan, FontSizeSpan },
        { SizeSpan, ColorSpan, SizeColorSpan },
        { SizeSpan, FontColorSpan, FontSizeColorSpan },
        { ColorSpan, FontSpan, FontColorSpan },
        { ColorSpan, SizeSpan, SizeColorSpan },
        { ColorSpan, FontSizeSpan, FontSizeColorSpan },
        { FontSizeSpan, ColorSpan, FontSizeColorSpan },
        { FontColorSpan, SizeSpan, FontSizeColorSpan },
        { SizeColorSpan, FontSpan, FontSizeColorSpan },
    };
    for (const auto& row : table)
        if (row[0] == lower && row[1] == upper)
            return row[2];
    return -1;
}

} // namespace

Element Element::Size(int size, int lineHeight)
{
    Element e(SizeSpan);
    e.size = size;
    e.lineHeight = lineHeight;
    return e;
}

Element Element::Color(int color)
{
    Element e(ColorSpan);
    e.color = color;
    return e;
}

ElementStack::ElementStack(FormattedTextApplication& application) : m_application(application)
{
    m_elements.push_back(Element());
}

int ElementStack::Lowest(int type) const
{
    for (size_t i = 1; i < m_elements.size(); ++i)
        if (m_elements[i].type == type)
            return static_cast<int>(i);
    return -1;
}

// The pointer goes into the vector, so a later Push or Close may invalidate it.
Element* ElementStack::Find(int type)
{
    const int i = Lowest(type);
    return i < 0 ? nullptr : &m_elements[static_cast<size_t>(i)];
}

std::string ElementStack::Result()
{
    // Does nothing without an open table. With one, spans above it are still merged on the way
    // down, which the plain CloseTop loop below does not do.
    Close(Table);
    while (m_elements.size() > 1)
        CloseTop();
    return m_elements[0].content;
}

bool ElementStack::Merge(Element& lower, Element& upper)
{
    const int type = MergedType(lower.type, upper.type);
    // The lower span must be empty, or the upper style would spread to text written before the
    // upper span opened.
    if (type < 0 || !lower.content.empty())
        return false;
    lower.type = type;
    lower.content = std::move(upper.content);
    upper.content.clear();
    // upper.type is still the old type here, so only properties the upper span really sets are
    // copied; the others keep the lower span's values.
    if (HasFace(upper.type))
        lower.attributes = upper.attributes;
    if (HasSize(upper.type)) {
        lower.size = upper.size;
        lower.lineHeight = upper.lineHeight;
    }
    if (HasColor(upper.type))
        lower.color = upper.color;
    return true;
}

int ElementStack::Combine(int type)
{
    // The spans that take the others in, lowest first, and the one the scan stops at.
    std::vector<int> wanted;
    int last = ColorSpan;
    switch (type) {
    case FontSizeSpan:
        wanted = { FontSpan };
        last = SizeSpan;
        break;
    case FontColorSpan: wanted = { FontSpan }; break;
    case SizeColorSpan: wanted = { SizeSpan }; break;
    default: wanted = { FontSpan, SizeSpan }; break;
    }
    int anchor = -1, stop = -1;
    std::vector<int> found(wanted.size(), -1), others;
    for (size_t i = 1; i < m_elements.size() && stop < 0; ++i) {
        const Element& e = m_elements[i];
        const int at = static_cast<int>(i);
        // Tested before the wanted types, and it ends the scan. A wanted span that lies above the
        // stop is therefore not found, and the call returns -1 with nothing moved.
        if (e.type == last) {
            stop = at;
            continue;
        }
        auto w = std::find(wanted.begin(), wanted.end(), e.type);
        if (w != wanted.end() && found[static_cast<size_t>(w - wanted.begin())] < 0) {
            // Text already written directly in this span has only part of the combined style, so
            // the spans cannot become one.
            if (!e.content.empty())
                return -1;
            found[static_cast<size_t>(w - wanted.begin())] = at;
            if (anchor < 0)
                anchor = at;
        } else if (anchor >= 0) {
            if (!e.content.empty())
                return -1;
            others.push_back(at);
        }
    }
    if (stop < 0 || std::find(found.begin(), found.end(), -1) != found.end())
        return -1;
    // The other elements between move below the first span found, keeping their order.
    for (int at : others) {
        // With Text, FontSpan, Bold, SizeSpan and type FontSizeSpan, the anchor is 1 and Bold
        // moves there, giving Text, Bold, FontSpan, SizeSpan with the anchor at 2. Each move
        // shifts only elements below the old place, so the indices still waiting in others stay
        // right.
        Element moved = std::move(m_elements[static_cast<size_t>(at)]);
        m_elements.erase(m_elements.begin() + at);
        m_elements.insert(m_elements.begin() + anchor, std::move(moved));
        ++anchor;
    }
    // Now the spans found and the stop lie together from the anchor on.
    auto indexOf = [&](int t) {
        // Starting at the anchor skips a second span of a wanted type, which was moved below it
        // with the others.
        for (size_t i = static_cast<size_t>(anchor); i < m_elements.size(); ++i)
            if (m_elements[i].type == t)
                return static_cast<int>(i);
        return -1;
    };
    int target = indexOf(wanted[0]);
    for (int absorbed : { wanted.size() > 1 ? wanted[1] : -1, last }) {
        if (absorbed < 0)
            continue;
        const int at = indexOf(absorbed);
        // Cannot fail: the scan has shown the spans below the stop to be empty, and the types
        // reached here all have a row in the table. In the example above, FontSpan takes in
        // SizeSpan and index 2 is returned.
        Merge(m_elements[static_cast<size_t>(target)], m_elements[static_cast<size_t>(at)]);
        m_elements.erase(m_elements.begin() + at);
        if (at < target)
            --target;
    }
    return target;
}

void ElementStack::Close(int type)
{
    // A type that is not open, or spans that do not combine, leave the stack untouched.
    int target = type >= FontSizeSpan ? Combine(type) : Lowest(type);
    if (target < 0)
        return;
    if (type >= FontSpan) {
        // An empty element takes the content of the ones above it, which move below it.
        while (m_elements[static_cast<size_t>(target)].content.empty()
            && static_cast<size_t>(target) + 1 < m_elements.size()) {
            Element& above = m_elements[static_cast<size_t>(target) + 1];
            m_elements[static_cast<size_t>(target)].content = std::move(above.content);
            above.content.clear();
            std::swap(m_elements[static_cast<size_t>(target)], above);
            ++target;
        }
    }
    for (;;) {
        const size_t top = m_elements.size() - 1;
        // The size test keeps the text element out of merging. The target may take in the span
        // above it; it keeps its index and is rendered in the next round with the combined style.
        if (static_cast<int>(top) != target && m_elements.size() > 2
            && Merge(m_elements[top - 1], m_elements[top])) {
            m_elements.pop_back();
            continue;
        }
        CloseTop();
        if (static_cast<int>(top) == target)
            return;
    }
}

void ElementStack::CloseTop()
{
    // Removed before rendering, so that back() is then the element below. Callers make sure that
    // the text element is not the one on top.
    Element e = std::move(m_elements.back());
    m_elements.pop_back();
    m_elements.back().content += Render(e);
}

std::string ElementStack::Render(const Element& e)
{
    const std::string& a = e.attributes;
    const std::string& c = e.content;
    // The letter names the registry the number came from, so equal numbers from different
    // registries give different ids: font 3 is f3 and size 3 is s3.
    auto span = [&](char letter, int number) {
        return "<span id=" + std::string(1, letter) + std::to_string(number) + ">" + c + "</span>";
    };
    switch (e.type) {
    case Table: return "<table" + a + ">" + c + "</table>\r\n";
    case Row: return "\r\n<tr" + a + ">" + c + "</tr>";
    case Cell:
        return "\r\n<td" + a + ">" + c + static_cast<const char*>(m_application.GetClearpixelTag(0, false)) + "</td>";
    case Paragraph: return "<p" + a + ">" + c + "</p>";
    default: break;
    }
    // Stands before the registry calls, so an empty span leaves no markup and requests no style
    // number. Table parts and paragraphs are handled above because they are written even when
    // empty.
    if (c.empty() || e.type == Text)
        return c;
    KwString face(a.c_str());
    switch (e.type) {
    case FontSpan: return span('f', m_application.GetFontId(a.c_str()));
    case SizeSpan: return span('s', m_application.GetSizeId(e.size, e.lineHeight));
    case ColorSpan: return span('c', m_application.GetColorId(e.color));
    case Bold: return "<b>" + c + "</b>";
    case Italic: return "<i>" + c + "</i>";
    case Underline: return "<u>" + c + "</u>";
    case Link: return "<a " + a + ">" + c + "</a>";
    case FontSizeSpan: return span('a', m_application.GetFontSizeId(face, e.size, e.lineHeight));
    case FontColorSpan: return span('b', m_application.GetFontColorId(face, e.color));
    case SizeColorSpan: return span('e', m_application.GetSizeColorId(e.size, e.lineHeight, e.color));
    default: return span('g', m_application.GetFontSizeColorId(face, e.size, e.lineHeight, e.color));
    }
}

} // namespace html
