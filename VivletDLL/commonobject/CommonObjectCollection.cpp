/*
 * Keeps widgets in a doubly linked list and handles them as one, passing moves, visibility,
 * z-order, clipping and matrices on to each child. The corner is stored as it was before the
 * group's matrix: GetPos applies the matrix and SetBox takes it off again. Measure derives the box
 * from the children, and with a layout ArrangeSelf lets it place them first and then measures.
 * AddChild and ExportChild keep the links and parents consistent and tell the layout that its
 * group changed.
 */
#include "commonobject/CommonObjectCollection.h"

#include "commonobject/COLayout.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectObject.h"
#include "pages/Page.h"
#include "runtime/TransformMatrix.h"
#include "TraceLogStd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

namespace {

// Links `sibling` after `object`; each child also knows the one before it, so that taking a child
// out does not walk the list.
void LinkSibling(ICommonObject* object, ICommonObject* sibling)
{
    // A null sibling cuts only the forward link; the former follower keeps its link back until
    // FirstSibling or another LinkSibling resets it.
    if (CommonObject* node = object->CastIfCommonObject())
        node->SetSibling(sibling);
    if (CommonObject* next = sibling ? sibling->CastIfCommonObject() : nullptr)
        next->SetPrevSibling(object);
}

// Makes `object` (when there is one) the first of its list.
void FirstSibling(ICommonObject* object)
{
    // Without this the new first child would still point back at the one taken out before it,
    // which may be deleted by the time ExportChild follows that link.
    if (CommonObject* node = object ? object->CastIfCommonObject() : nullptr)
        node->SetPrevSibling(nullptr);
}

// The bounding box of the children that have a size; all zero when none has.
struct Box {
    // Tells an empty box from one with its corner at 0, 0. If the initial zeros took part in the
    // minimum, a single child at 50 would give a left edge of 0.
    bool any = false;
    int left = 0, bottom = 0, right = 0, top = 0;

    void Include(ICommonObject* child)
    {
        int width = child->GetWidth(), height = child->GetHeight();
        if (width <= 0 || height <= 0)
            return;
        POINT pos = child->GetPos();
        if (!any) {
            left = pos.x, bottom = pos.y, right = pos.x + width, top = pos.y + height;
            any = true;
            return;
        }
        // The right and top edges lie one past the last pixel, so widths are plain differences:
        // children at 10 with width 20 and at 40 with width 5 give left 10, right 45 and width 35.
        left = std::min<int>(left, pos.x);
        bottom = std::min<int>(bottom, pos.y);
        right = std::max<int>(right, pos.x + width);
        top = std::max<int>(top, pos.y + height);
    }
    int Width() const { return right - left; }
    int Height() const { return top - bottom; }
};

} // namespace

CommonObjectCollection::CommonObjectCollection(CommonObjectEventManager* manager) : CommonObject(manager)
{
    Recalc();
}

CommonObjectCollection::~CommonObjectCollection()
{
    // The layout goes first and its pointer is cleared, so nothing can reach it while the children
    // are deleted. In a destructor KillObject means this class's version, whatever a derived class
    // overrides.
    delete m_layout;
    m_layout = nullptr;
    KillObject();
}

void CommonObjectCollection::ExportObject()
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->ExportObject();
}

bool CommonObjectCollection::IsObjectType(int type)
{
    return type == 8;
}

POINT CommonObjectCollection::GetPos()
{
    int x = m_x, y = m_y;
    if (m_matrix)
        m_matrix->Apply(x, y);
    return POINT{x, y};
}

void CommonObjectCollection::SetPos(int x, int y)
{
    // The position of the children, also where a derived class shows another (a window's).
    POINT present = CommonObjectCollection::GetPos();
    if (present.x == x && present.y == y)
        return;
    // The distance is measured between shown positions and then added to the stored corner. With a
    // matrix that adds 10 and a stored 20, the group shows at 30; moving it to 50 shifts each
    // child by 20 and stores 40.
    int dx = x - present.x, dy = y - present.y;
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling()) {
        POINT pos = child->GetPos();
        child->SetPos(pos.x + dx, pos.y + dy);
    }
    m_x += dx;
    m_y += dy;
    if (m_layout)
        m_layout->SetPos(x, y);
}

int CommonObjectCollection::GetWidth()
{
    return m_width;
}

int CommonObjectCollection::GetHeight()
{
    return m_height;
}

void CommonObjectCollection::SetWidth(int width)
{
    // Without a layout the request has no effect, because the size then comes from the children.
    if (width != m_width && m_layout)
        m_layout->SetWidth(width);
}

void CommonObjectCollection::SetHeight(int height)
{
    if (height != m_height && m_layout)
        m_layout->SetHeight(height);
}

// The collection's own size: a derived class whose SetWidth means something else (a window) still
// sets its content here.
void CommonObjectCollection::SetViewWidth(int width)
{
    // The layout must hear of the width before the field changes; afterwards the two would be
    // equal and SetWidth would skip it.
    CommonObjectCollection::SetWidth(width);
    m_width = width;
}

void CommonObjectCollection::SetViewHeight(int height)
{
    CommonObjectCollection::SetHeight(height);
    m_height = height;
}

void CommonObjectCollection::KeepPlaceUnder(TransformMatrix* matrix)
{
    // Read before the matrix is replaced. The inverse of the new one then yields the corner to
    // store: shown at 100 under a matrix that adds 30, the group stores 70 and still shows at 100.
    const POINT at = CommonObjectCollection::GetPos();
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        KeepPlaceUnder(child, matrix);
    m_matrix = matrix;
    int x = at.x, y = at.y;
    if (matrix)
        matrix->ApplyInverse(x, y);
    m_x = x;
    m_y = y;
}

void CommonObjectCollection::KeepPlaceUnder(ICommonObject* object, TransformMatrix* matrix)
{
    // Only a plain collection: a derived one may show something of its own (a clip's sprite).
    if (typeid(*object) == typeid(CommonObjectCollection)) {
        static_cast<CommonObjectCollection*>(object)->KeepPlaceUnder(matrix);
        return;
    }
    const POINT before = object->GetPos();
    object->SetTransformMatrix(matrix);
    const POINT after = object->GetPos();
    if (after.x != before.x || after.y != before.y)
        object->SetPos(before.x, before.y);
}

void CommonObjectCollection::SetCycle(int cycle)
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->SetCycle(cycle);
}

void CommonObjectCollection::Hide()
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->Hide();
}

void CommonObjectCollection::Unhide()
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->Unhide();
}

ICommonObject* CommonObjectCollection::GetChild()
{
    return m_firstChild;
}

ICommonObject* CommonObjectCollection::GetFirstLivingChild()
{
    ICommonObject* child = m_firstChild;
    while (child && child->IsObjectType(0))
        child = child->GetSibling();
    return child;
}

void CommonObjectCollection::SetTransformMatrix(TransformMatrix* matrix)
{
    m_matrix = matrix;
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->SetTransformMatrix(matrix);
    // Measured only after the children have the new matrix and m_matrix is set, since SetBox
    // converts the shown corner back through it.
    Recalc();
}

void CommonObjectCollection::SetClipRect(ActiveObject* clip)
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->SetClipRect(clip);
    Recalc();
}

void CommonObjectCollection::SetClipRect(CRect2* clip)
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->SetClipRect(clip);
    Recalc();
}

void CommonObjectCollection::SetDormant(bool dormant, ActiveObject* clip)
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->SetDormant(dormant, clip);
}

int CommonObjectCollection::AddZOrder(int delta)
{
    // The result is the last child's; an empty collection gives -32768, the same value GetZOrder
    // returns for a collection.
    int result = -32768;
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        result = child->AddZOrder(delta);
    return result;
}

void CommonObjectCollection::SetZOrder(int z)
{
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling())
        child->SetZOrder(z);
}

int CommonObjectCollection::GetZOrder()
{
    return -32768;
}

void CommonObjectCollection::Recalc()
{
    Measure(true);
}

void CommonObjectCollection::Measure(bool children)
{
    Box box;
    for (ICommonObject* child = GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        // A nested collection has to update its own box before that box is read, so sizes are
        // worked out from the leaves upwards.
        if (children)
            child->Recalc();
        box.Include(child);
    }
    if (box.any)
        SetBox(box.left, box.bottom, box.Width(), box.Height());
    else
        SetEmptyBox();
}

void CommonObjectCollection::SetEmptyBox()
{
    // GetPos applies the matrix and SetBox removes it, so the stored corner comes out as it was
    // and only the size becomes 0.
    const POINT at = CommonObjectCollection::GetPos();
    SetBox(at.x, at.y, 0, 0);
}

void CommonObjectCollection::SetBox(int left, int bottom, int width, int height)
{
    // The corner arrives in shown coordinates and is converted for storage; width and height are
    // kept as given.
    if (m_matrix)
        m_matrix->ApplyInverse(left, bottom);
    m_x = left;
    m_y = bottom;
    m_width = width;
    m_height = height;
}

// Works in two layout passes: the first gives the children their room, then each child arranges
// its own content, and the last pass places them again by the sizes that came out of it. Without a
// layout both passes return at once, and only the size is taken from the children here, while the
// corner stays.
void CommonObjectCollection::Arrange()
{
    ArrangeSelf();
    // Has to follow ArrangeSelf, which clears the flag at its end. While it is set, children
    // reporting through OnChildArranged do not each start a layout pass; the one after the loop
    // serves them all.
    m_inArrange = true;
    Box box;
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling()) {
        ArrangeChild(child);
        box.Include(child);
    }
    if (!m_layout) {
        m_width = box.Width();
        m_height = box.Height();
    }
    m_inArrange = false;
    ArrangeSelf();
}

void CommonObjectCollection::ArrangeSelf()
{
    if (!m_layout)
        return;
    m_inArrange = true;
    // GetPos is virtual, so the layout starts at the place a derived class shows, such as a clip's
    // area, which can differ from the stored corner.
    POINT pos = GetPos();
    m_layout->SetPos(pos.x, pos.y);
    m_layout->ArrangeCollection(this);
    Recalc();
    m_inArrange = false;
    // Comes after Recalc, so the parent's layout sees this collection's new size. The report
    // climbs on as long as each parent has a layout and is not itself arranging.
    if (GetParent())
        GetParent()->OnChildArranged(GetID());
}

bool CommonObjectCollection::OnChildArranged(long)
{
    // The layout learns of the change even during an arrangement; only the nested pass is
    // suppressed.
    if (m_layout)
        m_layout->GroupChanged();
    if (!m_inArrange)
        ArrangeSelf();
    return true;
}

bool CommonObjectCollection::OnChildKilled(long)
{
    // Needed for a collection without a layout, whose ArrangeSelf returns before it measures
    // anything.
    Recalc();
    if (m_layout)
        m_layout->GroupChanged();
    ArrangeSelf();
    return false;
}

void CommonObjectCollection::KillObject()
{
    // Takes the head afresh in every round instead of holding on to a next pointer, so the list is
    // valid whenever a child's destructor runs.
    while (ICommonObject* child = m_firstChild) {
        m_firstChild = child->GetSibling();
        FirstSibling(m_firstChild);
        // Unlinked first, so that its destructor does not call back into this list.
        child->SetParent(nullptr);
        LinkSibling(child, nullptr);
        delete child;
    }
}

// Joins the children's dumps with commas, each behind a wait of 0 and a comment with its number,
// place and size. The text goes into the given buffer or, when that is null, into a new array that
// the caller must free with delete[]. Null is returned when a child fails or the buffer is too
// small.
char* CommonObjectCollection::DumpSequence(bool withData, char* buffer, int size)
{
    std::string text;
    int number = 0;
    for (ICommonObject* child = m_firstChild; child; child = child->GetSibling()) {
        if (number)
            text += ",\n";
        POINT pos = child->GetPos();
        char line[160];
        std::snprintf(line, sizeof line, "Wait(0),  // %d. Pos=(%d,%d), Width=%d, Height=%d\n", ++number,
            static_cast<int>(pos.x), static_cast<int>(pos.y), child->GetWidth(), child->GetHeight());
        text += line;
        char scratch[1024];
        // A child's text has to fit here with its terminator: a nested collection that needs more
        // than 1024 bytes returns null, and so does the whole dump.
        if (!child->DumpSequence(withData, scratch, sizeof scratch))
            return nullptr;
        text += scratch;
    }
    if (buffer) {
        // The terminator counts too: a text of 100 characters needs a size of at least 101.
        if (size < 0 || text.size() + 1 > static_cast<size_t>(size))
            return nullptr;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return buffer;
    }
    char* result = new char[text.size() + 1];
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

ICommonObject* CommonObjectCollection::AddChild(ICommonObject* child, ICommonObject* after)
{
    if (!child)
        return nullptr;
    if (m_layout)
        m_layout->GroupChanged();
    if (m_matrix)
        child->SetTransformMatrix(m_matrix);
    if (after) {
        // The child takes over the follower before `after` is linked to it. Inserting B between A
        // and C, the opposite order would make A's sibling B itself and lose C.
        LinkSibling(child, after->GetSibling());
        // The parent is that of `after`, so the child joins the list `after` stands in.
        child->SetParent(after->GetParent());
        LinkSibling(after, child);
    } else {
        LinkSibling(child, m_firstChild);
        FirstSibling(child);
        child->SetParent(this);
        m_firstChild = child;
    }
    // Sent last, when the child already has its parent and its place in the list.
    Notify(EVT_CO_CHILD_ADDED, child->GetID());
    return child;
}

ICommonObject* CommonObjectCollection::AddObject(ICommonObject* child)
{
    // On an empty list this stays null, and AddChild then puts the child at the front, which is
    // also the end.
    ICommonObject* last = m_firstChild;
    while (last && last->GetSibling())
        last = last->GetSibling();
    return AddChild(child, last);
}

ICommonObject* CommonObjectCollection::AddObjectAtPosition(ICommonObject* child, int x, int y)
{
    if (!child)
        return nullptr;
    child->SetPos(x, y);
    if (!m_layout)
        return AddObject(child);
    POINT pos = GetPos();
    // The layout is brought to the group's present corner before it is asked which child precedes
    // the point x, y.
    m_layout->SetPos(pos.x, pos.y);
    return AddChild(child, m_layout->GetObjectBeforePosition(this, x, y));
}

ICommonObject* CommonObjectCollection::ExportChild(ICommonObject* child)
{
    if (!child)
        return nullptr;
    if (m_layout)
        m_layout->GroupChanged();
    ICommonObject* previous = nullptr;
    CommonObject* node = child->CastIfCommonObject();
    // The link back is trusted only if the forward link agrees, from the previous child or from
    // the head of the list. That saves the walk in the usual case.
    if (node && child->GetParent() == this &&
        ((previous = node->GetPrevSibling()) ? previous->GetSibling() == child : m_firstChild == child)) {
        // Found through the child's own link back.
    } else {
        // The condition above may have left a link that did not hold, so the search starts from
        // nothing. A child that is not in this list gives null and stays untouched.
        previous = nullptr;
        ICommonObject* at = m_firstChild;
        for (; at && at != child; previous = at, at = at->GetSibling()) {
        }
        if (!at)
            return nullptr;
    }
    if (previous) {
        LinkSibling(previous, child->GetSibling());
    } else {
        m_firstChild = child->GetSibling();
        FirstSibling(m_firstChild);
    }
    // With parent and both links cleared, the child can join another list. From here on it belongs
    // to the caller.
    child->SetParent(nullptr);
    LinkSibling(child, nullptr);
    FirstSibling(child);
    return child;
}

bool CommonObjectCollection::KillChild(ICommonObject* child)
{
    // A child of another collection is not found and therefore not deleted either.
    if (!ExportChild(child))
        return false;
    delete child;
    return true;
}

void CommonObjectCollection::GroupCollection(const char* matrixName)
{
    if (Page* page = GetCurrentPage())
        GroupCollection(page->GetTransformMatrix(matrixName));
}

void CommonObjectCollection::GroupCollection(TransformMatrix* matrix)
{
    Page* page = GetCurrentPage();
    if (!page)
        return;
    // Null asks for a matrix of the group's own; it is handed to the page before the children use
    // it.
    if (!matrix) {
        matrix = new TransformMatrix(0, 0);
        page->AddTransformMatrix(matrix);
    }
    SetTransformMatrix(matrix);
}

void CommonObjectCollection::SetLayout(COLayout* layout)
{
    // Setting the present layout again must end here, or the delete below would free the very
    // object being stored.
    if (layout == m_layout)
        return;
    delete m_layout;
    m_layout = layout;
}

POINT CommonObjectCollection::GetGroupOffset()
{
    // Shows where the matrix takes the point 0, 0: one that adds 30 to x gives 30, and no matrix
    // gives 0, 0.
    int x = 0, y = 0;
    if (m_matrix)
        m_matrix->Apply(x, y);
    return POINT{x, y};
}

ICommonObject* CommonObjectCollection::FindChildByName(const char* name)
{
    // Only object widgets carry a findable name: their sprite's.
    for (ICommonObject* child = m_firstChild; child; child = child->GetNextLivingSibling()) {
        auto* object = child->IsObjectType(1) ? dynamic_cast<CommonObjectObject*>(child) : nullptr;
        if (object && object->HasName(name))
            return child;
    }
    return nullptr;
}
