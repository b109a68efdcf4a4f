// The open elements of the HTML export, bottom first, each holding the HTML of what was closed
// inside it. Closing an element renders everything above it into the element below; spans closed
// together are merged into one span of a combined style first, and an empty span takes over the
// content of the elements above it, so that a face change inside a coloured run closes only the
// face. Spans get their style numbers from the application's registries when they are rendered.
#pragma once

#include <string>
#include <vector>

class FormattedTextApplication;

namespace html {

enum ElementType {
    Text,
    Table,
    Row,
    Cell,
    Paragraph,
    FontSpan,
    SizeSpan,
    ColorSpan,
    Bold,
    Italic,
    Underline,
    Link,
    FontSizeSpan,
    FontColorSpan,
    SizeColorSpan,
    FontSizeColorSpan,
};

struct Element {
    explicit Element(int type = Text, std::string attributes = {}) : type(type), attributes(std::move(attributes)) { }
    static Element Size(int size, int lineHeight);
    static Element Color(int color);

    int type = Text;
    std::string content;
    std::string attributes; // the face name for spans with a face
    int size = 0;
    int lineHeight = 0;
    int color = 0;
};

class ElementStack {
public:
    // Starts with the text element.
    explicit ElementStack(FormattedTextApplication& application);

    void Push(Element element) { m_elements.push_back(std::move(element)); }
    // Appends to the top's content.
    void Write(const std::string& text) { m_elements.back().content += text; }
    bool IsOpen(int type) const { return Lowest(type) >= 0; }
    // The lowest open element of the type (the text element aside), or null.
    Element* Find(int type);
    // Types 12 to 15 close the spans they combine together.
    void Close(int type);
    // Closes the table and everything else; the text element's content.
    std::string Result();
    const std::vector<Element>& Elements() const { return m_elements; }

private:
    int Lowest(int type) const;
    // Joins the spans that types 12 to 15 name into one; its index, or -1.
    int Combine(int type);
    // The upper element's content and style taken into the empty lower one, where the two types
    // combine.
    static bool Merge(Element& lower, Element& upper);
    void CloseTop();
    std::string Render(const Element& e);

    FormattedTextApplication& m_application;
    std::vector<Element> m_elements;
};

} // namespace html
