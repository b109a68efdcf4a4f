/*
 * Puts a 24-bit picture on a sprite of its own and edits the picture's bytes in place, and places
 * a button by its picture's design corner. Both picture constructors fix the size, fill the
 * picture and then let Show make the sprite, so the pixel methods work on the picture and need no
 * sprite. The button shifts the wanted corner by the design hot spot, moves its sprite there and
 * corrects the move by what the sprite reports back.
 */
#include "commonobject/CommonObjectPicture.h"

#include "commonobject/WidgetPictures.h"
#include "imaging/PDibPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Sequence.h"

namespace {
uint8_t Byte(long colour, int index)
{
    return uint8_t((static_cast<unsigned long>(colour) >> (8 * index)) & 0xFF);
}
}

CommonObjectPicture::CommonObjectPicture(CommonObjectEventManager* manager, int zOrder, int width, int height,
                                         bool withMask, long colour)
    : CommonObjectObject(manager), m_mask(withMask), m_owned(true),
      m_picture(new PDibPicture(24, width, height, 1, withMask ? 1 : 0))
{
    m_width = m_picture->GetXSize();
    m_height = m_picture->GetYSize();
    Fill(colour);
    Show(zOrder);
}

CommonObjectPicture::CommonObjectPicture(CommonObjectEventManager* manager, int zOrder, PDibPicture* picture,
                                         bool owned, long colour)
    : CommonObjectObject(manager), m_owned(owned), m_picture(picture)
{
    // With a null picture the size stays 0 and no sprite is made; the pixel methods, Fill and
    // Redraw then do nothing.
    if (!picture)
        return;
    m_mask = picture->GetMask() != nullptr;
    m_width = picture->GetXSize();
    m_height = picture->GetYSize();
    Fill(colour);
    Show(zOrder);
}

CommonObjectPicture::~CommonObjectPicture()
{
    // The sprite is fetched before KillObject, because its sequence was built on the picture: an
    // owned picture is handed over together with that sprite instead of being deleted here.
    ActiveObject* sprite = GetActiveObject();
    if (m_owned)
        DeletePictureAfter(m_picture, nullptr, sprite);
    m_picture = nullptr;
    KillObject();
}

void CommonObjectPicture::Show(int zOrder)
{
    // Without a current page or its screen the widget stays without a sprite, but its picture can
    // still be filled and read.
    Page* page = GetCurrentPage();
    if (!page || !page->GetScreen())
        return;
    auto* sprite = new ActiveObject(page->GetScreen(), short(zOrder));
    InitObject(sprite);
    sprite->SetSequence(new FixedSequence(m_picture, sprite));
    sprite->MoveTo(CPoint32{0, 0}, 0);
}

void CommonObjectPicture::Redraw()
{
    if (m_picture)
        m_picture->SetChanged();
}

void CommonObjectPicture::SetPixel(int x, int y, long colour)
{
    if (!m_picture || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* p = m_picture->GetDataRow(y, x);
    if (!p)
        return;
    // A row holds blue, green, red: 0x20FF8040 writes 0x40, 0x80, 0xFF here and 0x20 to the mask.
    p[0] = Byte(colour, 0);
    p[1] = Byte(colour, 1);
    p[2] = Byte(colour, 2);
    if (m_mask)
        if (uint8_t* m = m_picture->GetMaskRow(y, x))
            *m = Byte(colour, 3);
}

long CommonObjectPicture::GetPixel(int x, int y)
{
    if (!m_picture || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = m_picture->GetDataRow(y, x);
    if (!p)
        return 0;
    unsigned long colour = (unsigned long)p[2] << 16 | (unsigned long)p[1] << 8 | p[0];
    if (m_mask)
        if (const uint8_t* m = m_picture->GetMaskRow(y, x))
            colour |= (unsigned long)*m << 24;
    return long(colour);
}

void CommonObjectPicture::Fill(long colour)
{
    // Clear takes red first, the reverse of the byte order in a row.
    if (m_picture)
        m_picture->Clear(Byte(colour, 2), Byte(colour, 1), Byte(colour, 0), Byte(colour, 3));
}

POINT CommonObjectHotSpotButton::GetPos()
{
    return Place(true);
}

void CommonObjectHotSpotButton::SetPos(int x, int y)
{
    ActiveObject* sprite = GetActiveObject();
    if (!sprite)
        return KeepPlace(x, y, true);
    Picture* picture = ShownPicture();
    const int tx = x + (picture ? picture->GetOrigHotX() : 0), ty = y + (picture ? picture->GetOrigHotY() : 0);
    sprite->MoveTo(CPoint32{tx, ty}, 0);
    // The position is read back, and a difference is compensated by a second move: with 100 wanted
    // and 110 reported, the sprite is sent to 90.
    const CPoint32 reported = sprite->GetNextPosition(animTimeGetTime());
    if (reported.x != tx || reported.y != ty)
        sprite->MoveTo(CPoint32{2 * tx - reported.x, 2 * ty - reported.y}, 0);
    // Called for its side effect: it refreshes the kept place from the sprite just moved.
    Place(true);
}

int CommonObjectHotSpotButton::GetWidth()
{
    Picture* picture = ShownPicture();
    return picture ? picture->GetOrigXSize() : CommonObjectButton::GetWidth();
}

int CommonObjectHotSpotButton::GetHeight()
{
    Picture* picture = ShownPicture();
    return picture ? picture->GetOrigYSize() : CommonObjectButton::GetHeight();
}
