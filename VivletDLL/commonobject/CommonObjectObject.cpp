/*
 * Ties a widget to one sprite, found by name on the page, built from a picture, or passed in.
 * InitObject stores the sprite, registers the kill callback under the widget's ID and records the
 * place. Place refreshes position, matrix and hotspots while a sprite exists and otherwise answers
 * from the last values, so a widget can be asked for its position, or moved, after its sprite
 * went. Whether a name is set decides in ReleaseSprite how the sprite ends.
 */
#include "commonobject/CommonObjectObject.h"

#include "commonobject/CommonObjectEventManager.h"
#include "imaging/Picture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/TransformMatrix.h"

#include <cstring>

namespace {
Picture* PictureOf(ActiveObject* sprite)
{
    Sequence* sequence = sprite ? sprite->GetSequence() : nullptr;
    // The picture is the one for the present animation time, so size and hotspot can differ
    // between calls if the sequence is animated.
    return sequence ? sequence->GetPicture(animTimeGetTime(), 0) : nullptr;
}
}

CommonObjectObject::CommonObjectObject(CommonObjectEventManager* manager) : CommonObject(manager) {}

CommonObjectObject::CommonObjectObject(CommonObjectEventManager* manager, KwString name) : CommonObject(manager)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    if (name.IsEmpty() || !page)
        return;
    // Stored even when the page has no such object; ReleaseSprite later uses it to find the sprite
    // on the page.
    m_name = name;
    if (ActiveObject* sprite = page->Object(name))
        InitObject(sprite);
}

CommonObjectObject::CommonObjectObject(CommonObjectEventManager* manager, int zOrder, Picture* picture)
    : CommonObject(manager)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    if (!page || !page->GetProject() || !page->GetScreen())
        return;
    auto* sprite = new ActiveObject(page->GetScreen(), short(zOrder));
    // This constructor sets no name, so ReleaseSprite will kill the sprite directly. The same goes
    // for a sprite passed to the next constructor.
    sprite->SetSequence(new FixedSequence(picture, sprite));
    sprite->MoveTo(CPoint32{0, 0}, 0);
    InitObject(sprite);
}

CommonObjectObject::CommonObjectObject(CommonObjectEventManager* manager, ActiveObject* sprite)
    : CommonObject(manager)
{
    if (sprite)
        InitObject(sprite);
}

CommonObjectObject::~CommonObjectObject()
{
    ReleaseSprite();
}

void CommonObjectObject::InitObject(ActiveObject* sprite)
{
    m_sprite = sprite;
    RequestKilledEvents(sprite);
    // Called to fill the remembered place and hotspots; the returned point is not needed.
    Place(false);
}

bool CommonObjectObject::RequestKilledEvents(ActiveObject* sprite)
{
    if (!sprite)
        return false;
    sprite->SetKillCallback(CommonObjectEventManager::staticKillCallback, reinterpret_cast<void*>(GetID()));
    return true;
}

// A button's sprite is the button's: its position callback then reports to this widget in place
// of the button's own, which does nothing for the buttons widgets take over.
bool CommonObjectObject::RequestPosChangedEvents()
{
    ActiveObject* sprite = GetActiveObject();
    if (!sprite)
        return false;
    sprite->SetPoschangeCallback(CommonObjectEventManager::staticPosChangeCallback, reinterpret_cast<void*>(GetID()));
    return true;
}

bool CommonObjectObject::IsObjectType(int type)
{
    return (type == 0 && !GetActiveObject()) || type == 1 || CommonObject::IsObjectType(type);
}

ActiveObject* CommonObjectObject::GetActiveObject()
{
    return m_sprite;
}

Picture* CommonObjectObject::ShownPicture()
{
    return PictureOf(GetActiveObject());
}

POINT CommonObjectObject::GetPos()
{
    return Place(false);
}

// Returns the top left corner: the path position sent through the matrix, less the hotspot. Path
// position (100, 50), a shift of (5, 0) and hotspot (10, 10) give (95, 40). With designHotSpot the
// picture's original hotspot is subtracted instead.
POINT CommonObjectObject::Place(bool designHotSpot)
{
    if (ActiveObject* sprite = GetActiveObject()) {
        m_place = sprite->GetPathPosition(animTimeGetTime());
        m_matrix = sprite->GetTransformMatrix();
        Picture* picture = ShownPicture();
        m_hot = picture ? POINT{picture->GetHotX(), picture->GetHotY()} : POINT{0, 0};
        m_designHot = picture ? POINT{picture->GetOrigHotX(), picture->GetOrigHotY()} : POINT{0, 0};
    }
    CPoint32 p = m_place;
    TransformMatrix::Apply(m_matrix, p);
    const POINT hot = designHotSpot ? m_designHot : m_hot;
    return POINT{p.x - hot.x, p.y - hot.y};
}

// Undoes Place for a widget without a sprite: it adds the hotspot, then applies the inverse
// matrix. With the same shift and hotspot, (95, 40) becomes (105, 50) and is stored as (100, 50),
// so Place returns (95, 40) again.
void CommonObjectObject::KeepPlace(int x, int y, bool designHotSpot)
{
    const POINT hot = designHotSpot ? m_designHot : m_hot;
    x += hot.x;
    y += hot.y;
    if (m_matrix)
        m_matrix->ApplyInverse(x, y);
    m_place = CPoint32{x, y};
}

void CommonObjectObject::PlaceSprite(ActiveObject* sprite, int x, int y)
{
    if (!sprite || !sprite->GetSequence())
        return;
    Picture* picture = PictureOf(sprite);
    const int hx = picture ? picture->GetHotX() : 0, hy = picture ? picture->GetHotY() : 0;
    sprite->MoveTo(CPoint32{x + hx, y + hy}, 0);
    const CPoint32 result = sprite->GetNextPosition(animTimeGetTime());
    // If the sprite would land elsewhere, a second move aims off by the same error the other way.
    // Wanting 100 and getting 105, it moves to 2 * 100 - 105 = 95, which a constant shift of 5
    // brings to 100.
    if (result.x != x + hx || result.y != y + hy)
        sprite->MoveTo(CPoint32{2 * (x + hx) - result.x, 2 * (y + hy) - result.y}, 0);
}

void CommonObjectObject::SetPos(int x, int y)
{
    if (ActiveObject* sprite = GetActiveObject()) {
        PlaceSprite(sprite, x, y);
        Place(false); // kept where it went
    } else {
        KeepPlace(x, y, false);
    }
}

int CommonObjectObject::GetWidth()
{
    Picture* picture = ShownPicture();
    return picture ? picture->GetXSize() : 0;
}

int CommonObjectObject::GetHeight()
{
    Picture* picture = ShownPicture();
    return picture ? picture->GetYSize() : 0;
}

void CommonObjectObject::SetTransformMatrix(TransformMatrix* matrix)
{
    // Kept even without a sprite, because Place and KeepPlace still calculate with it.
    m_matrix = matrix;
    if (ActiveObject* sprite = GetActiveObject())
        sprite->SetTransformMatrix(matrix);
}

void CommonObjectObject::SetClipRect(ActiveObject* clip)
{
    ActiveObject* sprite = GetActiveObject();
    // A sprite is not made its own clip object; such a call changes nothing.
    if (sprite && clip != sprite)
        sprite->SetClipRect(clip);
}

void CommonObjectObject::SetDormant(bool dormant, ActiveObject* clip)
{
    ActiveObject* sprite = GetActiveObject();
    // Waking applies to whatever sprite there is, but putting to sleep needs the sprite's own clip
    // object: SetDormant(true, nullptr) does nothing.
    if (sprite && (!dormant || (clip && sprite->GetClipObject() == clip)))
        sprite->SetDormant(dormant);
}

void CommonObjectObject::SetClipRect(CRect2* clip)
{
    if (ActiveObject* sprite = GetActiveObject())
        sprite->SetClipRect(clip);
}

int CommonObjectObject::AddZOrder(int delta)
{
    ActiveObject* sprite = GetActiveObject();
    // The lowest 16-bit value reports that there is no sprite, here and in GetZOrder.
    if (!sprite)
        return -32768;
    const int z = sprite->GetZOrder() + delta;
    sprite->ChangeZOrder(short(z));
    return z;
}

void CommonObjectObject::SetZOrder(int z)
{
    if (ActiveObject* sprite = GetActiveObject())
        sprite->ChangeZOrder(short(z));
}

int CommonObjectObject::GetZOrder()
{
    ActiveObject* sprite = GetActiveObject();
    return sprite ? sprite->GetZOrder() : -32768;
}

void CommonObjectObject::Redraw()
{
    if (ActiveObject* sprite = GetActiveObject())
        sprite->Redraw();
}

void CommonObjectObject::SetPicture(const char* name)
{
    Page* page = GetCurrentPage();
    ActiveObject* sprite = GetActiveObject();
    if (!page || !page->GetProject() || !sprite)
        return;
    // The path position stays, so a new hotspot shifts the corner: going from (10, 10) to (0, 0)
    // moves what GetPos reports by 10 each way.
    sprite->SetSequence(new FixedSequence(page->GetProject()->Pic(name, page->GetScreen(), 0), sprite));
}

bool CommonObjectObject::HasName(const char* name)
{
    return name && std::strcmp(m_name, name) == 0;
}

const char* CommonObjectObject::GetName()
{
    return m_name;
}

void CommonObjectObject::SetName(const char* name)
{
    // The name also steers ReleaseSprite: an empty one, which null becomes, means a direct kill,
    // any other a lookup on the page.
    m_name = name ? name : "";
}

void CommonObjectObject::SetMirrorMode(bool mirror)
{
    if (ActiveObject* sprite = GetActiveObject())
        sprite->SetMirrorMode(mirror ? 1 : 0);
}

void CommonObjectObject::ExportObject()
{
    // Lets go of the sprite without killing it; a later ReleaseSprite then finds nothing to do.
    m_sprite = nullptr;
}

void CommonObjectObject::ReleaseSprite()
{
    ActiveObject* sprite = m_sprite;
    // Cleared before anything else, so a second release, such as the destructor's after
    // KillObject, does nothing.
    m_sprite = nullptr;
    if (!sprite)
        return;
    // Takes the same function and ID that RequestKilledEvents set, and runs before the kill so
    // that this release is not reported back to the widget.
    sprite->ClearKillCallback(CommonObjectEventManager::staticKillCallback, reinterpret_cast<void*>(GetID()));
    if (m_name.IsEmpty()) {
        sprite->Kill();
        return;
    }
    // A named sprite is the page's: the page lets it go by name, with its dying sequence.
    Page* page = GetCurrentPage();
    if (!page)
        return;
    // The page may hold another object under this name, or none; removal by name is used just when
    // it would hit this very sprite.
    if (page->GetAO(m_name) == sprite)
        page->RemoveObject(m_name);
    else
        sprite->Kill();
}

void CommonObjectObject::KillObject()
{
    // The widget itself lives on and keeps its last known place.
    ReleaseSprite();
}
