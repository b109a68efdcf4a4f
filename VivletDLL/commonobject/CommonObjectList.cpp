#include "commonobject/CommonObjectList.h"

#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "commonobject/ControlWatch.h"
#include "commonobject/ListElementData.h"
#include "commonobject/ListElementTreeViewFactory.h"

#include "QXDebugMonitor.h"

#include <algorithm>
#include <utility>

namespace {
ListElementTreeViewFactory* TreeOf(ListElementFactory* factory)
{
    return factory && factory->IsTreeView() ? dynamic_cast<ListElementTreeViewFactory*>(factory) : nullptr;
}

// Places stay within a quarter of the int range either side of 0, so that what is added to one (a
// line's height, the offsets of its parts, the distance to another place) stays in int.
constexpr long long kReach = INT_MAX / 4;

int Hold(long long value)
{
    return int(std::clamp(value, -kReach, kReach));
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
    if (m_keptBy)
        m_keptBy->RemoveDormancyKeeper(this);
    m_keptBy = nullptr;
    ListElementFactory* factory = m_factory;
    m_factory = nullptr;
    delete factory;
    CommonObjectScrollCollection::KillObject();
}

void CommonObjectList::KillObject()
{
    ForgetDormancy(); // the lines go
    Unmeasure();
    Unplace();
    ForgetShapes();
    m_foreign = false;
    if (m_factory)
        m_factory->ForgetLines();
    m_lastLine = 0;
    CommonObjectScrollCollection::KillObject();
}

void CommonObjectList::ExportObject()
{
    WakeAllLines(); // what is handed over is no longer kept
    Unmeasure();
    Unplace();
    if (m_factory)
        m_factory->ForgetLines();
    CommonObjectScrollCollection::ExportObject();
}

ICommonObject* CommonObjectList::ExportChild(ICommonObject* child)
{
    Unmeasure();
    ICommonObject* exported = CommonObjectScrollCollection::ExportChild(child);
    if (exported) {
        Forget(exported);
        if (!m_allAwake && !m_killingChild)
            exported->SetDormant(false, nullptr); // no longer kept by the list
        ++m_linesChanged;
    }
    if (!exported || !m_factory)
        return exported;
    // A line that leaves the list (a host killed or deleted it) is no element's line any more;
    // the element stays and gets a new one at the next arrangement. A removed element has left
    // the factory's index before its line goes, so nothing is found for it.
    if (ListElementData* data = m_factory->GetElementByLine(exported)) {
        Unplace();
        data->SetCollection(nullptr);
        data->SetMaskID(0);
        m_changed = true;
    }
    return exported;
}

bool CommonObjectList::KillChild(ICommonObject* child)
{
    // Its sprites are killed with it, dormant or not: the screen deletes them at the next tick.
    const bool was = m_killingChild;
    m_killingChild = true;
    const bool killed = CommonObjectScrollCollection::KillChild(child);
    m_killingChild = was;
    return killed;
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
    Unplace();
    CommonObjectScrollCollection::SetTransformMatrix(matrix);
}

ICommonObject* CommonObjectList::AddChild(ICommonObject* child, ICommonObject* after)
{
    Unmeasure();
    if (child && !m_appending)
        m_foreign = true;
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
    if (Measured(Settled)) {
        // Every line stands measured where the last pass found it: the box stays as it is.
        ArrangeSelf();
        ArrangeSelf();
        return;
    }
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

POINT CommonObjectList::LinePlace(POINT origin, int index) const
{
    return POINT{origin.x, Hold(static_cast<long long>(origin.y) - static_cast<long long>(index) * m_lineHeight)};
}

void CommonObjectList::AddLine(ICommonObjectCollection* line, ListElementData* data)
{
    // Next to the line of the element before, or first for the chain's head: the lines stand in
    // chain order and a line built in the middle of a long list costs no walk of the children.
    // After an element without a line of this list's, at the end.
    ListElementData* before = data->GetPrev();
    ICommonObjectCollection* beside = before ? before->GetCollection() : nullptr;
    CommonObjectBase* found = m_lastLine ? FindObjectByID(m_lastLine) : nullptr;
    ICommonObject* last = found ? found->CastIfCommonObject() : nullptr;
    m_appending = true;
    if (!before || (beside && beside->GetParent() == this))
        AddChild(line, beside);
    else if (last && last->GetParent() == this && !last->GetSibling())
        AddChild(line, last);
    else
        AddObject(line);
    m_appending = false;
    if (!line->GetSibling())
        m_lastLine = line->GetID();
}

void CommonObjectList::BuildLine(ListElementData* data, POINT origin, int index)
{
    const POINT place = LinePlace(origin, index);
    ICommonObjectCollection* line =
        m_factory->CreateElement(data, place.x, place.y, GetWidth(), m_lineHeight, nullptr, nullptr);
    if (line && !line->GetParent())
        AddLine(line, data);
    if (line) {
        m_builtLines.push_back(line->GetID());
        ++m_linesChanged;
    }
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

void CommonObjectList::PlaceAll()
{
    Unmeasure();
    const POINT origin = Origin();
    int index = 0;
    for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext()) {
        ++index;
        if (ICommonObjectCollection* line = data->GetCollection()) {
            MoveLine(data, line, LinePlace(origin, index));
            line->Arrange();
        } else {
            BuildLine(data, origin, index);
        }
    }
    Recalc();
    if (GetViewWidth() == 0 && GetViewHeight() == 0)
        SetBox(origin.x, origin.y, 0, 0); // no line has a size: the lines' corner stands for the box's
    ForgetShapes();
    index = 0;
    for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext()) {
        ++index;
        if (ICommonObjectCollection* line = data->GetCollection())
            Record(line, LinePlace(origin, index));
    }
    m_placed = true;
    m_expectedCount = index;
    std::vector<ICommonObjectCollection*> rebuilt;
    m_factory->TakeRebuiltLines(rebuilt);
    m_fresh.clear();
    m_allFresh = true;
}

void CommonObjectList::Record(ICommonObject* line, POINT place)
{
    Forget(line);
    const int width = line->GetWidth(), height = line->GetHeight();
    const POINT pos = line->GetPos();
    // A line without a size adds nothing to the box, as in a collection's own measure.
    Shape shape{0, 0, 0, 0};
    if (width > 0 && height > 0) {
        shape = Shape{pos.x - place.x, pos.y - place.y, pos.x + width - place.x, pos.y + height - place.y};
        ++m_lefts[shape.left];
        ++m_bottoms[shape.bottom];
        ++m_rights[shape.right];
        ++m_tops[shape.top];
    }
    m_shapes[line] = shape;
}

void CommonObjectList::Forget(ICommonObject* line)
{
    const auto found = m_shapes.find(line);
    if (found == m_shapes.end())
        return;
    const Shape shape = found->second;
    m_shapes.erase(found);
    if (shape.right <= shape.left || shape.top <= shape.bottom)
        return;
    for (auto [edges, edge] : {std::pair{&m_lefts, shape.left}, std::pair{&m_bottoms, shape.bottom},
                               std::pair{&m_rights, shape.right}, std::pair{&m_tops, shape.top}}) {
        const auto at = edges->find(edge);
        if (at != edges->end() && --at->second == 0)
            edges->erase(at);
    }
}

void CommonObjectList::ForgetShapes()
{
    m_shapes.clear();
    m_lefts.clear();
    m_bottoms.clear();
    m_rights.clear();
    m_tops.clear();
}

bool CommonObjectList::BoxFromShapes(POINT origin, int count)
{
    if (m_foreign || m_shapes.size() != size_t(count))
        return false;
    if (m_lefts.empty()) {
        SetBox(origin.x, origin.y, 0, 0); // no line has a size: the lines' corner stands for the box's
        return true;
    }
    // Lines lie one line height apart, so only the first lines can reach highest and only the
    // last ones lowest: from the first line down for the top, from the last up for the bottom,
    // each walk ends where no shape could reach further.
    const auto reach = [this, origin](ListElementData* data, int index, bool fromTop, int& edge) {
        const int furthest = fromTop ? m_tops.rbegin()->first : m_bottoms.begin()->first;
        bool found = false;
        for (; data; data = fromTop ? data->GetNext() : data->GetPrev(), index += fromTop ? 1 : -1) {
            const long long place = LinePlace(origin, index).y;
            if (found && (fromTop ? place + furthest <= edge : place + furthest >= edge))
                break;
            const auto shape = m_shapes.find(data->GetCollection());
            if (shape == m_shapes.end())
                return false;
            if (shape->second.top <= shape->second.bottom)
                continue;
            const int reached = int(place + (fromTop ? shape->second.top : shape->second.bottom));
            edge = !found ? reached : fromTop ? std::max(edge, reached) : std::min(edge, reached);
            found = true;
        }
        return found;
    };
    int top = 0, bottom = 0;
    if (!reach(m_factory->GetFirstElement(), 1, true, top) ||
        !reach(m_factory->GetNthElement(count), count, false, bottom))
        return false;
    const int left = origin.x + m_lefts.begin()->first, right = origin.x + m_rights.rbegin()->first;
    SetBox(left, bottom, right - left, top - bottom);
    return true;
}

bool CommonObjectList::PlaceNoted()
{
    const int count = m_factory->GetCountElements();
    std::vector<ICommonObjectCollection*> rebuilt;
    m_factory->TakeRebuiltLines(rebuilt);
    if (!m_placed || count != m_expectedCount || !MovesContentAsWhole() || GetLayout() || m_foreign)
        return false;
    const int first = std::min(m_zoneFirst, count + 1), last = std::min(m_zoneLast, count);
    const int head = first - 1, tail = count - last;
    if (head <= 0 && tail <= 0)
        return false;
    // The side with more lines stays; its line next to the zone shows where the others go. When
    // that line tells no place, every line is placed.
    const bool keepTail = tail >= head;
    const int reference = keepTail ? last + 1 : first - 1;
    ListElementData* anchor = m_factory->GetNthElement(reference);
    POINT at;
    if (!anchor || !StandingPlace(anchor->GetCollection(), at))
        return false;
    // BuildLine's origin from the anchor's place: line `index` goes `index` line heights below it.
    const POINT origin{at.x, Hold(static_cast<long long>(at.y) + static_cast<long long>(reference) * m_lineHeight)};
    const int from = keepTail ? 1 : first, to = keepTail ? last : count;
    ListElementData* data = m_factory->GetNthElement(from);
    for (int index = from; data && index <= to; ++index, data = data->GetNext()) {
        ICommonObjectCollection* line = data->GetCollection();
        const POINT place = LinePlace(origin, index);
        if (line) {
            MoveLine(data, line, place);
            if (index < first || index > last) {
                Record(line, place); // a line that only moved keeps its measure
                continue;
            }
        } else {
            BuildLine(data, origin, index);
            if (!(line = data->GetCollection()))
                continue;
        }
        line->Recalc();
        line->Arrange();
        Record(line, place);
        Freshen(line);
    }
    // Lines built again in place since (a selection's colour, a folder's button) may have
    // changed their size where they stand.
    for (ICommonObjectCollection* line : rebuilt)
        if (Remeasure(line))
            Freshen(line);
    if (!BoxFromShapes(origin, count))
        MeasureAsTheyStand();
    // The lines stand measured, each new one after it was built (building tells the new widgets'
    // parents of them): the passes of this arrangement find them settled.
    if (m_measureScopes > 0) {
        m_measure = Settled;
        m_measuredAt = DeliveryCount();
    } else {
        Unmeasure();
    }
    return true;
}

void CommonObjectList::Freshen(ICommonObjectCollection* line)
{
    // Past a few thousand, visiting every line costs no more than keeping them.
    constexpr size_t kKept = 4096;
    if (m_allFresh)
        return;
    if (m_fresh.size() < kKept) {
        m_fresh.push_back(line);
    } else {
        m_fresh.clear();
        m_allFresh = true;
    }
}

bool CommonObjectList::MaskPlace(ListElementData* data, POINT& place)
{
    CommonObjectMask* mask = data->GetMask();
    ICommonObjectCollection* line = data->GetCollection();
    if (!mask || !line || mask->GetParent() != line)
        return false;
    place = mask->GetPos();
    return true;
}

bool CommonObjectList::StandingPlace(ICommonObjectCollection* line, POINT& place)
{
    const auto known = line ? m_shapes.find(line) : m_shapes.end();
    if (known == m_shapes.end())
        return false;
    if (ListElementData* data = m_factory->GetElementByLine(line); data && MaskPlace(data, place))
        return true;
    if (known->second.right <= known->second.left)
        return false;
    const POINT at = line->GetPos();
    place = POINT{Hold(static_cast<long long>(at.x) - known->second.left),
                  Hold(static_cast<long long>(at.y) - known->second.bottom)};
    return true;
}

void CommonObjectList::MoveLine(ListElementData* data, ICommonObjectCollection* line, POINT place)
{
    // By the distance from where it stands: a collection's own corner is that of its box, which
    // one whose widgets have no size does not have.
    POINT standing;
    if (!MaskPlace(data, standing) && !StandingPlace(line, standing)) {
        line->SetPos(place.x, place.y);
        return;
    }
    const long long dx = static_cast<long long>(place.x) - standing.x, dy = static_cast<long long>(place.y) - standing.y;
    if (dx == 0 && dy == 0)
        return;
    const POINT at = line->GetPos();
    line->SetPos(Hold(at.x + dx), Hold(at.y + dy));
}

bool CommonObjectList::Remeasure(ICommonObjectCollection* line)
{
    // The line is looked up before it is touched: one that went since it was noted is no longer
    // among the shapes.
    POINT place;
    if (!StandingPlace(line, place)) {
        if (m_shapes.count(line))
            Unplace(); // a line that tells no place: the next arrangement places all
        return false;
    }
    line->Recalc();
    line->Arrange();
    Record(line, place);
    return true;
}

void CommonObjectList::NoteLines(int index, int removed, int inserted)
{
    m_changed = true;
    ++m_linesChanged;
    if (!m_placed || index < 1)
        return Unplace();
    if (removed > 0) {
        // The lines after the removed ones moved up together; any standing between them and
        // the zone moved with them, apart from the rest.
        m_zoneLast = std::max(m_zoneLast - removed, index - 1);
        m_zoneFirst = std::min(m_zoneFirst, index);
        m_expectedCount -= removed;
    }
    if (inserted > 0) {
        m_zoneLast = m_zoneLast >= index ? m_zoneLast + inserted : index + inserted - 1;
        m_zoneFirst = std::min(m_zoneFirst, index);
        m_expectedCount += inserted;
    }
}

void CommonObjectList::ArrangeList()
{
    MeasureOnce scope(this);
    // The flags are taken first: lines that change while the list arranges (a scroller that
    // hears of the arrangement re-reads them) raise them again for the next arrangement.
    const bool changed = std::exchange(m_changed, false), maskWidth = std::exchange(m_maskWidth, false);
    if (changed && m_factory) {
        if (!PlaceNoted())
            PlaceAll();
        m_zoneFirst = INT_MAX;
        m_zoneLast = 0;
    }
    ArrangeLines();
    if (maskWidth)
        ChangeMaskWidth();
    ++m_linesChanged;
    KeepScreen();
}

void CommonObjectList::Arrange()
{
    MeasureOnce scope(this);
    const bool changed = std::exchange(m_changed, false), maskWidth = std::exchange(m_maskWidth, false);
    if (changed)
        RedrawList();
    ArrangeLines();
    if (maskWidth)
        ChangeMaskWidth();
    ++m_linesChanged;
    KeepScreen();
}

void CommonObjectList::ChangeMaskWidth()
{
    if (!m_factory)
        return;
    const int width = std::max(GetViewWidth(), GetWidth());
    // Every mask ends where the content's box ends. A mask that starts right of the box's left edge
    // (a tree line whose connector reaches left of the line) is narrower by as much: given the
    // whole width it would widen the box by that much, and so itself at the next arrangement.
    const long long right = static_cast<long long>(GetViewPos().x) + width;
    const auto widen = [right](ListElementData* data) {
        CommonObjectMask* mask = data ? data->GetMask() : nullptr;
        if (!mask)
            return false;
        const int wanted = int(std::clamp(right - mask->GetPos().x, 0LL, static_cast<long long>(INT_MAX)));
        if (mask->GetWidth() == wanted)
            return false;
        mask->SetWidth(wanted);
        ICommonObject* background = mask->GetSibling();
        if (background && background->IsObjectType(2))
            background->SetWidth(wanted);
        return true;
    };
    std::vector<ICommonObjectCollection*> fresh;
    fresh.swap(m_fresh);
    // Where the masks end in the content's own place: scrolling, or the content moving so that
    // its left edge stays in the window, moves the masks with it.
    const long long given = right - ContentShiftX();
    const bool all = m_allFresh || given != m_givenMaskRight;
    m_allFresh = false;
    m_givenMaskRight = given;
    if (!m_placed) {
        Unmeasure();
        bool widened = false;
        for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext())
            widened = widen(data) || widened;
        if (widened) {
            Recalc();
            ArrangeSelf(); // the window follows the content's new box
        }
        return;
    }
    bool changed = false;
    if (all) {
        for (ListElementData* data = m_factory->GetFirstElement(); data; data = data->GetNext())
            if (widen(data))
                changed = Remeasure(data->GetCollection()) || changed;
    } else {
        for (ICommonObjectCollection* line : fresh)
            if (m_shapes.count(line) && widen(m_factory->GetElementByLine(line)))
                changed = Remeasure(line) || changed;
    }
    if (!changed || !m_placed)
        return;
    // The box from the shapes, line 1's place showing the origin.
    POINT first;
    ListElementData* head = m_factory->GetFirstElement();
    if (!head || !StandingPlace(head->GetCollection(), first) ||
        !BoxFromShapes(POINT{first.x, Hold(static_cast<long long>(first.y) + m_lineHeight)},
                       m_factory->GetCountElements()))
        MeasureAsTheyStand();
    // A mask widened from nothing (in a list of width 0) may have moved the box's top or bottom:
    // the window follows it now, not at the next arrangement.
    ArrangeSelf();
}

bool CommonObjectList::SetChanged(bool changed)
{
    if (changed)
        Unplace();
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
    Unplace();
    ++m_linesChanged;
    delete m_factory;
    m_factory = factory;
    m_changed = true;
}

bool CommonObjectList::Tell(unsigned code, int index)
{
    const long listener = GetListener();
    if (!listener)
        return true;
    const ControlWatch watch(Life(), this);
    TellOutside(listener, code, long(index));
    return watch.Stays();
}

int CommonObjectList::GetCurrentIndex()
{
    if (m_currentWatch.Stays() && m_factory)
        if (const int index = m_factory->GetElementNr(m_currentLine))
            return index;
    return m_current;
}

void CommonObjectList::SetCurrentIndex(int index)
{
    SetCurrentLine(m_factory ? m_factory->GetNthElement(index) : nullptr, index);
}

void CommonObjectList::SetCurrentLine(ListElementData* data, int index)
{
    m_currentLine = data;
    m_currentWatch = LineWatch(data);
    const int now = data && m_factory ? m_factory->GetElementNr(data) : 0;
    m_current = now ? now : index;
}

ListElementData* CommonObjectList::SelectedLine()
{
    auto* standard = dynamic_cast<ListElementStandardFactory*>(m_factory);
    if (!standard)
        return nullptr;
    if (standard->IsMultipleSelection())
        return standard->GetLastSelectedElement();
    ListElementData* checked = nullptr;
    standard->FirstCheckedAfter(0, &checked);
    return checked;
}

void CommonObjectList::TellSelected(unsigned code, int index)
{
    ListElementData* told = m_factory ? m_factory->GetNthElement(index) : nullptr;
    const LineWatch line(told);
    if (!Tell(code, index))
        return;
    if (ListElementData* selected = SelectedLine())
        SetCurrentLine(selected, index);
    else
        SetCurrentLine(line.Stays() ? told : nullptr, index);
}

void CommonObjectList::OnItemSelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemSelected(%d)", index);
    TellSelected(EVT_CO_LIST_ITEM_SELECTED, index);
}

void CommonObjectList::OnItemKeySelected(int index)
{
    QXDebugMonitor("CommonObjectList", "OnItemKeySelected(%d)", index);
    TellSelected(EVT_CO_LIST_ITEM_KEY_SELECTED, index);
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
    if (!GetListener())
        return;
    // The listener may change the lines on either notice (an accordion closes the open folder
    // above): the line is watched across both and found again after each, and the toggle ends
    // where it went.
    ListElementData* data = m_factory ? m_factory->GetNthElement(index) : nullptr;
    const LineWatch line(data);
    if (!Tell(EVT_CO_LIST_ITEM_DOUBLE_SELECTED, index))
        return;
    if (!TreeOf(m_factory)) {
        if (ListElementData* selected = SelectedLine())
            SetCurrentLine(selected, index);
        return;
    }
    if (!line.Stays() || !Tell(EVT_CO_LIST_TREE_TOGGLE, m_factory->GetElementNr(data)) || !line.Stays())
        return;
    ListElementTreeViewFactory* tree = TreeOf(m_factory);
    auto* standard = dynamic_cast<ListElementStandardData*>(data);
    if (!tree || !standard)
        return;
    // The line ends selected as a click selects it, the only checked line of a single selection.
    data->SetChecked(false);
    tree->OnElementSelected(standard);
    SetCurrentLine(data, index);
}

bool CommonObjectList::OnChildClicked(long child, int, int)
{
    if (!m_factory)
        return !m_passOn;
    ListElementData* selected = nullptr;
    const int index = m_factory->OnElementSelected(child, &selected);
    ListElementTreeViewFactory* tree = TreeOf(m_factory);
    auto* data = tree ? dynamic_cast<ListElementTreeViewData*>(selected) : nullptr;
    const ControlWatch watch(Life(), this);
    if (!data || child != data->GetTreeButtonID()) {
        OnItemSelected(index);
        // A list its listener deleted has nothing to pass the click on to.
        return !watch.Stays() || !m_passOn;
    }
    if (!GetListener())
        return !m_passOn;
    const bool wasExpanded = tree->IsTreeExpanded(data);
    const bool heldLast = tree->IsChildOf(tree->GetLastSelectedElement(), data);
    // The listener may remove the folder or read the lines anew on each notice: the folder is
    // watched, and the click ends where it went.
    const LineWatch folder(data);
    if (!Tell(EVT_CO_LIST_TREE_TOGGLE, index))
        return true;
    if (!folder.Stays() || !(tree = TreeOf(m_factory)))
        return !m_passOn;
    if (wasExpanded && heldLast) {
        tree->OnElementSelected(data);
        OnItemSelected(tree->GetElementNr(data));
        if (!watch.Stays())
            return true;
        if (!folder.Stays() || !(tree = TreeOf(m_factory)))
            return !m_passOn;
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

ActiveObject* CommonObjectList::ViewClip()
{
    ICommonObjectCollection* parent = GetParent();
    auto* clip = parent && parent->IsObjectType(10) ? dynamic_cast<CommonObjectClip*>(parent) : nullptr;
    CommonObjectTiledObject* area = clip ? clip->GetClipObject() : nullptr;
    ActiveObject* sprite = area ? area->GetActiveObject() : nullptr;
    return sprite && !sprite->GetTransformMatrix() && MovesContentAsWhole() ? sprite : nullptr;
}

bool CommonObjectList::LinesNearView(ActiveObject*& clip, int& first, int& last)
{
    clip = ViewClip();
    if (!clip || !m_factory || m_changed || !m_placed || m_foreign || GetLayout() || m_tops.empty())
        return false;
    const int count = m_factory->GetCountElements();
    if (count != m_expectedCount || m_shapes.size() != size_t(count))
        return false;
    // Line 1's place shows every line's: line n stands n - 1 line heights below it.
    ListElementData* head = m_factory->GetFirstElement();
    POINT place;
    if (!head || !StandingPlace(head->GetCollection(), place))
        return false;
    auto* area = static_cast<CommonObjectClip*>(GetParent());
    const long long bottom = area->GetPos().y, height = std::max(area->GetHeight(), 0);
    // The lines' shapes say how far a line reaches above and below its place; a margin of a
    // window's height and more keeps what a line may show beyond its box (a glyph, a hot spot)
    // and what a scroll brings within a tick out of question.
    const long long margin = std::max<long long>(height, 4LL * m_lineHeight) + 64;
    const long long reachDown = m_bottoms.begin()->first, reachUp = m_tops.rbegin()->first;
    const long long lh = m_lineHeight, top1 = place.y;
    // Line n's place: top1 - (n - 1) * lh. It may touch [bottom - margin, bottom + height + margin]
    // when its place + reachDown <= bottom + height + margin and its place + reachUp >= bottom - margin.
    const auto floorDiv = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const long long from = floorDiv(top1 + reachDown - (bottom + height + margin), lh) + 1;
    const long long to = floorDiv(top1 + reachUp - (bottom - margin), lh) + 1;
    first = int(std::clamp<long long>(from - 1, 1, count + 1LL));
    last = int(std::clamp<long long>(to + 1, 0, count));
    return true;
}

void CommonObjectList::KeepDormancy(LiveScreen* screen)
{
    ActiveObject* clip = nullptr;
    int first = 0, last = -1;
    if (!LinesNearView(clip, first, last) || clip->GetScreen() != screen)
        return WakeAllLines();
    if (!m_allAwake && m_builtLines.empty() && m_keptChanged == m_linesChanged && first == m_keptFirst &&
        last == m_keptLast)
        return;
    std::vector<long> near;
    if (first <= last) {
        ListElementData* data = m_factory->GetNthElement(first);
        for (int index = first; data && index <= last; ++index, data = data->GetNext())
            if (ICommonObjectCollection* line = data->GetCollection(); line && line->GetParent() == this)
                near.push_back(line->GetID());
    }
    std::sort(near.begin(), near.end());
    const auto isNear = [&near](long id) { return std::binary_search(near.begin(), near.end(), id); };
    const auto lineOf = [this](long id) -> ICommonObject* {
        CommonObjectBase* found = FindObjectByID(id);
        ICommonObject* line = found ? found->CastIfCommonObject() : nullptr;
        return line && line->GetParent() == this ? line : nullptr;
    };
    if (m_allAwake) {
        // Every line but the near ones goes to rest, once.
        for (ICommonObject* child = GetChild(); child; child = child->GetSibling())
            if (!isNear(child->GetID()))
                child->SetDormant(true, clip);
    } else {
        for (const std::vector<long>* ids : {&m_awakeLines, &m_builtLines})
            for (long id : *ids)
                if (!isNear(id))
                    if (ICommonObject* line = lineOf(id))
                        line->SetDormant(true, clip);
    }
    std::vector<long> before;
    before.swap(m_awakeLines);
    std::sort(before.begin(), before.end());
    for (long id : near)
        if (m_allAwake || !std::binary_search(before.begin(), before.end(), id))
            if (ICommonObject* line = lineOf(id))
                line->SetDormant(false, nullptr);
    m_awakeLines = std::move(near);
    m_builtLines.clear();
    m_allAwake = false;
    m_keptChanged = m_linesChanged;
    m_keptFirst = first;
    m_keptLast = last;
}

void CommonObjectList::ScreenGone(LiveScreen* screen)
{
    if (screen == m_keptBy)
        m_keptBy = nullptr;
    ForgetDormancy();
}

void CommonObjectList::KeepScreen()
{
    ActiveObject* clip = ViewClip();
    LiveScreen* screen = clip ? clip->GetScreen() : nullptr;
    if (screen == m_keptBy)
        return;
    WakeAllLines();
    if (m_keptBy)
        m_keptBy->RemoveDormancyKeeper(this);
    m_keptBy = screen;
    if (screen)
        screen->AddDormancyKeeper(this);
}

void CommonObjectList::WakeAllLines()
{
    if (!m_allAwake)
        for (ICommonObject* child = GetChild(); child; child = child->GetSibling())
            child->SetDormant(false, nullptr);
    ForgetDormancy();
}

void CommonObjectList::ForgetDormancy()
{
    m_allAwake = true;
    m_awakeLines.clear();
    m_builtLines.clear();
    ++m_linesChanged;
}
