/*
 * Keeps a tree as a flat chain in which a line's descendants are the deeper tree lines after it,
 * up to the next tree line that is no deeper. Plain lines may stand in between; they have no level
 * and are skipped by searches through the order tree. AddData guards this order, AddDataSorted
 * finds the place for a new line, and removal either takes the descendants along or refuses to
 * leave them behind. A node is open when its children are in the chain, and its plus or minus
 * button merely shows that, so AfterTreeToggled has to follow a change of the lines under it.
 */
#include "commonobject/ListElementTreeViewFactory.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectObject.h"
#include "commonobject/OnButtonWithClick.h"
#include "imaging/Picture.h"
#include "pages/Page.h"
#include "runtime/Project.h"

#include "TraceLogStd.h"

#include <algorithm>

namespace {
ListElementTreeViewData* Node(ListElementData* data)
{
    return dynamic_cast<ListElementTreeViewData*>(data);
}

// Has to be greater than the level of any tree line: a search for lines no deeper than NoTreeLevel
// - 1 then stops at tree lines only, and a minimum over levels ignores plain lines.
constexpr int NoTreeLevel = ListElementData::NoTreeLevel;

bool InTree(const ListElementData* data)
{
    return data && data->TreeLevel() != NoTreeLevel;
}

// The line's ancestor at `level`, or the line itself when it is no deeper.
ListElementData* AtLevel(ListElementData* data, int level)
{
    ListElementTreeViewData* node = Node(data);
    // For level 1 a line at level 3 climbs to its parent at level 2 and then to that one's parent
    // at level 1.
    while (node && node->GetLevel() > level && node->GetParent())
        node = node->GetParent();
    return node ? node : data;
}
}

// The level spacing equals the icon spacing, which the base has set up by then, until SetTreePics
// gives another.
ListElementTreeViewFactory::ListElementTreeViewFactory(CommonObjectEventManager* manager, const char* fontName,
                                                       long normal, long selected, long hover, long hoverSelected,
                                                       bool multipleSelection, long shortenedHover, long overlayFrame)
    : ListElementStandardFactory(manager, fontName, normal, selected, hover, hoverSelected, multipleSelection,
                                 shortenedHover, overlayFrame, false),
      m_levelSpacing(GetIconSpacing())
{
}

ListElementTreeViewFactory::~ListElementTreeViewFactory()
{
    // Empties the list while m_buttons still exists; the base destructor would run only its own
    // version.
    ListElementTreeViewFactory::RemoveAllElements();
}

// With a spacing of 16 a line at level 2 starts at 32, a root with an icon at 0 and a root without
// one at 16. A plain line is treated like a root.
int ListElementTreeViewFactory::GetLevelOffset(ListElementData* data)
{
    const int level = ListElementTreeViewData::LevelOf(data);
    if (level > 0)
        return level * m_levelSpacing;
    return data && data->HasIcon() ? 0 : m_levelSpacing;
}

ListElementData* ListElementTreeViewFactory::TreeLineFrom(ListElementData* line)
{
    // Most lines are tree lines: the order tree is asked only past a plain one.
    return !line || InTree(line) ? line : FirstNotDeeperAfter(line, NoTreeLevel - 1);
}

ListElementData* ListElementTreeViewFactory::NextTreeLine(ListElementData* data)
{
    return TreeLineFrom(data ? data->GetNext() : nullptr);
}

// The end is exclusive, and null means that the lines under data run to the end of the chain. For
// levels 0, 1, 2, 1, 0 the first line gives the fifth and the second gives the fourth. A plain
// line has nothing under it and gives its next line.
ListElementData* ListElementTreeViewFactory::EndOfLinesUnder(ListElementData* data)
{
    ListElementData* next = data ? data->GetNext() : nullptr;
    // The neighbour alone settles most cases without a search. A plain neighbour settles nothing,
    // as deeper lines may follow it.
    if (!InTree(data) || !next || (InTree(next) && next->TreeLevel() <= data->TreeLevel()))
        return next;
    return FirstNotDeeperAfter(data, data->TreeLevel());
}

// Null data stands for the whole chain. A tree line with nothing under it gives itself, and plain
// lines at the end are stepped over backwards.
ListElementData* ListElementTreeViewFactory::LastTreeLineUnder(ListElementData* data)
{
    ListElementData* end = data ? EndOfLinesUnder(data) : nullptr;
    ListElementData* last = end ? end->GetPrev() : GetNthElement(GetCountElements());
    return !last || InTree(last) ? last : LastNotDeeperBefore(last, NoTreeLevel - 1);
}

// Plain lines among the descendants stay, so the tree lines go in separate runs, and `removed`
// hears of each run after it is gone. With the node at 1, children at 2 and 3, a plain line at 4
// and a child at 5, it gets (2, 2) and then (3, 1), because the first removal has moved the last
// child up. A caller must apply the reports in that order.
int ListElementTreeViewFactory::RemoveDescendants(ListElementData* data, const std::function<void(int, int)>& removed)
{
    if (!InTree(data) || GetElementNr(data) == 0)
        return 0;
    ListElementData* end = EndOfLinesUnder(data);
    int total = 0;
    for (ListElementData* line = data->GetNext(); line != end;) {
        if (!InTree(line)) {
            line = line->GetNext();
            continue;
        }
        ListElementData* first = line;
        int count = 0;
        for (; line != end && InTree(line); line = line->GetNext())
            ++count;
        const int index = GetElementNr(first);
        // RemoveRun could refuse here, since deeper lines of the same subtree may still follow
        // behind a plain line. By now `line` is already past the run, so it stays valid.
        const int gone = DropRun(first, count);
        total += gone;
        if (removed)
            removed(index, gone);
    }
    return total;
}

// The next tree line is enough to tell, because the children follow their parent directly apart
// from plain lines.
bool ListElementTreeViewFactory::IsTreeExpanded(ListElementData* data)
{
    ListElementTreeViewData* next = InTree(data) ? Node(NextTreeLine(data)) : nullptr;
    return next && next->GetParent() == data;
}

// True at any depth, but not for the line itself. It follows the parent pointers alone, so the
// lines need not be in the chain.
bool ListElementTreeViewFactory::IsChildOf(ListElementData* data, ListElementData* ancestor)
{
    ListElementTreeViewData* node = Node(data);
    if (!node || !ancestor)
        return false;
    for (ListElementTreeViewData* up = node->GetParent(); up; up = up->GetParent())
        if (up == ancestor)
            return true;
    return false;
}

ListElementData* ListElementTreeViewFactory::AddDataSorted(ListElementData* data)
{
    ListElementTreeViewData* node = Node(data);
    if (!node)
        return ListElementStandardFactory::AddDataSorted(data);
    ListElementData* start = node->GetParent() ? node->GetParent() : GetFirstElement();
    if (!GetFirstElement())
        return AddData(data, nullptr);
    if (node->GetParent() && GetElementNr(node->GetParent()) == 0)
        return nullptr; // a parent outside the chain has no place for its child
    const int level = node->GetLevel();
    // Only a root can go before the start, since a child's start is its parent, one level up. The
    // header goes to the front, and no root is sorted ahead of it.
    if (data == m_header || (start->TreeLevel() == level && data->IsLess(start) && start != m_header)) {
        if (!AddData(data, nullptr))
            return nullptr;
        node->SetHasNextSameLevel(true);
        return data;
    }
    // The siblings between the start and the parent's last tree line (the chain's, for a root)
    // are searched by halves: each line stands for the sibling it lies under, and the line goes
    // before the first sibling it IsLess than, after that sibling's predecessor and all the lines
    // under it. A plain line stands for the tree line before it, or for the start; the plain
    // lines after the last tree line are left out, so that they stay after the new line.
    const int first = GetElementNr(start);
    ListElementData* last = LastTreeLineUnder(node->GetParent());
    const int end = last ? GetElementNr(last) : GetCountElements();
    const auto treeLineAt = [&](ListElementData* line) {
        return InTree(line) ? line : LastNotDeeperBefore(line, NoTreeLevel - 1);
    };
    const auto goesAfter = [&](int line) {
        ListElementData* at = treeLineAt(GetNthElement(line));
        if (!at || GetElementNr(at) <= first)
            return true;
        ListElementData* sibling = AtLevel(at, level);
        return sibling == m_header || !data->IsLess(sibling);
    };
    // Take a parent at 1 with children "b" at 2, "d" at 3 and "f" at 5, and a line under "d" at 4.
    // For "e", 3 goes before it, 4 stands for "d" and does too, and 5 does not, so low ends at 4
    // and "e" lands between the lines of "d" and "f". This relies on the siblings being sorted
    // already.
    int low = first, high = end; // the line at `low` comes before data, the one after `high` after
    while (low < high) {
        // Rounds up, because low = middle would otherwise never end with low 4 and high 5.
        const int middle = low + (high - low + 1) / 2;
        if (goesAfter(middle))
            low = middle;
        else
            high = middle - 1;
    }
    ListElementData* at = GetNthElement(low);
    ListElementData* treeAt = treeLineAt(at);
    // Either the sibling before the new line or the parent; a deeper line at this place leads back
    // to the sibling it lies under.
    ListElementData* before = !treeAt || treeAt->TreeLevel() <= level ? treeAt : LastNotDeeperBefore(treeAt, level);
    // Has to be found before the insertion, after which the new line itself would be the answer.
    ListElementData* following = FirstNotDeeperAfter(at, level);
    ListElementTreeViewData* parent = node->GetParent();
    const bool rebuildParent = parent && treeAt == parent && !parent->HasChilds() && parent != m_header;
    if (!AddData(data, at))
        return nullptr;
    if (before && before->TreeLevel() == level && Node(before))
        Node(before)->SetHasNextSameLevel(true);
    node->SetHasNextSameLevel(following && following->TreeLevel() == level);
    if (rebuildParent) {
        // The flag comes before the rebuild because a line without it gets no button, and the
        // child is already in the chain, so that the button shows the minus picture.
        parent->SetHasChilds(true);
        ReCreateElement(parent);
    }
    return data;
}

int ListElementTreeViewFactory::OnElementSelected(long objectID, ListElementData** out)
{
    ListElementData* data = GetElementByID(objectID);
    if (out)
        *out = data;
    if (!data)
        return 0;
    // A click on the plus or minus button also leads to the line, but it leaves the selection as
    // it is and just reports the line and its number.
    if (data->GetMaskID() == objectID)
        return ListElementStandardFactory::OnElementSelected(dynamic_cast<ListElementStandardData*>(data));
    return GetElementNr(data);
}

ListElementData* ListElementTreeViewFactory::GetElementByID(long id)
{
    if (ListElementData* data = ListElementStandardFactory::GetElementByID(id))
        return data;
    if (id <= 0)
        return nullptr;
    auto at = m_buttons.find(id);
    // The entry counts only if the line still carries this ID, so a button that was replaced does
    // not lead to it.
    return at != m_buttons.end() && at->second->GetTreeButtonID() == id ? at->second : nullptr;
}

// The map holds plain pointers, so a line that leaves the list must give up its ID here first, as
// RemoveElement and DropRun do. An ID of 0 means no button and is never stored, which makes the
// erase harmless for a line without one.
void ListElementTreeViewFactory::SetButtonID(ListElementTreeViewData* data, long id)
{
    m_buttons.erase(data->GetTreeButtonID());
    data->SetTreeButtonID(id);
    if (id)
        m_buttons[id] = data;
}

ListElementData* ListElementTreeViewFactory::AddData(ListElementData* data, ListElementData* after)
{
    ListElementTreeViewData* node = Node(data);
    // A plain line, or an `after` that is not in the chain, goes on to the base without these
    // tests.
    if (node && (!after || GetElementNr(after) != 0)) {
        // Both neighbours are found through the order tree, past plain lines and deeper lines.
        const int level = node->GetLevel();
        // The nearest shallower line above must be the parent. After levels 0, 1, 2 a new line of
        // level 1 finds the first line, while a root finds none, which matches its null parent.
        ListElementData* above = !after || after->TreeLevel() < level ? after : LastNotDeeperBefore(after, level - 1);
        ListElementData* below = TreeLineFrom(after ? after->GetNext() : GetFirstElement());
        // A deeper line below would end up under the new line although it has another parent, as
        // when a line of level 1 is put between another one and its child of level 2.
        if (above != node->GetParent() || (below && below->TreeLevel() > level))
            return nullptr;
    }
    return ListElementStandardFactory::AddData(data, after);
}

bool ListElementTreeViewFactory::RemoveElement(ListElementData* data)
{
    if (!data || GetElementNr(data) == 0)
        return false;
    // The descendants go first, while this line still marks where they begin and how deep they
    // lie.
    RemoveDescendants(data, nullptr);
    if (ListElementTreeViewData* node = Node(data))
        SetButtonID(node, 0);
    if (data == m_header)
        m_header = nullptr;
    return ListElementStandardFactory::RemoveElement(data);
}

// Removes nothing and returns 0 when a tree line after the run would lose its parent. A count
// beyond the end of the chain is cut off there.
int ListElementTreeViewFactory::RemoveRun(ListElementData* first, int count)
{
    if (GetElementNr(first) == 0 || count <= 0)
        return 0;
    int shallowest = NoTreeLevel;
    ListElementData* last = first;
    for (int n = 1;; ++n, last = last->GetNext()) {
        shallowest = std::min(shallowest, last->TreeLevel());
        if (n == count || !last->GetNext())
            break;
    }
    // A run of levels 1 and 2 followed by a 2 is refused, as 2 is deeper than the shallowest 1;
    // followed by a 1 it may go. A run of plain lines alone passes, since no tree line is deeper
    // than NoTreeLevel.
    if (ListElementData* below = NextTreeLine(last); below && below->TreeLevel() > shallowest)
        return 0;
    return DropRun(first, count);
}

// Does not test whether children are left behind; that is up to the callers. Buttons and header
// are let go before the base removes the lines they point to.
int ListElementTreeViewFactory::DropRun(ListElementData* first, int count)
{
    if (GetElementNr(first) == 0)
        return 0;
    int n = 0;
    for (ListElementData* data = first; data && n < count; data = data->GetNext(), ++n) {
        if (ListElementTreeViewData* node = Node(data))
            SetButtonID(node, 0);
        if (data == m_header)
            m_header = nullptr;
    }
    return ListElementStandardFactory::RemoveRun(first, count);
}

void ListElementTreeViewFactory::RemoveAllElements()
{
    m_buttons.clear();
    m_header = nullptr;
    ListElementStandardFactory::RemoveAllElements();
}

void ListElementTreeViewFactory::ForgetLines()
{
    // Runs while the chain still leads to the lines. The IDs are set directly because the map is
    // emptied as a whole afterwards.
    for (ListElementData* data = GetFirstElement(); data; data = data->GetNext())
        if (ListElementTreeViewData* node = Node(data))
            node->SetTreeButtonID(0);
    m_buttons.clear();
    ListElementStandardFactory::ForgetLines();
}

// Does not rebuild lines that exist, so it should be called before they are made. Without a page
// or project nothing is taken over, not even the spacing.
void ListElementTreeViewFactory::SetTreePics(const char* plus, const char* minus, const char* connector,
                                             const char* siblingLine, const char* header, int levelSpacing,
                                             int rowHeight, POINT connectorOffset, POINT siblingOffset,
                                             POINT headerOffset)
{
    Page* page = GetManager() ? GetManager()->GetPage() : nullptr;
    if (!page || !page->GetProject())
        return;
    m_plus = page->GetProject()->Pic(plus, page->GetScreen(), 0);
    m_minus = page->GetProject()->Pic(minus, page->GetScreen(), 0);
    m_levelSpacing = levelSpacing;
    // Centres the button in its column: a picture 8 wide in a spacing of 20 starts at 6, and one
    // wider than the spacing starts at 0. The width comes from the plus picture and the height
    // from the minus picture, so both should be of one size.
    m_plusX = std::max(0, (levelSpacing - (m_plus ? m_plus->GetXSize() : 0)) / 2);
    m_plusY = std::max(0, (rowHeight - (m_minus ? m_minus->GetYSize() : 0)) / 2);
    m_connector = connector ? connector : "";
    m_siblingLine = siblingLine ? siblingLine : "";
    m_headerPicture = header ? header : "";
    m_connectorOffset = connectorOffset;
    m_siblingOffset = siblingOffset;
    m_headerOffset = headerOffset;
}

void ListElementTreeViewFactory::SetHeaderElementNewText(const char* text)
{
    if (!m_header)
        return;
    m_header->SetText(text);
    ReCreateElement(m_header);
}

// Returns null and adds nothing when there is no such picture; the line is then simply drawn
// without it.
ICommonObject* ListElementTreeViewFactory::AddPicture(ICommonObjectCollection* collection, const CString& name, int x,
                                                      int y, int z)
{
    Page* page = GetManager() ? GetManager()->GetPage() : nullptr;
    Picture* picture = page && page->GetProject() ? page->GetProject()->Pic(name, page->GetScreen(), 0) : nullptr;
    if (!picture)
        return nullptr;
    auto* object = new CommonObjectObject(GetManager(), z, picture);
    object->SetPos(x, y);
    return collection->AddObject(object);
}

void ListElementTreeViewFactory::CreateElementTreeViewItems(ICommonObjectCollection* collection, ListElementData* data,
                                                            int x, int y, int, int zOrder)
{
    ListElementTreeViewData* node = Node(data);
    if (!collection || !node)
        return;
    // Connector and button stand one column left of the line's own level: with a spacing of 16 a
    // line at level 3 has them at 32, and a root and a line at level 1 both at 0.
    const int indent = std::max(0, (node->GetLevel() - 1) * m_levelSpacing);
    if (data == m_header)
        AddPicture(collection, m_headerPicture, x + m_headerOffset.x, y + m_headerOffset.y, zOrder);
    else if (node->GetParent())
        AddPicture(collection, m_connector, x + indent + m_connectorOffset.x, y + m_connectorOffset.y, zOrder - 1);
    // An ancestor with a further sibling below needs its vertical line carried on past this row.
    // One at level 3 has it two spacings in.
    for (ListElementTreeViewData* up = node->GetParent(); up; up = up->GetParent())
        if (up->HasNextSameLevel())
            AddPicture(collection, m_siblingLine, x + (up->GetLevel() - 1) * m_levelSpacing + m_siblingOffset.x,
                       y + m_siblingOffset.y, zOrder - 1);
    // Gives up the ID of an earlier build first, so that a line that gets no button below is not
    // found by its old one.
    SetButtonID(node, 0);
    if (!node->HasChilds() || data == m_header)
        return;
    Picture* shown = IsTreeExpanded(data) ? m_minus : m_plus;
    if (!shown) {
        TraceLog(9).Format(9, "ListElementTreeViewFactory: no plus or minus picture for %s", data->GetText());
        return;
    }
    auto* button =
        new CommonObjectButton(GetManager(), zOrder, shown, nullptr, nullptr, x + m_plusX + indent, y + m_plusY);
    if (auto* bridge = dynamic_cast<OnButtonWithClick*>(button->GetOnButton())) {
        // The bridge gets the same ID that SetButtonID records below, which lets GetElementByID
        // lead from the button back to the line.
        bridge->SetClickCallback(button->GetID());
        bridge->SetMouseCallback(button->GetID());
    }
    collection->AddObject(button);
    SetButtonID(node, button->GetID());
}

// Called once the lines under data have been added or removed; wasExpanded is the state before
// that. An open line now shows minus and one just closed shows plus. If it was closed and still
// is, opening it brought no children, so it loses its button and its claim to have any.
void ListElementTreeViewFactory::AfterTreeToggled(ListElementData* data, bool wasExpanded)
{
    ListElementTreeViewData* node = Node(data);
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    CommonObjectBase* found = node && node->GetTreeButtonID() ? CommonObjectBase::FindObjectByID(node->GetTreeButtonID())
                                                              : nullptr;
    auto* button = dynamic_cast<CommonObjectButton*>(found);
    // The button must still belong to this line's present collection before it is changed or
    // destroyed.
    if (!button || !line || button->GetParent() != line)
        return;
    OnButton* shown = button->GetOnButton();
    if (IsTreeExpanded(data)) {
        if (shown)
            shown->SetPicture(OnButton::StateSet0, OnButton::Inactive, m_minus);
    } else if (wasExpanded) {
        if (shown)
            shown->SetPicture(OnButton::StateSet0, OnButton::Inactive, m_plus);
    } else {
        // The ID is given up before the button is destroyed, so the map does not keep an entry for
        // it.
        SetButtonID(node, 0);
        node->SetHasChilds(false);
        line->KillChild(button);
    }
}

bool ListElementTreeViewFactory::TextSticksOut(ListElementData* data)
{
    ICommonObjectCollection* line = data ? data->GetCollection() : nullptr;
    ICommonObjectCollection* list = line ? line->GetParent() : nullptr;
    if (!list)
        return false;
    for (ICommonObject* child = line->GetChild(); child; child = child->GetSibling())
        if (child->IsObjectType(7)) {
            const POINT text = child->GetPos(), at = list->GetPos();
            // A text at 150 with a width of 80 ends at 230 and sticks out of a list that starts at
            // 20 and is 200 wide; one that ends exactly at 220 does not. The first child of this
            // type decides.
            return text.x + child->GetWidth() > at.x + list->GetWidth();
        }
    return false;
}
