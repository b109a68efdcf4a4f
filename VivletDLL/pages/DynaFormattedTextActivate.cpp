// A formatted-text description on its page: the page's picture of its name and the sprite
// that shows it.
#include "pages/DynaFormattedText.h"

#include "imaging/RGBA.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "text/FormattedTextPicture.h"

namespace {

// Makes a sprite for the picture and links the two both ways. Without a screen it returns null and
// the picture stays without a sprite.
ActiveObject* ShowOnPage(Page* page, FormattedTextPicture* picture, short z, CPoint at)
{
    LiveScreen* screen = page->GetScreen();
    if (!screen)
        return nullptr;
    auto* sprite = new ActiveObject(screen, z);
    sprite->SetPath(new ImmediatePath(CPoint32 { at.x, at.y }));
    sprite->SetSequence(new FixedSequence(picture, sprite));
    // SetText asks the picture for this sprite to decide whether it has to make a new one.
    picture->SetActiveObject(sprite);
    return sprite;
}

} // namespace

// The picture is registered even when no sprite could be made, so a later SetText finds it by name
// and tries again to show it.
FormattedTextPicture* DynaFormattedText::Activate(Page* page)
{
    if (!page)
        return nullptr;
    auto* picture = new FormattedTextPicture(page->GetFormattedTextApplication(this));
    picture->SetAlign(m_vAlignment);
    picture->SetOrigSize(m_maxwidth, 1000);
    ShowOnPage(page, picture, m_zOrder, GetPosition());
    page->AddFormattedText(m_name, picture);
    return picture;
}

void DynaFormattedText::SetText(Page* page, const char* text)
{
    if (!page)
        return;
    FormattedTextPicture* picture = page->FindFormattedText(m_name);
    // There are three cases: no picture yet, so Activate makes one; a picture without a sprite,
    // which gets a new sprite here; and a picture already shown, where only the text and layout
    // below change.
    if (!picture) {
        picture = Activate(page);
    } else if (!picture->GetActiveObject()) {
        ActiveObject* sprite = ShowOnPage(page, picture, m_zOrder, GetPosition());
        CString relative = GetRelativeName(page);
        // An empty relative name, or one the page has no sprite for, leaves the new sprite at the
        // description's own position.
        ActiveObject* followed = sprite && !relative.IsEmpty() ? page->FindRelativeSprite(relative) : nullptr;
        if (followed)
            ObjectRelativePath::Follow(sprite, GetPosition().x, GetPosition().y, followed);
    }
    // Set again on each call, so a width or no-wrap changed on the description since the last text
    // takes effect with this one.
    picture->SetOrigSize(m_maxwidth, 1000);
    picture->SetNoWrap(m_noWrap);
    // RTF text returns before the font is built: the description's face, size, styles and colour
    // are not handed to it.
    if (m_rtf) {
        picture->SetText(text, true, nullptr, -1, 1.0);
        return;
    }
    // The colour word holds red, green and blue in its bytes 1 to 3; the font takes them as an
    // opaque colour.
    BYTE red, green, blue;
    GetColor(red, green, blue);
    const auto colour = static_cast<unsigned long>(RGBA(red, green, blue, 0));
    CString face = GetFontName(page);
    picture->SetText(text,
        FormattedText::Font(m_size, face, colour, 0, m_bold, m_italic, m_underline, m_strikeout, nullptr, KwString(),
            KwString(), 0x409, false, false, 0),
        nullptr);
}
