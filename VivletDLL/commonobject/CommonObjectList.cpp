#include "commonobject/CommonObjectList.h"

#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "commonobject/ListElementData.h"
#include "commonobject/ListElementTreeViewFactory.h"

#include "QXDebugMonitor.h"

#include <algorithm>

namespace {
ListElementTreeViewFactory* TreeOf(ListElementFactory* factory)
{
    return factory && factory->IsTreeView() ? dynamic_cast<ListElementTreeViewFactory*>(factory) : nullptr;
}
}

CommonObjectList::MeasureOnce::MeasureOnce(CommonObjectList* list) : m_list(list)
{
    if (m_list)
        ++m_list->m_measureScopes;
}

CommonObjectList::MeasureOnce::~MeasureOnce()
{
    if (m_list && --m_list->m_measureScopes == 0)
        m_list->Unmeasure();
}

CommonObjectList::CommonObjectList(CommonObjectEventManager* manager, ListElementFactory* factory, int lineHeight,
                                   int x, int y, int width, int height)
    : CommonObjectScrollCollection(manager, x, y, width, height), m_lineHeight(std::max(lineHeight, 1)),
      m_factory(factory)
{
    // Scrolling a long list moves one offset, not every line.
    MoveContentAsWhole();
}

CommonObjectList::~CommonObjectList()
{
    ListElementFactory* factory = m_factory;
    m_factory = nullptr;
    delete factory;
    CommonObjectScrollCollection::KillObject();
}

void CommonObjectList::KillObject()
{
    Unmeasure();
    if (m_factory)
        m_factory->ForgetLines();
    m_lastLine = 0;
    CommonObjectScrollCollection::KillObject();
}

void CommonObjectList::ExportObject()
{
    Unmeasure();
    if (m_factory)
        m_factory->ForgetLines();
    CommonObjectScrollCollection::ExportObject();
}

ICommonObject* CommonObjectList::ExportChild(ICommonObject* child)
{
    Unmeasure();
    ICommonObject* exported = CommonObjectScrollCollection::ExportChild(child);
    if (!exported || !m_factory)
        return exported;
    // A line that leaves the list (a host killed it) is no element's line any more. A removed
    // element has left the factory's index before its line goes, so nothing is found for it.
    if (ListElementData* data = m_factory->GetElementByLine(exported)) {
        data->SetCollection(nullptr);
        data->SetMaskID(0);
    }
    return exported;
}

bool CommonObjectList::HandleEvent(COEvent* e)
{
    if (e->code == EVT_CO_LIST_REDRAW) {
        RedrawList();
        return true;
    }
    return CommonObjectScrollCollection::HandleEvent(e);
}

void CommonObjectList::SetPos(int x, int y)
{
    CommonObjectScrollCollection::SetPos(x, y);
    Recalc();
}

void CommonObjectList::SetWidth(int width)
{
    if (width == GetWidth())
        return;
    CommonObjectScrollCollection::SetWidth(width);
    if (TreeOf(m_factory))
        m_maskWidth = true;
}

void CommonObjectList::SetTransformMatrix(TransformMatrix* matrix)
{
    Unmeasure();
    CommonObjectScrollCollection::SetTransformMatrix(matrix);
}

ICommonObject* CommonObjectList::AddChild(ICommonObject* child, ICommonObject* after)
{
    Unmeasure();
    return CommonObjectScrollCollection::AddChild(child, after);
}

bool CommonObjectList::Measured(Measure level) const
{
    return m_measureScopes > 0 && m_measure >= level && m_measuredAt == DeliveryCount() && MovesContentAsWhole() &&
           !GetLayout();
}

void CommonObjectList::Recalc()
{
    // Recalculating again changes nothing while the lines stand as the last pass left them.
    if (Measured(Recalculated))
        return;
    const unsigned long before = DeliveryCount();
    CommonObjectScrollCollection::Recalc();
    m_measure = m_measureScopes > 0 && DeliveryCount() == before ? Recalculated : Unmeasured;
    m_measuredAt = before;
}

void CommonObjectList::ArrangeLines()
{
    // An arrangement that follows a recalculation and leaves every line's size as it found it
    // settles the lines: from then on both passes would only repeat themselves.
    const bool settling = Measured(Recalculated) && m_measure == Recalculated;
    const int width = GetViewWidth(), height = GetViewHeight();
    m_sizesKept = true;
    CommonObjectScrollCollection::Arrange();
    if (settling)
        m_measure = m_sizesKept && GetViewWidth() == width && GetViewHeight() == height ? Settled : Unmeasured;
    else if (!Measured(Settled))
        Unmeasure();
}

void CommonObjectList::ArrangeChild(ICommonObject* child)
{
    if (Measured(Settled))
        return;
    const int width = child->GetWidth(), height = child->GetHeight();
    child->Arrange();
    if (!Measured(Recalculated) || child->GetWidth() != width || child->GetHeight() != height)
        m_sizesKept = false;
}

POINT CommonObjectList::Origin()
{
    const POINT window = GetPos();
    return POINT{window.x - GetScrollPosX(), window.y + GetHeight() + GetScrollPosY()};
}

void CommonObjectList::AppendLine(ICommonObjectCollection* line)
{
    CommonObjectBase* last = m_lastLine ? FindObjectByID(m_lastLine) : nullptr;
    auto* after = last ? last->CastIfCommonObject() : nullptr;
    if (after && after->GetParent() == this && !after->GetSibling())
        AddChild(line, after);
    else
        AddObject(line);
    m_lastLine = line->GetID();
}

void CommonObjectList::BuildLine(ListElementData* data, POINT origin, int index)
{
    ICommonObjectCollection* line = m_factory->CreateElement(data, origin.x, origin.y - index * m_lineHeight, GetWidth(),
                                                             m_lineHeight, nullptr, nullptr);
    if (line && !line->GetParent())
        AppendLine(line);
}

void CommonObjectList::RedrawList()
{
    MeasureOnce scope(this);
    KillObject();
    if (m_factory) {
        const POINT origin = Origin();
        int index = 0;
        for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext())
            BuildLine(data, origin, ++index);
    }
    Recalc();
}

void CommonObjectList::ArrangeList()
{
    MeasureOnce scope(this);
    if (m_changed && m_factory) {
        Unmeasure();
        const POINT origin = Origin();
        int index = 0;
        for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext()) {
            ++index;
            if (ICommonObjectCollection* line = data->GetCollection()) {
                line->SetPos(origin.x, origin.y - index * m_lineHeight);
                line->Arrange();
            } else {
                BuildLine(data, origin, index);
            }
        }
        Recalc();
    }
    ArrangeLines();
    if (m_maskWidth)
        ChangeMaskWidth();
    m_changed = false;
    m_maskWidth = false;
}

void CommonObjectList::Arrange()
{
    MeasureOnce scope(this);
    if (m_changed)
        RedrawList();
    ArrangeLines();
    if (m_maskWidth)
        ChangeMaskWidth();
    m_changed = false;
    m_maskWidth = false;
}

void CommonObjectList::ChangeMaskWidth()
{
    Unmeasure();
    if (!m_factory)
        return;
    const int width = std::max(GetViewWidth(), GetWidth());
    for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext()) {
        CommonObjectMask* mask = data->GetMask();
        if (!mask)
            continue;
        mask->SetWidth(width);
        ICommonObject* background = mask->GetSibling();
        if (background && background->IsObjectType(2))
            background->SetWidth(width);
    }
}

bool CommonObjectList::SetChanged(bool changed)
{
    const bool was = m_changed;
    m_changed = changed;
    return was;
}

int CommonObjectList::FirstVisibleIndex()
{
    return GetScrollPosY() / m_lineHeight + 1;
}

int CommonObjectList::NumberOfLines()
{
    return (GetHeight() + m_lineHeight / 2) / m_lineHeight;
}

bool CommonObjectList::RequestListEvents(long listener)
{
    return CommonObjectScrollCollection::RequestListEvents(listener);
}

void CommonObjectList::SetListElementFactory(ListElementFactory* factory)
{
    if (factory == m_factory)
        return;
    if (m_factory)
        m_factory->ForgetLines();
    delete m_factory;
    m_factory = factory;
    m_changed = true;
}

void CommonObjectList::Tell(unsigned code, int index)
{
    if (long listener = GetListener())
        SendEvent(listener, code, long(index));
}

void CommonObjectList::OnItemSelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemSelected(%d)", index);
    Tell(EVT_CO_LIST_ITEM_SELECTED, index);
    m_current = index;
}

void CommonObjectList::OnItemKeySelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemKeySelected(%d)", index);
    Tell(EVT_CO_LIST_ITEM_KEY_SELECTED, index);
    m_current = index;
}

void CommonObjectList::OnItemRSelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemRSelected(%d)", index);
    Tell(EVT_CO_LIST_ITEM_RSELECTED, index);
}

void CommonObjectList::OnItemDoubleRSelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemDoubleRSelected(%d)", index);
    Tell(EVT_CO_LIST_ITEM_DOUBLE_RSELECTED, index);
}

void CommonObjectList::OnItemDoubleSelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemDoubleSelected(%d)", index);
    const long listener = GetListener();
    if (!listener)
        return;
    SendEvent(listener, EVT_CO_LIST_ITEM_DOUBLE_SELECTED, long(index));
    if (!TreeOf(m_factory))
        return;
    SendEvent(listener, EVT_CO_LIST_TREE_TOGGLE, long(index));
    // The listener may have rebuilt the chain: the line is looked up again.
    if (ListElementFactory* factory = m_factory)
        if (ListElementData* data = factory->GetNthElement(index)) {
            data->SetChecked(false);
            factory->OnElementDoubleSelected(data->GetMaskID());
        }
}

bool CommonObjectList::OnChildClicked(long child, int, int)
{
    if (!m_factory)
        return !m_passOn;
    ListElementData* selected = nullptr;
    const int index = m_factory->OnElementSelected(child, &selected);
    ListElementTreeViewFactory* tree = TreeOf(m_factory);
    auto* data = tree ? dynamic_cast<ListElementTreeViewData*>(selected) : nullptr;
    if (!data || child != data->GetTreeButtonID()) {
        OnItemSelected(index);
        return !m_passOn;
    }
    const long listener = GetListener();
    if (!listener)
        return !m_passOn;
    const bool wasExpanded = tree->IsTreeExpanded(data);
    const bool heldLast = tree->IsChildOf(tree->GetLastSelectedElement(), data);
    SendEvent(listener, EVT_CO_LIST_TREE_TOGGLE, long(index));
    // The listener may have changed the chain: the line is found again by its button.
    tree = TreeOf(m_factory);
    data = tree ? dynamic_cast<ListElementTreeViewData*>(tree->GetElementByID(child)) : nullptr;
    if (!data)
        return !m_passOn;
    if (wasExpanded && heldLast) {
        tree->OnElementSelected(data->GetMaskID(), nullptr);
        OnItemSelected(tree->GetElementNr(data));
    }
    tree->AfterTreeToggled(data, wasExpanded);
    return !m_passOn;
}

bool CommonObjectList::OnChildRClicked(long child, int, int)
{
    if (m_factory)
        OnItemRSelected(m_factory->OnElementRSelected(child));
    return true;
}

bool CommonObjectList::OnChildDoubleClicked(long child, int, int)
{
    if (m_factory)
        OnItemDoubleSelected(m_factory->OnElementDoubleSelected(child));
    return true;
}

bool CommonObjectList::OnChildDoubleRClicked(long child, int, int)
{
    if (m_factory)
        OnItemDoubleRSelected(m_factory->OnElementDoubleRSelected(child));
    return true;
}

bool CommonObjectList::OnChildMouseMoveIn(long child, int, int)
{
    if (!m_factory)
        return true;
    m_factory->Hilite(child, true);
    Tell(EVT_CO_LIST_ITEM_MOUSE_IN, m_factory->GetElementNr(m_factory->GetElementByID(child)));
    return true;
}

bool CommonObjectList::OnChildMouseMoveOut(long child, int, int)
{
    if (!m_factory)
        return true;
    ListElementData* data = m_factory->GetElementByID(child);
    if (TreeOf(m_factory)) {
        auto* node = dynamic_cast<ListElementTreeViewData*>(data);
        auto* button = node ? dynamic_cast<CommonObjectButton*>(FindObjectByID(node->GetTreeButtonID())) : nullptr;
        CommonObjectMask* mask = data ? data->GetMask() : nullptr;
        if ((button && button->HasFocus()) || (mask && mask->HasFocus()))
            return true;
    }
    m_factory->Hilite(child, false);
    Tell(EVT_CO_LIST_ITEM_MOUSE_OUT, m_factory->GetElementNr(data));
    return true;
}
