/*
 * Shows a tiled picture or an area of one colour through a single sprite whose fixed sequence
 * holds the current picture. The constructors that have something to show build the picture and
 * pass it to Show, which makes the sprite and hands it to the base class. Once a method has
 * finished, at most one of m_tiled and m_color is set: SetColor can turn tiles into a colour, and
 * nothing here turns a colour back into tiles. Size and colour changes edit the current picture
 * and then call Redraw.
 */
#include "commonobject/CommonObjectTiledObject.h"

#include "commonobject/WidgetPictures.h"
#include "imaging/TiledPicture.h"
#include "imaging/UniPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"

CommonObjectTiledObject::CommonObjectTiledObject(CommonObjectEventManager* manager) : CommonObjectObject(manager) {}

CommonObjectTiledObject::CommonObjectTiledObject(CommonObjectEventManager* manager, short zOrder, int x, int y,
                                                 int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                                                 uint8_t transparency)
    : CommonObjectObject(manager)
{
    Page* page = GetCurrentPage();
    if (page && page->GetScreen()) {
        m_color = new UniPicture(width, height, red, green, blue, transparency);
        Show(zOrder, m_color, x, y);
    } else {
        // With no screen only the position is kept; m_color stays null, so later calls to SetColor
        // and Resize find no picture and just redraw.
        SetPos(x, y);
    }
}

CommonObjectTiledObject::CommonObjectTiledObject(CommonObjectEventManager* manager, short zOrder,
                                                 const char* pictureName, int x, int y, int width, int height)
    : CommonObjectObject(manager)
{
    Page* page = GetCurrentPage();
    Project* project = page ? page->GetProject() : nullptr;
    Picture* picture = project && pictureName ? project->Pic(pictureName, page->GetScreen(), 0) : nullptr;
    // A non-null picture implies a non-null page, so the page can be used directly here. Returning
    // leaves the widget without a sprite, and its position is not set either.
    if (!picture || !page->GetScreen())
        return;
    // Zero is resolved for each axis by itself: 200 x 0 with a 32 x 16 picture gives 200 x 16.
    m_tiled = new TiledPicture(picture, width ? width : picture->GetXSize(), height ? height : picture->GetYSize());
    m_tiled->IgnoreHotspot();
    Show(zOrder, m_tiled, x, y);
}

CommonObjectTiledObject::CommonObjectTiledObject(CommonObjectEventManager* manager, short zOrder, Picture* picture,
                                                 int x, int y, int width, int height)
    : CommonObjectObject(manager)
{
    Page* page = GetCurrentPage();
    if (!picture || !page || !page->GetScreen())
        return;
    m_tiled = new TiledPicture(picture, width ? width : picture->GetXSize(), height ? height : picture->GetYSize());
    m_tiled->IgnoreHotspot();
    Show(zOrder, m_tiled, x, y);
}

CommonObjectTiledObject::~CommonObjectTiledObject()
{
    // Fetched before KillObject because the deletion of both pictures is tied to this sprite.
    ActiveObject* sprite = GetActiveObject();
    DeletePictureAfter(m_color, nullptr, sprite);
    DeletePictureAfter(m_tiled, nullptr, sprite);
    m_color = nullptr;
    m_tiled = nullptr;
    // Only the pointer is dropped: Show gave the sequence to the sprite, and this class does not
    // delete it.
    m_sequence = nullptr;
    KillObject();
}

void CommonObjectTiledObject::Show(short zOrder, Picture* picture, int x, int y)
{
    // The current page and its screen are used unchecked, so each constructor tests both before it
    // calls Show.
    auto* sprite = new ActiveObject(GetCurrentPage()->GetScreen(), zOrder);
    m_sequence = new FixedSequence(picture, sprite);
    sprite->SetSequence(m_sequence);
    sprite->MoveTo(CPoint32{x, y}, 0);
    InitObject(sprite);
    SetPos(x, y);
}

void CommonObjectTiledObject::ExportObject()
{
    CommonObjectObject::ExportObject();
    // From here on tiles can no longer become a colour, since SetColor needs the sequence for
    // that, and IsObjectType(0) answers true. An existing colour can still be changed.
    m_sequence = nullptr;
}

bool CommonObjectTiledObject::IsObjectType(int type)
{
    // Type 0 asks whether the widget has nothing to show, which is so when either the sequence or
    // the sprite is gone.
    if (type == 0)
        return !m_sequence || !GetActiveObject();
    return type == 2 || CommonObjectObject::IsObjectType(type);
}

void CommonObjectTiledObject::Reinit(Picture* picture)
{
    if (m_tiled) {
        m_tiled->Reinit(picture, -1, -1);
        Redraw();
    }
}

void CommonObjectTiledObject::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t transparency)
{
    if (m_color) {
        m_color->Reinit(-1, -1, red, green, blue, transparency);
        m_color->SetChanged();
    } else if (m_tiled && m_sequence) {
        m_color = new UniPicture(m_tiled->GetXSize(), m_tiled->GetYSize(), red, green, blue, transparency);
        // The sequence has to point to the colour before the tiles are given up for deletion.
        m_sequence->Reinit(m_color);
        // The sprite may still draw the tiles until its next cycle.
        DeletePictureAfter(m_tiled, nullptr, GetActiveObject());
        m_tiled = nullptr;
    }
    Redraw();
}

void CommonObjectTiledObject::Resize(int width, int height)
{
    // A negative extent leaves that axis alone. With 100 x 50 tiles, SetWidth(100) arrives as
    // (100, -1), neither test holds and SetSize is skipped; Redraw still runs.
    if (m_tiled) {
        if ((width >= 0 && width != m_tiled->GetXSize()) || (height >= 0 && height != m_tiled->GetYSize()))
            m_tiled->SetSize(width, height);
    } else if (m_color) {
        m_color->Reinit(width, height, -1, -1, -1, -1);
    }
    Redraw();
}

void CommonObjectTiledObject::SetWidth(int width)
{
    Resize(width, -1);
}

void CommonObjectTiledObject::SetHeight(int height)
{
    Resize(-1, height);
}
