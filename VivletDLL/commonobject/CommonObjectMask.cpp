/*
 * Gives a widget a rectangle that reacts to the mouse though nothing is drawn in it. The long
 * constructor makes an empty picture, puts a bridge button over it on the page, then asks for the
 * event kinds its flags select. Each request hands the widget's ID to the bridge. The size is held
 * in the picture alone, so without a page no picture is made and width and height read 0.
 */
#include "commonobject/CommonObjectMask.h"

#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/OnButtonWithClick.h"
#include "commonobject/WidgetPictures.h"
#include "imaging/EmptyPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/TransformMatrix.h"

CommonObjectMask::CommonObjectMask(CommonObjectEventManager* manager) : CommonObjectButton(manager) {}

CommonObjectMask::CommonObjectMask(CommonObjectEventManager* manager, short zOrder, bool drag, bool click, bool mouse,
                                   bool dragDrop, int x, int y, int width, int height, bool doubleClick)
    : CommonObjectButton(manager)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    if (!page)
        return;
    m_hitPicture = new EmptyPicture(width, height, 0, 0);
    auto* button = new OnButtonWithClick(page, m_hitPicture, zOrder, x, y);
    page->SetOnButton(button);
    // Bridge() reads the button back through GetOnButton, so it has to be handed over before the
    // requests below.
    InitButton(button);
    RequestKilledEvents(static_cast<OnButton*>(button));
    if (drag) {
        m_drag = true;
        // The full 16-bit range leaves the drag in effect unbounded; EnableDrag narrows its limits
        // to short, so wider numbers would not survive. Called from a constructor, it runs this
        // class's version, not a derived override.
        EnableDrag(-32768, -32768, 32767, 32767);
    }
    if (click)
        RequestClickEvents();
    if (mouse)
        RequestMouseEvents();
    if (dragDrop)
        RequestDragNDropEvents();
    if (doubleClick)
        RequestDoubleClickEvents();
}

CommonObjectMask::~CommonObjectMask()
{
    // The button leaves the page at the end of the tick and its sprite later still: until then
    // either may draw or hit-test the picture, so the last of them frees it.
    OnButton* button = GetOnButton();
    EmptyPicture* picture = m_hitPicture;
    m_hitPicture = nullptr;
    DeletePictureAfter(picture, button, button ? button->GetCurrentActObj() : nullptr);
    // Comes last because the button and its sprite are read above, before they are let go.
    ReleaseButton();
}

OnButtonWithClick* CommonObjectMask::Bridge()
{
    // The cast is unchecked: a button given to this widget has to be an OnButtonWithClick, as the
    // long constructor's is.
    return static_cast<OnButtonWithClick*>(GetOnButton());
}

bool CommonObjectMask::IsObjectType(int type)
{
    return (type == 0 && !m_hitPicture) || type == 1 || type == 3 || type == 6 || CommonObject::IsObjectType(type);
}

bool CommonObjectMask::RequestClickEvents()
{
    if (!Bridge())
        return false;
    Bridge()->SetClickCallback(GetID());
    Bridge()->SetRClickCallback(GetID());
    return true;
}

bool CommonObjectMask::RequestDoubleClickEvents()
{
    if (!Bridge())
        return false;
    Bridge()->SetDoubleClickCallback(GetID());
    Bridge()->SetDoubleRClickCallback(GetID());
    return true;
}

bool CommonObjectMask::RequestMouseEvents()
{
    if (!Bridge())
        return false;
    Bridge()->SetMouseCallback(GetID());
    return true;
}

bool CommonObjectMask::RequestDragNDropEvents()
{
    if (!Bridge())
        return false;
    Bridge()->SetDnDCallback(GetID());
    return true;
}

void CommonObjectMask::SetKeepIn(bool keepIn)
{
    if (m_hitPicture)
        m_hitPicture->SetKeepIn(keepIn);
}

void CommonObjectMask::EnableDrag(int minX, int minY, int maxX, int maxY)
{
    Page* page = GetCurrentPage();
    if (!page || !GetOnButton())
        return;
    // The drag data, the page and the widget share this one matrix, so the drag and the widget's
    // position use the same transform.
    m_matrix = new TransformMatrix(0, 0);
    GetOnButton()->SetDragData(
        new OnButton::DragData(m_matrix, short(minX), short(minY), short(maxX), short(maxY), OnButton::kNoBorder));
    page->AddTransformMatrix(m_matrix);
    SetTransformMatrix(m_matrix);
}

int CommonObjectMask::GetWidth()
{
    return m_hitPicture ? m_hitPicture->GetXSize() : 0;
}

int CommonObjectMask::GetHeight()
{
    return m_hitPicture ? m_hitPicture->GetYSize() : 0;
}

void CommonObjectMask::SetWidth(int width)
{
    // Reinit takes all four values, so the height and the hotspot are read back and passed on
    // unchanged.
    if (m_hitPicture)
        m_hitPicture->Reinit(width, m_hitPicture->GetYSize(), m_hitPicture->GetHotX(), m_hitPicture->GetHotY());
}

void CommonObjectMask::SetHeight(int height)
{
    if (m_hitPicture)
        m_hitPicture->Reinit(m_hitPicture->GetXSize(), height, m_hitPicture->GetHotX(), m_hitPicture->GetHotY());
}
