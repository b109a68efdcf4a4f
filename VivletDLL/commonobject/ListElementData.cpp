/*
 * Holds the text, icon and check state of list lines, keeps them in order, and builds, rebuilds
 * and removes the widgets that show them. An element enters through AddData or AddDataSorted,
 * which both end in Link; Link sets its owner, and from then on the element's own setters report
 * to that factory, so that the sortedness count, the indexes and the checked counts stay right.
 * CreateElement gives an element its line collection and mask ID, and a click comes back as such
 * an ID, resolved through the index. Removing single lines or runs goes the other way: chain, tree
 * and index let go first, then the widgets, then the element.
 */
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

// Null becomes an empty string, so the texts held here are never null and HasIcon may read the
// first character untested. The caller owns the array and frees it with delete[].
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
    // The old entry goes only if it still points to this element: another one may have taken the
    // same key since, and its entry must stay.
    auto at = index.find(from);
    if (at != index.end() && at->second == data)
        index.erase(at);
    // An element already under the new key is displaced from the index; the last one set wins.
    if (to)
        index[to] = data;
}

} // namespace

ListElementData::ListElementData(const char* text, const char* iconName, bool checked)
    : m_text(Copy(text)), m_icon(Copy(iconName)), m_checked(checked)
{
}

// Neither chain nor index is touched here, so a linked element has to be unlinked before it is
// deleted, as RemoveElement does.
ListElementData::~ListElementData()
{
    // The flag is shared with the watches and outlives the element, so they can still read it
    // afterwards.
    if (m_gone)
        *m_gone = true;
    delete[] m_text;
    delete[] m_icon;
}

// A watch on null holds no flag, and Stays() is false from the start. The flag is made at the
// first watch and shared by later ones, so an element nobody watches allocates none.
LineWatch::LineWatch(ListElementData* data)
{
    if (!data)
        return;
    if (!data->m_gone)
        data->m_gone = std::make_shared<bool>(false);
    m_gone = data->m_gone;
}

// Equal texts give true both ways, so this is no strict order of the kind std::sort asks for. In
// sorted insertion it puts a new element before those equal to it: "B" added to "a", "b" lands
// between them.
bool ListElementData::IsLess(ListElementData* other)
{
    return other && utilStrICmp(m_text, other->m_text) <= 0;
}

void ListElementData::SetText(const char* text)
{
    // Copied before the old text is freed, so passing the element's own GetText() works.
    char* copy = Copy(text);
    // The pairs with both neighbours must leave the count while the old text still stands;
    // otherwise what is subtracted could differ from what was once added. The element keeps its
    // place in the chain even if the new text no longer fits there.
    if (m_owner)
        m_owner->ElementChanging(this);
    delete[] m_text;
    m_text = copy;
    if (m_owner)
        m_owner->ElementChanged(this);
}

void ListElementData::SetIcon(const char* iconName)
{
    char* copy = Copy(iconName);
    // The icon is framed like the text because an overriding IsLess or OrderFamily may depend on
    // it.
    if (m_owner)
        m_owner->ElementChanging(this);
    delete[] m_icon;
    m_icon = copy;
    if (m_owner)
        m_owner->ElementChanged(this);
}

void ListElementData::SetMaskID(long id)
{
    // The index is moved first, while m_maskID still holds the old key. An ID of 0 only takes the
    // entry out. Without an owner just the field is set, and Link enters it later.
    if (m_owner)
        Rekey(m_owner->m_byMask, m_maskID, id, this);
    m_maskID = id;
}

void ListElementData::SetCollection(ICommonObjectCollection* collection)
{
    if (m_owner) {
        Rekey(m_owner->m_byLine, static_cast<ICommonObject*>(m_collection), static_cast<ICommonObject*>(collection),
              this);
        // A collection the element gives up must not be handed out by TakeRebuiltLines any more.
        // Setting the same collection again, as a rebuild does, keeps its note.
        if (collection != m_collection)
            m_owner->m_rebuiltLines.erase(m_collection);
    }
    m_collection = collection;
}

void ListElementData::SetChecked(bool checked)
{
    const bool was = m_checked;
    m_checked = checked;
    if (!m_owner)
        return;
    if (checked)
        m_owner->m_checked.insert(this);
    else
        m_owner->m_checked.erase(this);
    // The counts move only on a real change, or checking a checked line would count it twice on
    // the way to the root. Adding -1u wraps around and so subtracts one: 3 becomes 2.
    if (was != checked)
        for (ListElementData* node = this; node; node = node->m_up)
            node->m_checkedBelow += checked ? 1u : -1u;
}

CommonObjectMask* ListElementData::GetMask() const
{
    // The mask is looked up by its ID at each call instead of being held by pointer. The result is
    // null when the ID is 0, when nothing is found, or when the object is of another type.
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
    // Copied first, so the current name may be passed in. Lines already built keep their widgets;
    // the new name counts for those built from here on.
    char* copy = Copy(fontName);
    delete[] m_fontName;
    m_fontName = copy;
}

bool ListElementFactory::Breaks(ListElementData* a, ListElementData* b)
{
    // A missing neighbour means an end of the chain, which breaks nothing. So a lone element of
    // family 0 still leaves the chain sorted, and callers have to ask for the family as well.
    if (!a || !b)
        return false;
    const int family = a->OrderFamily();
    return family == 0 || family != b->OrderFamily() || !a->IsLess(b);
}

// Each pair has to be taken out in the same state in which it was put in, so calls with -1 come
// before a change of links, text or icon, and calls with 1 go with the new state.
void ListElementFactory::CountPair(ListElementData* a, ListElementData* b, int sign)
{
    if (Breaks(a, b))
        m_unordered += sign;
}

void ListElementFactory::ElementChanging(ListElementData* data)
{
    CountPair(data->m_prev, data, -1);
    CountPair(data, data->m_next, -1);
}

void ListElementFactory::ElementChanged(ListElementData* data)
{
    CountPair(data->m_prev, data, 1);
    CountPair(data, data->m_next, 1);
}

// An empty chain has family 0 and therefore answers false.
bool ListElementFactory::InTextOrder() const
{
    const int family = Family();
    return Sorted() && (family == 1 || family == 3);
}

unsigned ListElementFactory::Weigh(const ListElementData* node)
{
    return node ? node->m_weight : 0;
}

unsigned ListElementFactory::CheckedIn(const ListElementData* node)
{
    return node ? node->m_checkedBelow : 0;
}

// An empty subtree counts as deeper than every level, so it never wins a minimum. The level
// searched for must therefore be below NoTreeLevel.
int ListElementFactory::Shallowest(const ListElementData* node)
{
    return node ? node->m_shallowest : ListElementData::NoTreeLevel;
}

// The children's values must be right already, so callers work upwards. A level enters
// m_shallowest only here and in Link, so an element's level has to be settled before it is linked
// and stay the same while it is.
void ListElementFactory::Reweigh(ListElementData* node)
{
    node->m_weight = Weigh(node->m_left) + Weigh(node->m_right) + 1;
    node->m_checkedBelow = CheckedIn(node->m_left) + CheckedIn(node->m_right) + (node->m_checked ? 1 : 0);
    node->m_shallowest = std::min({node->TreeLevel(), Shallowest(node->m_left), Shallowest(node->m_right)});
}

namespace {
// The two sides of a node in the order tree, for searches that go either way along the chain.
using Side = ListElementData* ListElementData::*;
}

ListElementData* ListElementFactory::NotDeeperIn(ListElementData* node, int level, bool after)
{
    // The element nearest to where the search comes from: the leftmost for a search after an
    // element, the rightmost for one before it.
    const Side near = after ? &ListElementData::m_left : &ListElementData::m_right;
    const Side far = after ? &ListElementData::m_right : &ListElementData::m_left;
    // Past this test the subtree surely holds a match, and the loop keeps that true for each node
    // it moves to.
    if (Shallowest(node) > level)
        return nullptr;
    for (;;) {
        // The nearer side comes first, then the node itself; if neither matches, the match must be
        // on the far side. For level 1 after an element, a node of level 3 with least level 2 on
        // its left and 1 on its right sends the search right.
        if (Shallowest(node->*near) <= level)
            node = node->*near;
        else if (node->TreeLevel() <= level)
            return node;
        else
            node = node->*far;
    }
}

ListElementData* ListElementFactory::NotDeeperBeside(ListElementData* data, int level, bool after)
{
    if (!data || data->m_owner != this)
        return nullptr;
    // What stands on that side of the element: its subtree there, then each ancestor it lies on
    // the other side of with that ancestor's subtree on this side, nearest first.
    const Side side = after ? &ListElementData::m_right : &ListElementData::m_left;
    const Side other = after ? &ListElementData::m_left : &ListElementData::m_right;
    if (ListElementData* found = NotDeeperIn(data->*side, level, after))
        return found;
    for (ListElementData* node = data; node->m_up; node = node->m_up) {
        ListElementData* up = node->m_up;
        // Coming up from the searched side, the ancestor and its other subtree lie in the opposite
        // direction. In a search after the element, a parent reached from its right child stands
        // before it and is passed over.
        if (up->*other != node)
            continue;
        if (up->TreeLevel() <= level)
            return up;
        if (ListElementData* found = NotDeeperIn(up->*side, level, after))
            return found;
    }
    return nullptr;
}

// The side is found by comparing with `node`, so `up` must still point to it when this is called.
// `by` may be null, which leaves the place empty.
void ListElementFactory::Replace(ListElementData* up, ListElementData* node, ListElementData* by)
{
    if (by)
        by->m_up = up;
    if (!up)
        m_root = by;
    else if (up->m_left == node)
        up->m_left = by;
    else
        up->m_right = by;
}

// Needs a child that has a parent. The subtree between the two in chain order passes from child to
// parent, so the in-order walk stays the same.
void ListElementFactory::RotateUp(ListElementData* child)
{
    ListElementData* parent = child->m_up;
    ListElementData* grand = parent->m_up;
    if (parent->m_left == child) {
        parent->m_left = child->m_right;
        if (child->m_right)
            child->m_right->m_up = parent;
        child->m_right = parent;
    } else {
        parent->m_right = child->m_left;
        if (child->m_left)
            child->m_left->m_up = parent;
        child->m_left = parent;
    }
    parent->m_up = child;
    Replace(grand, parent, child);
    // The turned subtree holds the same elements as before, so the child takes over the parent's
    // totals, and this must happen before the parent is counted anew. With a parent of weight 5
    // and a child of weight 3 whose inner subtree has 1, the child ends at 5 and the parent at 3.
    child->m_weight = parent->m_weight;
    child->m_checkedBelow = parent->m_checkedBelow;
    child->m_shallowest = parent->m_shallowest;
    Reweigh(parent);
}

void ListElementFactory::Detach(ListElementData* data)
{
    // Down until it has at most one child, which then takes its place.
    while (data->m_left && data->m_right)
        RotateUp(data->m_left->m_priority > data->m_right->m_priority ? data->m_left : data->m_right);
    ListElementData* child = data->m_left ? data->m_left : data->m_right;
    ListElementData* parent = data->m_up;
    Replace(parent, data, child);
    // Starts at the lowest node that lost something and goes up to the root, since each total is
    // built from those below it.
    for (ListElementData* node = parent; node; node = node->m_up)
        Reweigh(node);
    data->m_up = data->m_left = data->m_right = nullptr;
    data->m_weight = 0;
    data->m_checkedBelow = 0;
}

// The element and what lies on its left come first; each ancestor it lies to the right of adds
// itself and its left subtree. With 2 elements on its left, under a parent with 3 on its own left,
// the line is 2 + 1 + 3 + 1 = 7. The element must be linked.
int ListElementFactory::Rank(const ListElementData* data)
{
    unsigned rank = Weigh(data->m_left) + 1;
    for (const ListElementData* node = data; node->m_up; node = node->m_up)
        if (node->m_up->m_right == node)
            rank += Weigh(node->m_up->m_left) + 1;
    return static_cast<int>(rank);
}

ListElementData* ListElementFactory::Select(int line) const
{
    unsigned left = static_cast<unsigned>(line);
    for (ListElementData* node = m_root; node;) {
        const unsigned before = Weigh(node->m_left);
        if (left <= before) {
            node = node->m_left;
        } else if (left == before + 1) {
            return node;
        } else {
            left -= before + 1;
            node = node->m_right;
        }
    }
    return nullptr;
}

ListElementData* ListElementFactory::LastElement() const
{
    ListElementData* node = m_root;
    while (node && node->m_right)
        node = node->m_right;
    return node;
}

// Data must not be in a chain, and `after` must be in this one or null; the public callers check
// this.
void ListElementFactory::Link(ListElementData* data, ListElementData* after)
{
    ListElementData* next = after ? after->m_next : m_first;
    // Data parts this pair, so it leaves the count and the two new pairs enter.
    CountPair(after, next, -1);
    CountPair(after, data, 1);
    CountPair(data, next, 1);
    // In the tree between its neighbours: under `after` on the right, or under `next` on the
    // left, whichever place is free (for neighbours in the chain, one always is).
    data->m_left = data->m_right = nullptr;
    data->m_weight = 1;
    data->m_checkedBelow = data->m_checked ? 1 : 0;
    data->m_shallowest = data->TreeLevel();
    // Priorities drawn by xor shifts keep the tree's shape independent of the order of insertion:
    // lines added already sorted would otherwise form one long branch. The starting seed is not
    // zero, and these shifts never turn such a value into zero, where they would get stuck.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    data->m_priority = m_seed;
    if (!m_root) {
        data->m_up = nullptr;
        m_root = data;
    } else if (after && !after->m_right) {
        after->m_right = data;
        data->m_up = after;
    } else {
        // Here `next` exists and has no left child: it is either the first element of the chain or
        // the leftmost one in the right subtree of `after`.
        next->m_left = data;
        data->m_up = next;
    }
    // The ancestors take in the new leaf before any rotation, because RotateUp copies the parent's
    // totals to the child.
    for (ListElementData* node = data->m_up; node; node = node->m_up) {
        ++node->m_weight;
        node->m_checkedBelow += data->m_checkedBelow;
        node->m_shallowest = std::min(node->m_shallowest, data->m_shallowest);
    }
    while (data->m_up && data->m_up->m_priority < data->m_priority)
        RotateUp(data);
    data->m_prev = after;
    data->m_next = next;
    if (after)
        after->m_next = data;
    else
        m_first = data;
    if (next)
        next->m_prev = data;
    data->m_owner = this;
    // Taken once the tree is settled. The number is not corrected when other lines come or go
    // later.
    m_lastLinked = Rank(data);
    if (data->m_maskID)
        m_byMask[data->m_maskID] = data;
    if (data->m_collection)
        m_byLine[data->m_collection] = data;
    if (data->m_checked)
        m_checked.insert(data);
}

// The collection and mask ID stay in the element, so DropLine can still find its line and a later
// Link can index it again. With the owner cleared, its setters no longer reach this factory.
void ListElementFactory::Unindex(ListElementData* data)
{
    Rekey(m_byMask, data->m_maskID, 0L, data);
    Rekey(m_byLine, static_cast<ICommonObject*>(data->m_collection), static_cast<ICommonObject*>(nullptr), data);
    m_rebuiltLines.erase(data->m_collection);
    m_checked.erase(data);
    data->m_owner = nullptr;
}

void ListElementFactory::Unlink(ListElementData* data)
{
    // Both pairs go and the one closing the gap comes in. In "c", "a", "b" only the first pair is
    // out of order; once "c" is unlinked the count is 0 and the chain is sorted again.
    CountPair(data->m_prev, data, -1);
    CountPair(data, data->m_next, -1);
    CountPair(data->m_prev, data->m_next, 1);
    if (data->m_prev)
        data->m_prev->m_next = data->m_next;
    else
        m_first = data->m_next;
    if (data->m_next)
        data->m_next->m_prev = data->m_prev;
    data->m_prev = data->m_next = nullptr;
    Detach(data);
    Unindex(data);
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
    ListElementData* after = nullptr;
    // Searching by halves needs a sorted chain and one shared family other than 0. Otherwise the
    // chain is walked to the first element that data goes before.
    if (Sorted() && data->OrderFamily() != 0 && (!m_root || data->OrderFamily() == Family())) {
        // In a sorted chain "data IsLess e" is false up to a point and true from there on: the
        // tree is searched by halves for the last element before that point.
        ListElementData* last = LastElement();
        // The end is tried first, so lines arriving already in order need a single comparison.
        if (last && !data->IsLess(last)) {
            after = last;
        } else {
            // Adding "d" to "a", "c", "e" with "c" at the root: "d" is not before "c", so `after`
            // becomes "c"; on the right it is before "e", whose left is empty, so it goes in after
            // "c".
            for (ListElementData* node = m_root; node;) {
                if (data->IsLess(node)) {
                    node = node->m_left;
                } else {
                    after = node;
                    node = node->m_right;
                }
            }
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
    // KillObject empties the collection but leaves the object itself usable, which rebuilding a
    // line relies on; the parent's KillChild takes it out of the list.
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
    // Unlinked before the widgets are told to go, so code reached from there no longer finds the
    // element in this factory. The pointer passed in is dead after a true result.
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
    // Stops at the end of the chain: ten elements asked for from the fourth of five give a length
    // of 2.
    for (; length < count && last->m_next; ++length)
        last = last->m_next;
    ListElementData* before = first->m_prev;
    ListElementData* after = last->m_next;
    // Every pair that touches the run leaves the count while the links still stand; then the one
    // pair that closes the gap enters.
    CountPair(before, first, -1);
    for (ListElementData* data = first; data != last; data = data->m_next)
        CountPair(data, data->m_next, -1);
    CountPair(last, after, -1);
    CountPair(before, after, 1);
    if (before)
        before->m_next = after;
    else
        m_first = after;
    if (after)
        after->m_prev = before;
    // Cut at both ends, the run is a chain of its own that ends in null, which the two loops below
    // rely on.
    first->m_prev = last->m_next = nullptr;
    // All of the run leaves tree and index before the first line is dropped, so a call made from
    // one line's removal cannot find the others through this factory.
    for (ListElementData* data = first; data; data = data->m_next) {
        Detach(data);
        Unindex(data);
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

// Unlike RemoveElement, this leaves the line collections alone and deletes just the elements.
// Resetting the whole tree and index at once spares the rebalancing for each element.
void ListElementFactory::RemoveAllElements()
{
    ListElementData* chain = m_first;
    // The members are reset before anything is deleted, so the factory already looks empty while
    // the destructors run.
    m_first = nullptr;
    m_root = nullptr;
    m_byMask.clear();
    m_byLine.clear();
    m_rebuiltLines.clear();
    m_checked.clear();
    m_unordered = 0;
    while (ListElementData* data = chain) {
        chain = data->m_next;
        data->m_owner = nullptr;
        data->m_prev = data->m_next = data->m_up = data->m_left = data->m_right = nullptr;
        delete data;
    }
}

void ListElementFactory::ForgetLines()
{
    // The fields are cleared directly, without the setters, since the indexes are emptied as a
    // whole below. Elements, order and checks stay, so CreateElement can give them new lines.
    for (ListElementData* data = m_first; data; data = data->m_next) {
        data->m_collection = nullptr;
        data->m_maskID = 0;
    }
    m_byMask.clear();
    m_byLine.clear();
    m_rebuiltLines.clear();
}

// Each link from manager to font may be missing; both values are then 0.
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

// The order in which the objects are added matters: Hilite goes from the mask to its sibling for
// the background, and from there to the next for the icon.
ICommonObjectCollection* ListElementFactory::CreateElement(ListElementData* data, int x, int y, int width, int height,
                                                           ICommonObjectCollection* collection, CommonObjectMask* mask)
{
    if (!data)
        return nullptr;
    // A new collection is handed back for the caller to place; a rebuild passes the old one in and
    // gets the same one again.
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
        // A line without an icon still gets an object in the icon's place, which keeps the sibling
        // order; only the text is not shifted.
        collection->AddObject(new CommonObjectObject(m_manager));
    }
    int ascent, descent;
    FontMetrics(ascent, descent);
    auto* text = new CommonObjectText(m_manager, KwString(m_fontName), KwString(data->GetText()), -1, false);
    // With y 100, height 20, ascent 12 and descent 4 the offset is (4 + 20 - 12) / 2 = 6, so the
    // text is set at 106. Without a font it is half the height.
    text->SetPos(textX, y + (descent + height - ascent) / 2);
    collection->AddObject(text);
    // Through the setters a linked element is indexed at once; one not yet linked just stores both
    // values, and Link indexes them.
    data->SetCollection(collection);
    data->SetMaskID(mask->GetID());
    return collection;
}

// When there is no line the four outputs are left untouched, so the result has to be checked
// first.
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

void ListElementFactory::NoteRebuilt(ICommonObjectCollection* line)
{
    m_rebuiltLines.insert(line);
}

void ListElementFactory::TakeRebuiltLines(std::vector<ICommonObjectCollection*>& lines)
{
    // Replaces whatever the vector held, in no particular order. A second call without a rebuild
    // between gives an empty list.
    lines.assign(m_rebuiltLines.begin(), m_rebuiltLines.end());
    m_rebuiltLines.clear();
}

void ListElementFactory::Rebuild(ListElementData* data, int lineHeight)
{
    CommonObjectMask* mask = data ? data->GetMask() : nullptr;
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    if (!mask || !line)
        return;
    NoteRebuilt(line);
    // Brings the rectangle up to date before it is read.
    line->Recalc();
    int x, y, width, height;
    // Cannot fail here, as the line was checked above.
    LineRect(data, x, y, width, height);
    if (lineHeight >= 0)
        height = lineHeight;
    // The mask is saved from the emptying that follows. It keeps its ID this way, so the element
    // is still found by the ID that clicks report.
    line->ExportChild(mask);
    line->KillObject();
    CreateElement(data, x, y, width, height, line, mask);
    line->Recalc();
}

// Differs from Rebuild in where the rectangle comes from: position and size are read from the mask
// instead of the collection.
void ListElementFactory::ReCreateElement(ListElementData* data)
{
    CommonObjectMask* mask = data ? data->GetMask() : nullptr;
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    if (!mask || !line)
        return;
    NoteRebuilt(line);
    line->Recalc();
    // Both are read before the mask is taken out of the line and the line is emptied.
    const POINT pos = mask->GetPos(), offset = line->GetGroupOffset();
    const int width = mask->GetWidth(), height = mask->GetHeight();
    line->ExportChild(mask);
    line->KillObject();
    CreateElement(data, pos.x - offset.x, pos.y - offset.y, width, height, line, mask);
    line->Recalc();
}

void ListElementFactory::Hilite(long maskID, bool on)
{
    // The class's own lookup is called by name, so an override of GetElementByID plays no part
    // here.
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
    // Toggled before the rebuild, so that an overriding CreateElement sees the new state. An
    // element without a mask or line is still toggled but not built again.
    data->ToggleCheck();
    Rebuild(data, -1);
    return GetElementNr(data);
}

// Gives the line number alone; the check state and the widgets do not change.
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
    // In a tree view the line is built again at its mask's height; elsewhere -1 keeps the height
    // of the collection.
    Rebuild(data, IsTreeView() && mask ? mask->GetHeight() : -1);
    return GetElementNr(data);
}

int ListElementFactory::OnElementDoubleRSelected(long objectID)
{
    return GetElementNr(GetElementByID(objectID));
}

int ListElementFactory::GetCountElements()
{
    return static_cast<int>(Weigh(m_root));
}

ListElementData* ListElementFactory::GetNthElement(int n)
{
    return n > 0 ? Select(n) : nullptr;
}

ListElementData* ListElementFactory::GetElementByID(long maskID)
{
    // 0 stands for an element without a mask and is turned away as well.
    if (maskID <= 0)
        return nullptr;
    auto at = m_byMask.find(maskID);
    return at != m_byMask.end() && at->second->GetMaskID() == maskID ? at->second : nullptr;
}

int ListElementFactory::GetElementNr(ListElementData* data)
{
    // Rank does not check its argument, so an element that is unlinked or belongs to another
    // factory is stopped here.
    if (!data || data->m_owner != this)
        return 0;
    return Rank(data);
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
    std::vector<std::pair<int, ListElementData*>> ranked;
    // The set is ordered by address, not by line, so each element is numbered and sorted. The cost
    // follows the number of checked lines, not the length of the list.
    for (ListElementData* data : m_checked)
        ranked.emplace_back(Rank(data), data);
    std::sort(ranked.begin(), ranked.end());
    std::vector<ListElementData*> checked;
    for (auto& [rank, data] : ranked)
        checked.push_back(data);
    return checked;
}

int ListElementFactory::FirstCheckedAfter(int after, ListElementData** out)
{
    if (out)
        *out = nullptr;
    if (after < 0)
        return 0;
    // The checked elements up to line `after`, then the next one, each by one descent.
    unsigned before = 0;
    for (ListElementData* node = m_root; node;) {
        const unsigned left = Weigh(node->m_left);
        if (static_cast<unsigned>(after) <= left) {
            node = node->m_left;
        } else {
            before += CheckedIn(node->m_left) + (node->m_checked ? 1 : 0);
            // What is left of `after` counts within the right subtree. It cannot go below zero, as
            // this branch needs it to be above `left`.
            after -= static_cast<int>(left + 1);
            node = node->m_right;
        }
    }
    unsigned wanted = before + 1, rank = 0;
    for (ListElementData* node = m_root; node;) {
        const unsigned left = CheckedIn(node->m_left);
        if (wanted <= left) {
            node = node->m_left;
            continue;
        }
        // Adds the lines passed so far, this node included, so the number is ready when the node
        // turns out to be the one wanted.
        rank += Weigh(node->m_left) + 1;
        if (node->m_checked && wanted == left + 1) {
            if (out)
                *out = node;
            return static_cast<int>(rank);
        }
        // The checked elements passed here are taken off before going right. If fewer are checked
        // than wanted, the descent runs off the tree and 0 is returned.
        wanted -= left + (node->m_checked ? 1 : 0);
        node = node->m_right;
    }
    return 0;
}
