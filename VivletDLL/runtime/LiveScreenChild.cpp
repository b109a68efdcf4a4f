/*
 * Lets a screen be a sprite on a parent screen and at the same time the picture that sprite shows.
 * The parent's tick reaches Cycle, which keeps the time, and SetRects later uses that time to
 * update the child's own objects, drawing into the child itself. The areas changed there are then
 * moved to the parent's coordinates and added to the parent's list. Sprite sets are entered in
 * both screens, and the sound server is passed on to the parent.
 */
#include "runtime/LiveScreenChild.h"

#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "runtime/BaseObject.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include <algorithm>

LiveScreenChild::LiveScreenChild(Project* project, int width, int height, Page* page, bool mask,
    LiveScreen* parent, int x, int y, short z)
    : LiveScreen16M(project, width, height, page), ActiveObject(parent, z),
      PDibPicture(24, width, height, 1, mask ? 1 : 0)
{
    // With the object as its own picture, the inherited CreatePicture finds one and makes no
    // other.
    m_picture = this;
    SetSequence(new FixedSequence(static_cast<PDibPicture*>(this), this));
    SetPath(new ImmediatePath(CPoint32{ x, y }));
    PDibPicture::SetChanged();
    PDibPicture::Clear(0, 0, 0, 255);
}

LiveScreenChild::~LiveScreenChild()
{
    // The base destructor deletes m_picture, which here would be this very object a second time.
    m_picture = nullptr;
    if (LiveScreen* parent = GetParentScreen())
        parent->RemoveBaseObjects(nullptr, &m_baseObjects, m_server);
}

void LiveScreenChild::AddBaseObjects(BaseObject* one, CObList* list, Project* project, SoundServer* server)
{
    // The child's own entry gets no sound server, so the server is handed on just once, through
    // the parent.
    LiveScreen16M::AddBaseObjects(one, list, project, nullptr);
    if (LiveScreen* parent = GetParentScreen())
        parent->AddBaseObjects(one, list, project, server);
}

void LiveScreenChild::AddBaseObjects(CObList* list, SoundServer* server)
{
    if (!list)
        return;
    m_baseObjects.AddTail(list);
    // Kept for the destructor, which has to name a server when it takes the sets off the parent.
    m_server = server;
    for (POSITION pos = list->GetHeadPosition(); pos;)
        static_cast<BaseObject*>(list->GetNext(pos))->Load(m_project);
    if (LiveScreen* parent = GetParentScreen())
        parent->AddBaseObjects(nullptr, list, m_project, server);
}

void LiveScreenChild::RemoveBaseObjects(BaseObject* one, CObList* list, SoundServer* server)
{
    LiveScreen16M::RemoveBaseObjects(one, list, nullptr);
    if (LiveScreen* parent = GetParentScreen())
        parent->RemoveBaseObjects(one, list, server);
}

void LiveScreenChild::ParkBaseObjects(SoundServer* server)
{
    LiveScreen16M::ParkBaseObjects(server);
    ReleaseBuffer();
}

void LiveScreenChild::UnparkBaseObjects(SoundServer* server, LiveScreen* previous)
{
    ReallocateBuffer();
    PDibPicture::Clear(0, 0, 0, 255);
    // Passes over LiveScreen16M's version, which would take over or free the previous screen's
    // picture; the child draws into the buffer it has just got back.
    LiveScreen::UnparkBaseObjects(server, previous);
}

// The inherited version would delete m_picture, which is this object, so the buffer is set up anew
// in place. Screen and picture each have a width and height, hence the qualified names.
void LiveScreenChild::SetSize(int width, int height)
{
    if (width == LiveScreen::m_width && height == LiveScreen::m_height)
        return;
    LiveScreen::m_width = width;
    LiveScreen::m_height = height;
    Reinit(24, width, height, 1, GetMask() ? 1 : 0, 0);
}

void LiveScreenChild::Cycle(unsigned long time)
{
    m_cycleTime = time;
    ActiveObject::Cycle(time);
}

void LiveScreenChild::OnCycled(unsigned long time)
{
    NotifyCycled(time);
}

Picture::eChanged LiveScreenChild::Changed(int& lastVersion, unsigned int& msToNextChange)
{
    eChanged own = PDibPicture::Changed(lastVersion, msToNextChange);
    // The picture alone cannot tell whether objects on it have changed, so the answer is at least
    // ChangedInParts; SetRects finds out which parts.
    return own ? own : ChangedInParts;
}

void LiveScreenChild::SetRects(UpdateRectList* list, UpdateRectList* ownRects, CRect2* placed, CPoint32 position,
    short z, CRect2* clip, eChanged change)
{
    UpdateRectList local;
    unsigned int wait = 0xFFFFFFFFu;
    eChanged own = PDibPicture::Changed(m_childChangeState, wait);
    if (own) {
        // The whole child is cleared and redrawn: its objects' z-orders are its own, so the
        // area is a background area whatever the sprite's z-order in the parent.
        CRectWithZOrder::AddRectWithZOrder(&local, new CRectWithZOrder(0, 0, Picture::m_width - 1,
            Picture::m_height - 1, CRectWithZOrder::kBackground));
        UpdateObjects(&local, this, m_cycleTime);
        CRectWithZOrder::KillAll(&local);
        Picture::SetRects(list, ownRects, placed, position, z, clip, own);
        return;
    }
    // The areas found inside the child are dropped here, as Picture::SetRects reports the sprite
    // as a whole.
    if (IsChanged()) {
        UpdateObjects(&local, this, m_cycleTime);
        CRectWithZOrder::KillAll(&local);
        Picture::SetRects(list, ownRects, placed, position, z, clip, change);
        return;
    }
    UpdateObjects(&local, this, m_cycleTime);
    // Offset from child to parent: at position (100, 50) with hot spot (10, 5) it is (90, 45), so
    // a child of 40 by 30 covers x 90 to 129 and y 45 to 74. Edges are inclusive and bottom is the
    // smaller y. The wide type keeps the sums from overflowing.
    long long a = static_cast<long long>(position.x) - m_hotX, b = static_cast<long long>(position.y) - m_hotY;
    long long left = a, bottom = b, right = a + Picture::m_width - 1, top = b + Picture::m_height - 1;
    if (clip) {
        left = std::max<long long>(left, clip->left);
        bottom = std::max<long long>(bottom, clip->bottom);
        right = std::min<long long>(right, clip->right);
        top = std::min<long long>(top, clip->top);
    }
    // Nothing of the child lies within the clip. Its objects were updated all the same, so its
    // picture is current when it comes into view.
    if (right < left || top < bottom) {
        if (placed)
            placed->SetEmpty();
        CRectWithZOrder::KillAll(&local);
        return;
    }
    if (placed)
        *placed = CRect2(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom));
    while (!local.IsEmpty()) {
        CRectWithZOrder* r = local.RemoveHead();
        long long l = std::max<long long>(r->left + a, left), bt = std::max<long long>(r->bottom + b, bottom);
        long long rt = std::min<long long>(r->right + a, right), tp = std::min<long long>(r->top + b, top);
        // The z-orders of the child's objects mean nothing in the parent, so areas take the
        // sprite's z; a background area stays one unless IsNoAlpha() holds.
        short depth = r->z == CRectWithZOrder::kBackground && !IsNoAlpha() ? CRectWithZOrder::kBackground : z;
        CRectWithZOrder::Kill(r);
        if (rt < l || tp < bt)
            continue;
        CRectWithZOrder::AddRectWithZOrder(list, new CRectWithZOrder(static_cast<long>(l), static_cast<long>(bt),
            static_cast<long>(rt), static_cast<long>(tp), depth));
    }
}

// The mask flag and the position are not used, and no sequence or path is set here. Without a page
// or its description the child page name stays empty.
LiveScreenWinChild::LiveScreenWinChild(Project* project, int width, int height, Page* page, bool, LiveScreen* parent,
    int, int, short z)
    : LiveScreen16M(project, width, height, page), ActiveObject(parent, z)
{
    if (DynaPage* description = page ? page->GetDynaPage() : nullptr)
        m_childPageName = description->GetPageName();
}

LiveScreenWinChild::~LiveScreenWinChild() = default;
