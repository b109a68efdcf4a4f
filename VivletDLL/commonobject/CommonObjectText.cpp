/*
 * Lets a text object take part in layouts as a widget. The constructors get the object from the
 * page, or take over a given one, and then show the text through ShowAsGiven or SetText, with the
 * full string kept in m_text. Position, size, clipping and z order are passed to the text object
 * or read from it and its sprite. Every such method accepts a missing text object, which is the
 * state after a failed construction, ExportObject or KillObject.
 */
#include "commonobject/CommonObjectText.h"

#include "commonobject/CommonObjectEventManager.h"
#include "imaging/Font.h"
#include "imaging/Picture.h"
#include "imaging/UniPicture.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Sequence.h"
#include "text/TextObject.h"

#include <climits>

namespace {
constexpr int kForegroundSide = 10000;

// Null when there is no sprite or no sequence; otherwise the picture for the current animation
// time.
Picture* ShownBy(ActiveObject* sprite)
{
    Sequence* sequence = sprite ? sprite->GetSequence() : nullptr;
    return sequence ? sequence->GetPicture(animTimeGetTime(), 0) : nullptr;
}

// An area bound the text object left unset counts as 0.
int Bound(int value, int unset)
{
    return value == unset ? 0 : value;
}
}

CommonObjectText::CommonObjectText(CommonObjectEventManager* manager) : CommonObject(manager) {}

// Takes over the text object: the destructor deletes it unless ExportObject was called before.
CommonObjectText::CommonObjectText(CommonObjectEventManager* manager, TextObject* text)
    : CommonObject(manager), m_textObject(text)
{
}

CommonObjectText::CommonObjectText(CommonObjectEventManager* manager, KwString textName, KwString text, int maxWidth,
                                   bool asPath)
    : CommonObject(manager), m_textName(textName)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    DynaPage* descriptions = page ? page->GetDynaPage() : nullptr;
    DynaText* description = descriptions ? descriptions->SearchText(textName) : nullptr;
    // An unknown name leaves a widget without a text object, and the given text is not stored
    // either.
    if (!description)
        return;
    CreateFrom(description, true);
    ShowAsGiven(text, maxWidth, asPath);
}

CommonObjectText::CommonObjectText(CommonObjectEventManager* manager, DynaText* description, KwString text)
    : CommonObject(manager)
{
    if (!description || !manager || !manager->GetPage())
        return;
    m_textName = description->GetTextName();
    // This form leaves out the description's line parameters and shows the text at full length.
    CreateFrom(description, false);
    ShowAsGiven(text, -1, false);
}

CommonObjectText::CommonObjectText(CommonObjectEventManager* manager, Font* font, long colour, KwString text, int x,
                                   int y, int zOrder, int maxWidth, bool asPath)
    : CommonObject(manager), m_font(font)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    if (!page)
        return;
    m_textObject = page->AddText(nullptr, nullptr, font, nullptr, x, y, TextObjectNS::Left, nullptr, short(zOrder),
                                 nullptr, nullptr);
    // A colour of 0x3366CC01 gives red 0xCC, green 0x66 and blue 0x33. With a lowest byte of 0 no
    // colour is set, so black has to be passed as 1 rather than 0.
    const unsigned long packed = static_cast<unsigned long>(colour);
    if (packed & 0xFF)
        SetColor(int((packed >> 8) & 0xFF), int((packed >> 16) & 0xFF), int((packed >> 24) & 0xFF), 0);
    ShowAsGiven(text, maxWidth, asPath);
}

CommonObjectText::~CommonObjectText()
{
    ReleaseText();
}

// Needs a description and a page; both constructors that call it have checked for them. The text
// object is created first because the colour and direction are applied to it.
void CommonObjectText::CreateFrom(DynaText* description, bool multiLine)
{
    Page* page = GetCurrentPage();
    m_description = description;
    m_font = description->GetFont();
    // The widget owns the text object, so the page does not file it under the description's name.
    const CPoint at = description->GetPosition();
    m_textObject = page->AddText(description, nullptr, m_font, nullptr, at.x, at.y, description->GetAligment(), nullptr,
                                 description->GetZOrder(), nullptr, nullptr);
    if (multiLine)
        m_textObject->SetMultilineParms(description->GetMaxwidth(), description->GetMaxlines(),
                                        description->GetLinespacing());
    BYTE red = 0, green = 0, blue = 0;
    if (description->GetColor(red, green, blue))
        SetColor(red, green, blue, 0);
    m_textObject->SetDirection(description->GetRotate());
}

// With -1 the text is stored even without a text object, while SetText leaves the stored text
// alone in that case.
void CommonObjectText::ShowAsGiven(const KwString& text, int maxWidth, bool asPath)
{
    if (maxWidth != -1) {
        SetText(text, maxWidth, asPath);
        return;
    }
    m_text = text;
    if (m_textObject)
        m_textObject->SetTextOnly(m_text);
}

bool CommonObjectText::SetText(KwString text, int maxWidth, bool asPath)
{
    if (!m_textObject)
        return false;
    // The full text is saved before the shortening works on the parameter; in the other order
    // GetTextContent would return the ellipsis form.
    m_text = text;
    bool shortened = false;
    Font* font = m_description ? m_description->GetFont() : nullptr;
    if (maxWidth != -1 && font)
        shortened = asPath ? font->ShortenWithEllipsisAsPath(text, maxWidth) : font->ShortenWithEllipsis(text, maxWidth);
    m_textObject->SetTextOnly(text);
    return shortened;
}

// Components are cut to eight bits, so 256 counts as 0. Without a text object the colour is lost,
// not kept for later.
void CommonObjectText::SetColor(int red, int green, int blue, int alpha)
{
    if (m_textObject)
        m_textObject->SetForegroundPicture(new UniPicture(kForegroundSide, kForegroundSide, uint8_t(red),
                                                          uint8_t(green), uint8_t(blue), uint8_t(alpha)),
                                           true);
}

bool CommonObjectText::IsObjectType(int type)
{
    return (type == 0 && !m_textObject) || type == 7 || CommonObject::IsObjectType(type);
}

POINT CommonObjectText::GetPos()
{
    if (!m_textObject)
        return POINT{0, 0};
    // The sprite's position is preferred; the left and bottom bounds of the text area serve only
    // while there is no sprite.
    if (ActiveObject* sprite = m_textObject->GetAO()) {
        const CPoint32 p = sprite->GetNextPosition(animTimeGetTime());
        return POINT{p.x, p.y};
    }
    int left = 0, bottom = 0;
    m_textObject->GetArea(&left, nullptr, &bottom, nullptr);
    return POINT{Bound(left, INT_MAX), Bound(bottom, INT_MAX)};
}

void CommonObjectText::SetPos(int x, int y)
{
    if (!m_textObject)
        return;
    m_textObject->MoveTo(x, y, 0);
    // The place read back can differ from the one asked for, so the difference is added once to
    // the request. If 100 was asked and 96 is read, the second move goes to 104, which lands on
    // 100 when the shift is constant.
    const POINT result = GetPos();
    if (result.x != x || result.y != y)
        m_textObject->MoveTo(2 * x - result.x, 2 * y - result.y, 0);
}

int CommonObjectText::GetWidth()
{
    if (!m_textObject)
        return 0;
    // The starting values are crossed, so bounds that are left unset give a width of 0. The
    // subtraction is done in 64 bits because the distance between two ints may not fit in one.
    int left = INT_MAX, right = INT_MIN;
    m_textObject->GetArea(&left, &right, nullptr, nullptr);
    return right > left ? int(int64_t(right) - left) : 0;
}

// A text without a sprite has no height, even if it has a width. The height of the picture on show
// comes before that of the text area.
int CommonObjectText::GetHeight()
{
    ActiveObject* sprite = m_textObject ? m_textObject->GetAO() : nullptr;
    if (!sprite)
        return 0;
    if (Picture* picture = ShownBy(sprite))
        return picture->GetYSize();
    int bottom = INT_MAX, top = INT_MIN;
    m_textObject->GetArea(nullptr, nullptr, &bottom, &top);
    return top > bottom ? int(int64_t(top) - bottom) : 0;
}

void CommonObjectText::SetTransformMatrix(TransformMatrix* matrix)
{
    if (m_textObject)
        m_textObject->SetTransformMatrix(matrix);
}

void CommonObjectText::SetClipRect(ActiveObject* clip)
{
    if (m_textObject)
        m_textObject->SetClipRect(clip);
}

// Waking always goes through, but sleep is accepted only from the clip object the sprite is
// clipped by; with a null clip the sprite stays awake.
void CommonObjectText::SetDormant(bool dormant, ActiveObject* clip)
{
    ActiveObject* sprite = m_textObject ? m_textObject->GetAO() : nullptr;
    if (sprite && (!dormant || (clip && sprite->GetClipObject() == clip)))
        sprite->SetDormant(dormant);
}

void CommonObjectText::SetClipRect(CRect2* clip)
{
    if (m_textObject)
        m_textObject->SetClipRect(clip);
}

int CommonObjectText::AddZOrder(int delta)
{
    // Without a text object -32768, the lowest short, is returned, as in GetZOrder.
    if (!m_textObject)
        return -32768;
    const int z = m_textObject->GetZOrder() + delta;
    m_textObject->SetZOrder(short(z));
    return z;
}

void CommonObjectText::SetZOrder(int z)
{
    if (m_textObject)
        m_textObject->SetZOrder(short(z));
}

int CommonObjectText::GetZOrder()
{
    return m_textObject ? m_textObject->GetZOrder() : -32768;
}

// Gives the text object away without deleting it. Whoever wants it has to call GetTextObject
// first, since the widget forgets it here.
void CommonObjectText::ExportObject()
{
    m_textObject = nullptr;
}

// The text object's sprite is killed and leaves the screen at the next update, before it would
// draw again, so its picture may go with the text object now.
void CommonObjectText::ReleaseText()
{
    // The member is cleared first, so the destructor finds nothing left to delete after
    // KillObject.
    TextObject* text = m_textObject;
    m_textObject = nullptr;
    if (!text)
        return;
    text->SetTextOnly(nullptr);
    delete text;
}

void CommonObjectText::KillObject()
{
    ReleaseText();
}
