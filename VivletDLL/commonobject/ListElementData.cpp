#include "commonobject/ListElementData.h"

#include "commonobject/CommonObjectBase.h"
#include "commonobject/CommonObjectCollection.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectObject.h"
#include "commonobject/CommonObjectText.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "core/Util.h"
#include "imaging/Font.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/Page.h"
#include "runtime/Project.h"

#include <algorithm>
#include <cstring>

namespace {

char* Copy(const char* text)
{
    if (!text)
        text = "";
    const size_t length = std::strlen(text) + 1;
    char* copy = new char[length];
    std::memcpy(copy, text, length);
    return copy;
}

// Moves data's entry in an index from key `from` to key `to` (none for an empty key).
template <class Index, class Key> void Rekey(Index& index, Key from, Key to, ListElementData* data)
{
    auto at = index.find(from);
    if (at != index.end() && at->second == data)
        index.erase(at);
    if (to)
        index[to] = data;
}

} // namespace

ListElementData::ListElementData(const char* text, const char* iconName, bool checked)
    : m_text(Copy(text)), m_icon(Copy(iconName)), m_checked(checked)
{
}

ListElementData::~ListElementData()
{
    delete[] m_text;
    delete[] m_icon;
}

bool ListElementData::IsLess(ListElementData* other)
{
    return other && utilStrICmp(m_text, other->m_text) <= 0;
}

void ListElementData::SetText(const char* text)
{
    char* copy = Copy(text);
    delete[] m_text;
    m_text = copy;
    if (m_owner)
        m_owner->m_sorted = false;
}

void ListElementData::SetIcon(const char* iconName)
{
    char* copy = Copy(iconName);
    delete[] m_icon;
    m_icon = copy;
    if (m_owner)
        m_owner->m_sorted = false;
}

void ListElementData::SetMaskID(long id)
{
    if (m_owner)
        Rekey(m_owner->m_byMask, m_maskID, id, this);
    m_maskID = id;
}

void ListElementData::SetCollection(ICommonObjectCollection* collection)
{
    if (m_owner)
        Rekey(m_owner->m_byLine, static_cast<ICommonObject*>(m_collection), static_cast<ICommonObject*>(collection),
              this);
    m_collection = collection;
}

void ListElementData::SetChecked(bool checked)
{
    m_checked = checked;
    if (!m_owner)
        return;
    if (checked)
        m_owner->m_checked.insert(this);
    else
        m_owner->m_checked.erase(this);
}

CommonObjectMask* ListElementData::GetMask() const
{
    CommonObjectBase* found = m_maskID ? CommonObjectBase::FindObjectByID(m_maskID) : nullptr;
    auto* object = found ? found->CastIfCommonObject() : nullptr;
    return object && object->IsObjectType(6) ? dynamic_cast<CommonObjectMask*>(object) : nullptr;
}

ListElementFactory::ListElementFactory(CommonObjectEventManager* manager, const char* fontName)
    : m_fontName(Copy(fontName)), m_manager(manager)
{
}

ListElementFactory::~ListElementFactory()
{
    ListElementFactory::RemoveAllElements();
    delete[] m_fontName;
}

void ListElementFactory::SetFont(const char* fontName)
{
    char* copy = Copy(fontName);
    delete[] m_fontName;
    m_fontName = copy;
}

bool ListElementFactory::Ordered(ListElementData* a, ListElementData* b)
{
    return !a || !b || a->IsLess(b);
}

void ListElementFactory::EnsurePositions()
{
    if (!m_positionsValid)
        Compact();
}

void ListElementFactory::Compact()
{
    if (m_vacant)
        m_order.erase(std::remove(m_order.begin(), m_order.end(), nullptr), m_order.end());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i]->m_position = i;
    m_vacant = 0;
    m_vacancy.clear();
    m_positionsValid = true;
}

void ListElementFactory::Vacate(size_t place)
{
    m_order[place] = nullptr;
    if (place + 1 == m_order.size()) {
        // The last place goes, and the vacant ones before it: the order never ends in one.
        // The last node of the tree counts no place but its own.
        m_order.pop_back();
        if (!m_vacancy.empty())
            m_vacancy.pop_back();
        while (!m_order.empty() && !m_order.back()) {
            m_order.pop_back();
            m_vacancy.pop_back();
            --m_vacant;
        }
        if (!m_vacant)
            m_vacancy.clear();
        return;
    }
    if (!m_vacant)
        m_vacancy.assign(m_order.size() + 1, 0);
    ++m_vacant;
    for (size_t node = place + 1; node < m_vacancy.size(); node += node & (~node + 1))
        ++m_vacancy[node];
    // Closing up costs one pass; half the places vacant pay for it.
    if (m_vacant * 2 > m_order.size())
        Compact();
}

int ListElementFactory::LineAt(size_t place) const
{
    size_t vacantBefore = 0;
    if (m_vacant)
        for (size_t node = place; node > 0; node -= node & (~node + 1))
            vacantBefore += m_vacancy[node];
    return static_cast<int>(place - vacantBefore) + 1;
}

size_t ListElementFactory::PlaceOf(int line) const
{
    if (!m_vacant)
        return static_cast<size_t>(line) - 1;
    // The Fenwick descent: the largest prefix of places holding fewer than `line` elements.
    const size_t size = m_order.size();
    size_t step = 1;
    while (step * 2 <= size)
        step *= 2;
    size_t place = 0, left = static_cast<size_t>(line);
    for (; step; step /= 2)
        if (place + step <= size && step - m_vacancy[place + step] < left) {
            place += step;
            left -= step - m_vacancy[place];
        }
    return place;
}

void ListElementFactory::Link(ListElementData* data, ListElementData* after)
{
    ListElementData* next = after ? after->m_next : m_first;
    const int family = data->OrderFamily();
    if (m_order.empty()) {
        m_sorted = true;
        m_family = family;
    }
    m_sorted = m_sorted && family != 0 && family == m_family && Ordered(after, data) && Ordered(data, next);
    if (next) {
        // Into the middle: the places close up and move (renumbered when next asked).
        if (m_vacant)
            Compact();
        else if (after)
            EnsurePositions();
        const size_t position = after ? after->m_position + 1 : 0;
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(position), data);
        data->m_position = position;
        m_positionsValid = false;
        m_lastLinked = static_cast<int>(position) + 1; // no vacant place before it
    } else {
        // At the end (the last place is always the last element's): nothing moves.
        if (m_vacant) {
            const size_t node = m_order.size() + 1, low = node & (~node + 1);
            unsigned covered = 0; // the vacant places among those the new node covers
            for (size_t at = node - 1; at > node - low; at -= at & (~at + 1))
                covered += m_vacancy[at];
            m_vacancy.push_back(covered);
        }
        data->m_position = m_order.size();
        m_order.push_back(data);
        m_lastLinked = LineAt(data->m_position);
    }
    data->m_prev = after;
    data->m_next = next;
    if (after)
        after->m_next = data;
    else
        m_first = data;
    if (next)
        next->m_prev = data;
    data->m_owner = this;
    if (data->m_maskID)
        m_byMask[data->m_maskID] = data;
    if (data->m_collection)
        m_byLine[data->m_collection] = data;
    if (data->m_checked)
        m_checked.insert(data);
}

void ListElementFactory::Unindex(ListElementData* data)
{
    Rekey(m_byMask, data->m_maskID, 0L, data);
    Rekey(m_byLine, static_cast<ICommonObject*>(data->m_collection), static_cast<ICommonObject*>(nullptr), data);
    m_checked.erase(data);
    data->m_owner = nullptr;
}

void ListElementFactory::Unlink(ListElementData* data)
{
    EnsurePositions();
    const size_t position = data->m_position;
    if (data->m_prev)
        data->m_prev->m_next = data->m_next;
    else
        m_first = data->m_next;
    if (data->m_next)
        data->m_next->m_prev = data->m_prev;
    data->m_prev = data->m_next = nullptr;
    Unindex(data);
    Vacate(position);
    if (m_order.empty()) {
        m_sorted = true;
        m_family = 0;
    }
}

ListElementData* ListElementFactory::AddData(ListElementData* data, ListElementData* after)
{
    if (!data || data->m_owner || (after && after->m_owner != this))
        return nullptr;
    Link(data, after);
    return data;
}

ListElementData* ListElementFactory::AddDataSorted(ListElementData* data)
{
    if (!data || data->m_owner)
        return nullptr;
    ListElementData* last = m_order.empty() ? nullptr : m_order.back();
    ListElementData* after = nullptr;
    if (m_sorted && data->OrderFamily() != 0 && (!last || data->OrderFamily() == m_family)) {
        // In a sorted chain "data IsLess e" is false up to a point and true from there on.
        if (last && !data->IsLess(last)) {
            after = last;
        } else {
            Compact();
            const auto at = std::partition_point(m_order.begin(), m_order.end(),
                                                 [data](ListElementData* e) { return !data->IsLess(e); });
            after = at == m_order.begin() ? nullptr : *(at - 1);
        }
    } else {
        for (ListElementData* e = m_first; e && !data->IsLess(e); e = e->m_next)
            after = e;
    }
    Link(data, after);
    return data;
}

namespace {

// The element's line goes as a whole: an emptied collection left in the list would only pile up.
void DropLine(ListElementData* data)
{
    if (ICommonObjectCollection* line = data->GetCollection()) {
        line->KillObject();
        if (ICommonObjectCollection* parent = line->GetParent())
            parent->KillChild(line);
    }
}

} // namespace

bool ListElementFactory::RemoveElement(ListElementData* data)
{
    if (!data || data->m_owner != this)
        return false;
    Unlink(data);
    DropLine(data);
    delete data;
    return true;
}

int ListElementFactory::RemoveRun(ListElementData* first, int count)
{
    if (!first || first->m_owner != this || count <= 0)
        return 0;
    // The run is walked through its own links, without a copy: thousands of lines going at once
    // ask the heap for nothing.
    int length = 1;
    ListElementData* last = first;
    for (; length < count && last->m_next; ++length)
        last = last->m_next;
    ListElementData* before = first->m_prev;
    ListElementData* after = last->m_next;
    if (before)
        before->m_next = after;
    else
        m_first = after;
    if (after)
        after->m_prev = before;
    first->m_prev = last->m_next = nullptr;
    EnsurePositions();
    // From the back: a run at the end of the list gives its places up without leaving them vacant.
    for (ListElementData* data = last; data;) {
        ListElementData* previous = data->m_prev;
        data->m_prev = nullptr;
        Unindex(data);
        Vacate(data->m_position);
        data = previous;
    }
    if (m_order.empty()) {
        m_sorted = true;
        m_family = 0;
    }
    for (ListElementData* data = first; data;) {
        ListElementData* next = data->m_next;
        data->m_next = nullptr;
        DropLine(data);
        delete data;
        data = next;
    }
    return length;
}

void ListElementFactory::RemoveAllElements()
{
    std::vector<ListElementData*> chain;
    chain.swap(m_order);
    m_first = nullptr;
    m_byMask.clear();
    m_byLine.clear();
    m_checked.clear();
    m_positionsValid = true;
    m_vacant = 0;
    m_vacancy.clear();
    m_sorted = true;
    m_family = 0;
    for (ListElementData* data : chain) {
        if (!data)
            continue;
        data->m_owner = nullptr;
        delete data;
    }
}

void ListElementFactory::ForgetLines()
{
    for (ListElementData* data : m_order) {
        if (!data)
            continue;
        data->m_collection = nullptr;
        data->m_maskID = 0;
    }
    m_byMask.clear();
    m_byLine.clear();
}

void ListElementFactory::FontMetrics(int& ascent, int& descent)
{
    ascent = descent = 0;
    Page* page = m_manager ? m_manager->GetPage() : nullptr;
    DynaPage* description = page ? page->GetDynaPage() : nullptr;
    DynaText* text = description ? description->SearchText(m_fontName) : nullptr;
    if (Font* font = text ? text->GetFont() : nullptr) {
        ascent = font->GetAscent();
        descent = font->GetDescent();
    }
}

ICommonObjectCollection* ListElementFactory::CreateElement(ListElementData* data, int x, int y, int width, int height,
                                                           ICommonObjectCollection* collection, CommonObjectMask* mask)
{
    if (!data)
        return nullptr;
    if (!collection)
        collection = new CommonObjectCollection(m_manager);
    if (!mask) {
        mask = new CommonObjectMask(m_manager, 100, false, true, true, false, x, y, width, height - 3, false);
        collection->AddObject(mask);
    } else if (!mask->GetParent()) {
        collection->AddObject(mask);
    }
    collection->AddObject(new CommonObjectTiledObject(m_manager, 10, x, y, width, height - 3, 128, 128, 128, 255));
    int textX = x;
    if (data->HasIcon()) {
        Page* page = m_manager ? m_manager->GetPage() : nullptr;
        Picture* icon = page && page->GetProject() ? page->GetProject()->Pic(data->GetIconName(), page->GetScreen(), 0)
                                                   : nullptr;
        auto* object = new CommonObjectObject(m_manager, 0, icon);
        object->SetPos(x, y);
        collection->AddObject(object);
        textX += m_iconSpacing;
    } else {
        collection->AddObject(new CommonObjectObject(m_manager));
    }
    int ascent, descent;
    FontMetrics(ascent, descent);
    auto* text = new CommonObjectText(m_manager, KwString(m_fontName), KwString(data->GetText()), -1, false);
    text->SetPos(textX, y + (descent + height - ascent) / 2);
    collection->AddObject(text);
    data->SetCollection(collection);
    data->SetMaskID(mask->GetID());
    return collection;
}

bool ListElementFactory::LineRect(ListElementData* data, int& x, int& y, int& width, int& height)
{
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    if (!line)
        return false;
    const POINT pos = line->GetPos(), offset = line->GetGroupOffset();
    x = pos.x - offset.x;
    y = pos.y - offset.y;
    width = line->GetWidth();
    height = line->GetHeight();
    return true;
}

void ListElementFactory::Rebuild(ListElementData* data, int lineHeight)
{
    CommonObjectMask* mask = data ? data->GetMask() : nullptr;
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    if (!mask || !line)
        return;
    ++m_rebuilds;
    line->Recalc();
    int x, y, width, height;
    LineRect(data, x, y, width, height);
    if (lineHeight >= 0)
        height = lineHeight;
    line->ExportChild(mask);
    line->KillObject();
    CreateElement(data, x, y, width, height, line, mask);
    line->Recalc();
}

void ListElementFactory::ReCreateElement(ListElementData* data)
{
    CommonObjectMask* mask = data ? data->GetMask() : nullptr;
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    if (!mask || !line)
        return;
    ++m_rebuilds;
    line->Recalc();
    const POINT pos = mask->GetPos(), offset = line->GetGroupOffset();
    const int width = mask->GetWidth(), height = mask->GetHeight();
    line->ExportChild(mask);
    line->KillObject();
    CreateElement(data, pos.x - offset.x, pos.y - offset.y, width, height, line, mask);
    line->Recalc();
}

void ListElementFactory::Hilite(long maskID, bool on)
{
    ListElementData* data = ListElementFactory::GetElementByID(maskID);
    CommonObjectMask* mask = data ? data->GetMask() : nullptr;
    ICommonObject* background = mask ? mask->GetSibling() : nullptr;
    if (!background)
        return;
    if (auto* tiled = background->IsObjectType(2) ? dynamic_cast<CommonObjectTiledObject*>(background) : nullptr) {
        if (on)
            tiled->SetColor(255, 0, 0, 50);
        else
            tiled->SetColor(128, 128, 128, 255);
    }
    if (auto* icon = dynamic_cast<CommonObjectObject*>(background->GetSibling()))
        icon->SetPicture(data->GetIconName());
}

int ListElementFactory::OnElementSelected(long objectID, ListElementData** out)
{
    ListElementData* data = GetElementByID(objectID);
    if (out)
        *out = data;
    if (!data)
        return 0;
    data->ToggleCheck();
    Rebuild(data, -1);
    return GetElementNr(data);
}

int ListElementFactory::OnElementRSelected(long objectID)
{
    return GetElementNr(GetElementByID(objectID));
}

int ListElementFactory::OnElementDoubleSelected(long objectID)
{
    ListElementData* data = GetElementByID(objectID);
    if (!data)
        return 0;
    data->ToggleCheck();
    CommonObjectMask* mask = data->GetMask();
    Rebuild(data, IsTreeView() && mask ? mask->GetHeight() : -1);
    return GetElementNr(data);
}

int ListElementFactory::OnElementDoubleRSelected(long objectID)
{
    return GetElementNr(GetElementByID(objectID));
}

int ListElementFactory::GetCountElements()
{
    return static_cast<int>(m_order.size() - m_vacant);
}

ListElementData* ListElementFactory::GetNthElement(int n)
{
    if (n <= 0 || static_cast<size_t>(n) > m_order.size() - m_vacant)
        return nullptr;
    return m_order[PlaceOf(n)];
}

ListElementData* ListElementFactory::GetElementByID(long maskID)
{
    if (maskID <= 0)
        return nullptr;
    auto at = m_byMask.find(maskID);
    return at != m_byMask.end() && at->second->GetMaskID() == maskID ? at->second : nullptr;
}

int ListElementFactory::GetElementNr(ListElementData* data)
{
    if (!data || data->m_owner != this)
        return 0;
    EnsurePositions();
    return LineAt(data->m_position);
}

ListElementData* ListElementFactory::GetElementByLine(ICommonObject* line)
{
    if (!line)
        return nullptr;
    auto at = m_byLine.find(line);
    return at != m_byLine.end() && at->second->m_collection == line ? at->second : nullptr;
}

std::vector<ListElementData*> ListElementFactory::CheckedElements()
{
    std::vector<ListElementData*> checked(m_checked.begin(), m_checked.end());
    EnsurePositions();
    std::sort(checked.begin(), checked.end(),
              [](ListElementData* a, ListElementData* b) { return a->m_position < b->m_position; });
    return checked;
}

int ListElementFactory::FirstCheckedAfter(int after, ListElementData** out)
{
    if (out)
        *out = nullptr;
    if (after < 0)
        return 0;
    EnsurePositions();
    ListElementData* best = nullptr;
    for (ListElementData* data : m_checked)
        if (LineAt(data->m_position) > after && (!best || data->m_position < best->m_position))
            best = data;
    if (!best)
        return 0;
    if (out)
        *out = best;
    return LineAt(best->m_position);
}
