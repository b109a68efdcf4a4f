/*
 * Pairs a tiled object, the area, with the children held by the base collection. Questions about
 * position and size are answered by the area, a move carries both by the same distance, and a
 * resize goes to the layout before it reaches the area. Children are bound to the area's sprite in
 * Clip, from AddChild as well as from OnChildAdded.
 */
#include "commonobject/CommonObjectClip.h"

#include "commonobject/COLayout.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "runtime/ActiveObject.h"

CommonObjectClip::CommonObjectClip(CommonObjectEventManager* manager, int x, int y, int width, int height,
                                   bool clipChildren)
    : CommonObjectCollection(manager),
      m_clip(new CommonObjectTiledObject(manager, 1, x, y, width, height, 0, 0, 0, 255)), m_clipID(m_clip->GetID()),
      m_clipChildren(clipChildren)
{
    // The qualified call is needed: the override moves the children by the area's distance to x,
    // y, which is 0 for an area just created there.
    CommonObjectCollection::SetPos(x, y);
    SetViewWidth(width);
    SetViewHeight(height);
}

CommonObjectClip::~CommonObjectClip()
{
    // The page's teardown may have deleted the area already: it has no parent to keep it.
    if (FindObjectByID(m_clipID) == m_clip)
        delete m_clip;
    m_clip = nullptr;
}

bool CommonObjectClip::IsObjectType(int type)
{
    return type == 10;
}

POINT CommonObjectClip::GetPos()
{
    return m_clip->GetPos();
}

int CommonObjectClip::GetWidth()
{
    return m_clip->GetWidth();
}

int CommonObjectClip::GetHeight()
{
    return m_clip->GetHeight();
}

void CommonObjectClip::SetPos(int x, int y)
{
    // Moves the children by the area's distance instead of to x, y, so an offset between them
    // survives: area at 10, children at -40, new x 25 puts the children at -25.
    const POINT area = m_clip->GetPos();
    const POINT own = CommonObjectCollection::GetPos();
    CommonObjectCollection::SetPos(own.x + x - area.x, own.y + y - area.y);
    m_clip->SetPos(x, y);
}

void CommonObjectClip::SetWidth(int width)
{
    if (width == GetWidth())
        return;
    if (COLayout* layout = GetLayout())
        layout->SetWidth(width);
    m_clip->SetWidth(width);
}

void CommonObjectClip::SetHeight(int height)
{
    if (height == GetHeight())
        return;
    if (COLayout* layout = GetLayout())
        layout->SetHeight(height);
    m_clip->SetHeight(height);
}

void CommonObjectClip::SetClipWidth(int width)
{
    m_clip->SetWidth(width);
}

void CommonObjectClip::SetClipHeight(int height)
{
    m_clip->SetHeight(height);
}

void CommonObjectClip::SetTransformMatrix(TransformMatrix* matrix)
{
    // The area is no child of the collection, so the base class would not pass the matrix on to
    // it.
    m_clip->SetTransformMatrix(matrix);
    CommonObjectCollection::SetTransformMatrix(matrix);
}

void CommonObjectClip::RedrawClip()
{
    if (ActiveObject* area = m_clip->GetActiveObject())
        area->Redraw();
}

void CommonObjectClip::Clip(ICommonObject* child)
{
    // AddChild calls this before the base class has turned a null child away, hence the check.
    if (m_clipChildren && child)
        child->SetClipRect(m_clip->GetActiveObject());
}

ICommonObject* CommonObjectClip::AddChild(ICommonObject* child, ICommonObject* after)
{
    Clip(child);
    return CommonObjectCollection::AddChild(child, after);
}

bool CommonObjectClip::OnChildAdded(long child)
{
    if (CommonObjectBase* object = FindObjectByID(child))
        if (CommonObject* widget = object->CastIfCommonObject())
            Clip(widget);
    return CommonObjectCollection::OnChildAdded(child);
}
