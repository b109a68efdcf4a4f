// A text description on its page: the page's text object of its name.
#include "pages/DynaText.h"

#include "imaging/UniPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/SimplePaths.h"
#include "text/TextObject.h"

TextObject* DynaText::Activate(Page* page)
{
    // Passes the full 32-bit coordinates, not the 16-bit ones GetPosition gives, but the alignment
    // already limited to the three known values.
    TextObject* text = page->AddText(this, m_name, m_font, m_textField, m_x, m_y, GetAligment(), nullptr, m_zOrder,
                                     GetGroupName(page), GetFormat(page));
    text->SetMultilineParms(m_maxwidth, m_maxlines, m_linespacing);
    // Without the colour flag the text object's foreground is left as it is.
    if (m_colour[0])
        text->SetForegroundPicture(new UniPicture(10000, 10000, m_colour[1], m_colour[2], m_colour[3], 0), true);
    text->SetDirection(m_rotate);
    return text;
}

void DynaText::SetText(Page* page, const char* text)
{
    TextObject* object = page->FindTextA(m_name);
    if (!object) {
        Activate(page);
        object = page->FindTextA(m_name);
    }
    if (!object)
        return;
    // Position and alignment are given again with each new text, so the text returns to the
    // described place before it may follow a sprite.
    object->SetText(text, m_x, m_y, GetAligment());
    page->SetTextText(m_name, text);
    CString relative = GetRelativeName(page);
    if (relative.IsEmpty())
        return;
    ActiveObject* other = page->FindRelativeSprite(relative);
    ActiveObject* sprite = object->GetAO();
    if (!other || !sprite || !sprite->GetPath())
        return;
    // The start of the text's own path is read before Follow and becomes its offset from the other
    // sprite.
    CPoint32 offset = sprite->GetPath()->PositionAt(0);
    ObjectRelativePath::Follow(sprite, offset.x, offset.y, other);
}
