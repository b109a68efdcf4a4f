/*
 * Carries a sprite through a tick in three steps that build on each other. Cycle asks the path and
 * sequence for the new position and picture, PrepareDraw compares them with the last drawn ones
 * and queues the areas to repaint, and Draw makes them current and blits. A clip object is read
 * through its new values, so its Cycle has to come before the PrepareDraw of the objects it clips.
 * Z-order changes are only requested and take effect in Cycle. Kill records link objects to their
 * users, and the destructor runs them so that holders can drop their pointers.
 */
#include "runtime/ActiveObject.h"

#include "runtime/ActIPath.h"
#include "runtime/IPath.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen.h"
#include "runtime/Path.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "runtime/TransformMatrix.h"

#include "imaging/BitmapPicture.h"
#include "imaging/Picture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "win32/Window.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Not locked: objects live on the page's thread.
std::vector<void*>& DeferredDeletes()
{
    // The vector is never destroyed, so a delete that runs during program exit still finds it.
    static auto* list = new std::vector<void*>;
    return *list;
}

bool SameRect(const CRect2& a, const CRect2& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void Copy(CRect2& to, const CRect2& from)
{
    to.left = from.left;
    to.top = from.top;
    to.right = from.right;
    to.bottom = from.bottom;
}

} // namespace

void* ActiveObject::operator new(size_t size)
{
    return ::operator new(size);
}

void ActiveObject::operator delete(void* memory)
{
    if (memory)
        DeferredDeletes().push_back(memory);
}

void ActiveObject::FlushDeferredDeletes()
{
    auto& list = DeferredDeletes();
    // A destructor run here may queue more.
    while (!list.empty()) {
        // The blocks are raw memory whose destructors have already run. Swapping gives the loop a
        // vector of its own, so a block queued meanwhile cannot invalidate it and is taken by the
        // next round.
        std::vector<void*> blocks;
        blocks.swap(list);
        for (void* block : blocks)
            ::operator delete(block);
    }
    list.shrink_to_fit();
}

size_t ActiveObject::DeferredDeleteCount()
{
    return DeferredDeletes().size();
}

ActiveObject::ActiveObject(LiveScreen* screen, short z)
    : m_screen(screen), m_z(z), m_requestedZ(z), m_previousZ(z), m_ownRects(new UpdateRectList)
{
    if (m_screen)
        m_screen->AddObject(this, z);
    RefreshWindowsOffsets();
}

ActiveObject::~ActiveObject()
{
    // Needs the sequence, so it comes before the deletes below.
    StopSoundsAtOnce();

    // Objects clipped to this one read m_newPicture; null makes them clip to nothing until their
    // kill record is run.
    m_newPicture = nullptr;
    delete m_path;
    m_path = nullptr;
    // The empty sequence is shared between objects and not owned by this one.
    if (m_sequence != EmptySequence::GetTheEmptySequence())
        delete m_sequence;
    m_sequence = nullptr;

    // The head is read again in each round and the record is unlinked before its call, so a
    // callback may clear other records of this object. The newest record runs first.
    while (KillRecord* record = m_killCallbacks) {
        UnlinkKillRecord(record);
        record->function(record->user, this, m_nameMapValid, m_nameMapEntry);
        delete record;
    }
    if (m_screen && m_screen->GetPage())
        m_screen->GetPage()->ActiveObjectDestroyed(this);
    DropClip();
    if (m_screen)
        m_screen->RemoveObject(this);
    CRectWithZOrder::KillAll(m_ownRects);
    delete m_ownRects;
}

Page* ActiveObject::GetPage() const
{
    return m_screen ? m_screen->GetPage() : nullptr;
}

void ActiveObject::SetSequence(Sequence* sequence)
{
    SpriteChanges::Note();
    // The object owns its sequence: the present one is deleted here, the new one by the next call
    // or the destructor.
    if (m_sequence != EmptySequence::GetTheEmptySequence())
        delete m_sequence;
    m_sequence = sequence;
}

void ActiveObject::SetPath(Path* path)
{
    SpriteChanges::Note();
    delete m_path;
    m_path = path;
    // Before a first picture is drawn there is no drawn position, so the path's position at time 0
    // stands in for it, and GetCurrentPosition and MoveTo start from there.
    if (!m_currentPicture)
        m_lastPosition = GetNextPosition(0);
}

void ActiveObject::SetIPath(IPath* ipath)
{
    SpriteChanges::Note();
    unsigned long now = animTimeGetTime();
    // The present path is asked first; 0 means it took the IPath over and goes on running.
    // Otherwise a null IPath changes nothing and the present path stays.
    if (m_path && m_path->ChangeIPath(ipath, now) == 0)
        return;
    if (!ipath)
        return;
    auto* running = new ActIPath(this, ipath, now);
    // Init has run by now and may have set x and y. An IPath with a start position moves the
    // object there; for another one the object's position wins over what Init left.
    if (ipath->HasStartPosition()) {
        m_newPosition = CPoint32{ running->x, running->y };
    } else {
        running->x = m_newPosition.x;
        running->y = m_newPosition.y;
    }
    delete m_path;
    m_path = running;
}

void ActiveObject::SetKillState(short state)
{
    m_killState = state;
    SpriteChanges::Note();
    // Cycle is what acts on a kill state, so a dormant object has to be cycled again.
    if (state != 0 && m_screen)
        m_screen->SetDormant(this, false);
}

void ActiveObject::SetDormant(bool dormant)
{
    if (m_screen)
        m_screen->SetDormant(this, dormant);
    else
        m_wantsDormant = dormant;
}

void ActiveObject::Continue()
{
    if (m_sequence)
        m_sequence->Continue();
}

void ActiveObject::StopSounds()
{
    if (m_sequence)
        m_sequence->StopSounds();
}

void ActiveObject::StopSoundsAtOnce()
{
    LiveScreen* screen = m_screen;
    m_screen = nullptr;
    StopSounds();
    m_screen = screen;
}

CPoint32 ActiveObject::GetPathPosition(unsigned long time)
{
    return m_path ? m_path->PositionAt(time) : CPoint32{};
}

CPoint32 ActiveObject::GetNextPosition(unsigned long time)
{
    CPoint32 p = GetPathPosition(time);
    if (m_matrix)
        m_matrix->Apply(p.x, p.y);
    return p;
}

void ActiveObject::MoveTo(CPoint32 point, int speed)
{
    if (speed == 0) {
        // Only a standing path is reused; any other kind is replaced.
        auto* immediate = dynamic_cast<ImmediatePath*>(m_path);
        if (immediate && immediate->GetParameter() == 0)
            immediate->SetPoint(point);
        else
            SetPath(new ImmediatePath(point));
    } else {
        // The last position already went through the matrix, while a path works in coordinates
        // before it. Without the inverse, GetNextPosition would apply the matrix to the start a
        // second time.
        CPoint32 start = m_lastPosition;
        if (m_matrix)
            m_matrix->ApplyInverse(start.x, start.y);
        SetPath(new StraightPath(animTimeGetTime(), speed, start.x, start.y, point.x, point.y));
    }
    // The child page is given the target point at once, even when the path takes time to reach it.
    if (m_onButton && m_onButton->IsWinChildPage())
        m_onButton->SetWinChildPagePosition(point);
}

CPoint32 ActiveObject::GetCurrentPosition()
{
    if (m_onButton && m_onButton->IsWinChildPage())
        return m_onButton->GetWinChildPagePosition();
    return m_lastPosition;
}

void ActiveObject::Redraw()
{
    SpriteChanges::Note();
    // A far negative coordinate that differs from a normal position, so PrepareDraw finds a move.
    // Draw writes the real position back.
    m_lastPosition = CPoint32{ static_cast<int32_t>(0xDEADCAFE), static_cast<int32_t>(0xDEADCAFE) };
}

void ActiveObject::RefreshWindowsOffsets()
{
    SpriteChanges::Note();
    m_offsetA = m_offsetB = m_offsetC = m_offsetD = 0;
    Page* page = m_screen ? m_screen->GetPage() : nullptr;
    if (!page || !page->IsWinWinPage())
        return;
    // Each long holds two unsigned 16-bit offsets: 0x00100020 gives 32 from the low half and 16
    // from the high half. The unsigned type keeps the shift from spreading a sign bit.
    auto long4 = static_cast<uint32_t>(GetWindowLong(page->GetPageWindow(), 4));
    auto long8 = static_cast<uint32_t>(GetWindowLong(page->GetPageWindow(), 8));
    m_offsetA = static_cast<int>(long4 & 0xFFFF);
    m_offsetB = static_cast<int>(long4 >> 16);
    m_offsetC = static_cast<int>(long8 & 0xFFFF);
    m_offsetD = static_cast<int>(long8 >> 16);
}

void ActiveObject::ChangeZOrder(short z)
{
    SpriteChanges::Note();
    // Only a request: Cycle moves it into m_z and puts the object on the resort list.
    m_requestedZ = z;
    // Asking for the z-order that m_z already has would look like no change to Cycle, so m_z steps
    // aside while an earlier change is not yet prepared for drawing. With m_z 5 and m_previousZ 7
    // it becomes 4; with m_previousZ 4 it becomes 3. Cycle then sets 5 again and resorts.
    if (z == m_z && m_previousZ != m_z)
        m_z = static_cast<short>(m_z - 1 == m_previousZ ? m_z - 2 : m_z - 1);
}

void ActiveObject::PutToFrontWithinSameZOrder()
{
    SpriteChanges::Note();
    // Makes m_z differ from the request so that the next Cycle restores it and queues a resort.
    // With both at 5, m_z becomes 4; with m_z 5 and 4 requested, 4 would hide the change, so it
    // becomes 3.
    m_z = static_cast<short>(m_z - 1 == m_requestedZ ? m_z - 2 : m_z - 1);
}

void ActiveObject::ChangeZOrderWithoutSort(short z)
{
    SpriteChanges::Note();
    // With all three equal, neither Cycle nor PrepareDraw sees a z-order change, and the screen is
    // not asked to sort.
    m_z = m_requestedZ = m_previousZ = z;
}

void ActiveObject::DropClip()
{
    SpriteChanges::Note();
    delete m_clipRect;
    m_clipRect = nullptr;
    // The record hangs in the other object's list and has to leave it before it is deleted.
    if (m_clipObject && m_clipRecord) {
        m_clipObject->UnlinkKillRecord(m_clipRecord);
        delete m_clipRecord;
    }
    m_clipRecord = nullptr;
    m_clipObject = nullptr;
    m_clipKind = 0;
}

void ActiveObject::SetClipRect(CRect2* rect)
{
    DropClip();
    if (rect) {
        // CRect2 takes top second and bottom last, the reverse of CRectWithZOrder further down.
        m_clipRect = new CRect2(std::max(rect->left, 0), rect->top, rect->right, std::max(rect->bottom, 0));
    }
}

void ActiveObject::SetClipRect(ActiveObject* other)
{
    DropClip();
    m_clipKind = 1;
    m_clipObject = other;
    // Added without SetKillCallback, so it stays out of the index; m_clipRecord is the way back to
    // it. A null object leaves kind 1 without an object, which clips to the screen only.
    if (other)
        m_clipRecord = other->AddKillRecord(ClipFollow, this);
}

// Runs from the dying object's destructor, which has unlinked the record and deletes it after this
// call. So the pointers are only forgotten here, and the object goes on unclipped.
void ActiveObject::ClipFollow(void* user, ActiveObject* dying, bool, void*)
{
    auto* self = static_cast<ActiveObject*>(user);
    if (self->m_clipObject == dying) {
        SpriteChanges::Note();
        self->m_clipRecord = nullptr;
        self->m_clipObject = nullptr;
        self->m_clipKind = 0;
    }
}

ActiveObject* ActiveObject::IsObjectAt(int x, int y)
{
    // Either flag makes the object hittable; kHitTestPixels alone is enough and selects the exact
    // test.
    if (m_killState != 0 || !(m_flags & (kHitTest | kHitTestPixels)))
        return nullptr;
    return HitTest(x, y, (m_flags & kHitTestPixels) != 0);
}

ActiveObject* ActiveObject::HitTest(int x, int y, bool pixelExact)
{
    if (m_killState != 0 || !m_currentPicture || !m_screen)
        return nullptr;
    // Measured from the last drawn position, not the new one, so the test matches what is on the
    // screen.
    int px = x - m_lastPosition.x;
    int py = y - m_lastPosition.y;
    Page* page = m_screen->GetPage();
    if (page && page->IsWinWinPage())
        py += m_offsetD + m_offsetB;
    const CRect2* from = nullptr;
    if (m_clipKind == 1 && m_clipObject)
        from = &m_clipObject->m_displayRect;
    else if (m_clipKind == 0 && m_clipRect)
        from = &m_displayRect;
    CRect2 clip;
    if (from) {
        // Moves the screen rectangle into the picture's own coordinates, counted from its lower
        // left corner. At position 100 with hot spot 10 the picture starts at 90, dx is -90, and a
        // left edge of 90 becomes 0.
        int dx = m_currentPicture->GetHotX() - m_lastPosition.x;
        int dy = m_currentPicture->GetHotY() - m_lastPosition.y;
        clip = CRect2(from->left + dx, from->top + dy, from->right + dx, from->bottom + dy);
    }
    CRect2* c = from ? &clip : nullptr;
    bool hit = pixelExact ? m_currentPicture->IsPointWithinPixels(px, py, m_mirror, c)
                          : m_currentPicture->IsPointWithinRect(px, py, c);
    return hit ? this : nullptr;
}

ActiveObject* ActiveObject::HitTestOnePicture(int x, int y, bool pixelExact, Picture* picture)
{
    if (m_killState != 0)
        return nullptr;
    Picture* current = m_currentPicture;
    // HitTest reads the picture from the member, so it is swapped for the call and put back
    // whatever the result. The position and clip stay the object's own.
    m_currentPicture = picture;
    ActiveObject* hit = HitTest(x, y, pixelExact);
    m_currentPicture = current;
    return hit;
}

void ActiveObject::UnlinkKillRecord(KillRecord* record)
{
    if (record->prev)
        record->prev->next = record->next;
    else
        m_killCallbacks = record->next;
    if (record->next)
        record->next->prev = record->prev;
    --m_killCount;
    // Clip records were never put into the index. Several records may share a user, so the entry
    // is found by its record pointer. Deleting the record is left to the caller.
    if (!m_killIndex || record->function == ClipFollow)
        return;
    auto [first, last] = m_killIndex->equal_range(record->user);
    for (auto at = first; at != last; ++at)
        if (at->second == record) {
            m_killIndex->erase(at);
            break;
        }
}

ActiveObject::KillRecord* ActiveObject::AddKillRecord(KillCallback function, void* user)
{
    auto* record = new KillRecord{ function, user, m_killCallbacks, nullptr };
    if (m_killCallbacks)
        m_killCallbacks->prev = record;
    m_killCallbacks = record;
    ++m_killCount;
    return record;
}

void ActiveObject::SetKillCallback(KillCallback function, void* user)
{
    KillRecord* record = AddKillRecord(function, user);
    constexpr size_t kIndexFrom = 16;
    if (m_killIndex) {
        m_killIndex->emplace(user, record);
    } else if (m_killCount > kIndexFrom) {
        // Built when the 17th record arrives, clip records counted. The walk covers the record
        // just added, and the index then stays in use even if the count falls again.
        m_killIndex = std::make_unique<KillIndex>();
        for (KillRecord* at = m_killCallbacks; at; at = at->next)
            if (at->function != ClipFollow)
                m_killIndex->emplace(at->user, at);
    }
}

void ActiveObject::ClearKillCallback(KillCallback function, void* user)
{
    // The index holds every record except the clip ones, so a miss here needs no walk of the list.
    // One call removes one record; a pair that was set twice has to be cleared twice.
    if (m_killIndex) {
        auto [first, last] = m_killIndex->equal_range(user);
        for (auto at = first; at != last; ++at)
            if (at->second->function == function) {
                // UnlinkKillRecord erases this index entry and ends the iterator, so the pointer
                // is copied first and the loop is left afterwards.
                KillRecord* gone = at->second;
                UnlinkKillRecord(gone);
                delete gone;
                return;
            }
        return;
    }
    for (KillRecord* at = m_killCallbacks; at; at = at->next) {
        if (at->function == function && at->user == user) {
            UnlinkKillRecord(at);
            delete at;
            return;
        }
    }
}

void ActiveObject::ClearAllKillCallbacks()
{
    // The records are deleted without calling their functions.
    while (KillRecord* record = m_killCallbacks) {
        m_killCallbacks = record->next;
        if (record->function == ClipFollow)
            static_cast<ActiveObject*>(record->user)->m_clipRecord = nullptr;
        delete record;
    }
    m_killCount = 0;
    m_killIndex.reset();
}

void ActiveObject::SetPoschangeCallback(PosChangeCallback function, void* user)
{
    m_posChange = function;
    m_posChangeUser = function ? user : nullptr;
}

void ActiveObject::ClearPoschangeCallback(PosChangeCallback function, void* user)
{
    if (m_posChange == function && m_posChangeUser == user)
        SetPoschangeCallback(nullptr, nullptr);
}

void ActiveObject::Kill()
{
    SpriteChanges::Note();
    // The object is only marked and queued here, not deleted. From now on it is not hit, and
    // PrepareDraw passes it over.
    m_killState = kKilled;
    if (m_screen)
        m_screen->AddToKillList(this);
}

void ActiveObject::Cycle(unsigned long time)
{
    m_previousMirror = m_mirror;
    // An object with a kill state keeps its last new position, though its picture is still asked
    // for.
    if (m_killState == 0) {
        CPoint32 p = GetNextPosition(time);
        m_newPosition = CPoint32{ p.x - m_offsetA, p.y + m_offsetB };
    }
    int direction = m_path ? m_path->CurrentDirection(time) : 0;
    m_newPicture = m_sequence ? m_sequence->GetPicture(time, direction) : nullptr;
    if (m_killState == kKilled) {
        if (m_screen)
            m_screen->AddToKillList(this);
    } else if (m_z != m_requestedZ) {
        // The old z-order is kept so that PrepareDraw sees the difference and repaints.
        m_previousZ = m_z;
        m_z = m_requestedZ;
        if (m_screen)
            m_screen->AddToResortList(this);
    }
}

CRect2 ActiveObject::CurrentClip(int width, int height) const
{
    // Edges are inclusive: a 640 by 480 screen gives 0 to 639 and 0 to 479.
    CRect2 clip(0, height - 1, width - 1, 0);
    if (m_clipKind == 1 && m_clipObject) {
        Picture* p = m_clipObject->m_newPicture;
        if (!p)
            return CRect2();  // a clip object that shows nothing hides this one too
        // At position 100 with hot spot 10 and width 50, the left edge is 90 and the right edge
        // 139.
        clip.left = m_clipObject->m_newPosition.x - p->GetHotX();
        clip.bottom = m_clipObject->m_newPosition.y - p->GetHotY();
        clip.right = clip.left + p->GetXSize() - 1;
        clip.top = clip.bottom + p->GetYSize() - 1;
        // Raised only after right and top are worked out from them; earlier, the far edges would
        // shift too.
        clip.left = std::max(clip.left, 0);
        clip.bottom = std::max(clip.bottom, 0);
    } else if (m_clipKind == 0 && m_clipRect) {
        Copy(clip, *m_clipRect);
    } else {
        return clip;
    }
    if (clip.right >= width)
        clip.right = width - 1;
    if (clip.top >= height)
        clip.top = height - 1;
    return clip;
}

void ActiveObject::PrepareDraw(UpdateRectList* list, int width, int height)
{
    if (m_killState == kKilled)
        return;
    CRect2 clip = CurrentClip(width, height);
    m_changed = 0;
    bool move = m_newPosition.x != m_lastPosition.x || m_newPosition.y != m_lastPosition.y
        || m_newPicture != m_currentPicture;
    // A moved object joins the redraw list here, so the later branches test move to avoid adding
    // it twice.
    if (move) {
        m_changed = 1;
        m_screen->AddToRedrawList(this);
    } else if (m_mirror != m_previousMirror || m_z != m_previousZ || !SameRect(clip, m_lastClip)) {
        m_changed = 1;
    }
    int pictureChange = 0;
    if (m_newPicture) {
        // This value stands for no wish; if Changed lowers it, the page is told the longest time
        // it may wait.
        unsigned int wait = 0xFFFFFFFFu;
        pictureChange = m_newPicture->Changed(m_pictureChangeState, wait);
        if (wait != 0xFFFFFFFFu && m_screen->GetPage())
            m_screen->GetPage()->SetMaxWait(wait);
    }
    if (m_changed || pictureChange) {
        m_previousZ = m_z;
        Copy(m_lastClip, clip);
        // Any other picture change leaves the old area out and lets SetRects decide what to add.
        const bool addOld = m_changed || pictureChange == 1;
        // A moved picture's old and new areas are handed over together (AddMovedArea), so the
        // old area waits when it is a single rectangle and the picture is shown again.
        const bool together = addOld && m_ownRects->IsEmpty() && !m_displayRect.IsEmpty() && m_newPicture
            && !m_newPicture->IsMaskOnly() && !clip.IsEmpty();
        // Copied because SetRects writes the new area into m_displayRect.
        const CRect2 oldArea = m_displayRect;
        if (addOld && !together)
            AddOldAreaToUpdateList(list);
        auto flag = static_cast<Picture::eChanged>(m_changed ? 1 : pictureChange);
        if (!m_newPicture) {
            m_displayRect.SetEmpty();
        } else if (m_newPicture->IsMaskOnly()) {
            // A mask-only picture has no shown area; with a button its rectangle goes to
            // m_buttonRect instead.
            m_displayRect.SetEmpty();
            if (m_onButton && !clip.IsEmpty())
                m_newPicture->SetRects(list, m_ownRects, &m_buttonRect, m_newPosition, m_z, &clip, flag);
        } else if (clip.IsEmpty()) {
            m_displayRect.SetEmpty();
        } else if (together) {
            // Collects the new areas apart from the tick's list so that AddMovedArea can weigh
            // them against the old one; it leaves this list empty.
            UpdateRectList added;
            m_newPicture->SetRects(&added, m_ownRects, &m_displayRect, m_newPosition, m_z, &clip, flag);
            AddMovedArea(list, oldArea, &added);
            if (!move && !m_displayRect.IsEmpty())
                m_screen->AddToRedrawList(this);
        } else {
            m_newPicture->SetRects(list, m_ownRects, &m_displayRect, m_newPosition, m_z, &clip, flag);
            if (!move && !m_displayRect.IsEmpty())
                m_screen->AddToRedrawList(this);
        }
    } else if (!move && !m_displayRect.IsEmpty()) {
        // An unchanged object that shows something is listed too, but adds no area of its own.
        m_screen->AddToRedrawList(this);
    }
    if (m_onButton && m_newPicture) {
        const CRect2& shown = m_newPicture->IsMaskOnly() && !m_buttonRect.IsEmpty() ? m_buttonRect : m_displayRect;
        if (!shown.IsEmpty())
            m_onButton->RegisterVisible();
    }
}

bool ActiveObject::MayRest() const
{
    if (m_killState != 0 || m_z != m_requestedZ || m_mirror != m_previousMirror)
        return false;
    if (!m_displayRect.IsEmpty() || !m_ownRects->IsEmpty() || !m_buttonRect.IsEmpty())
        return false;
    // A missing path or sequence counts as still: it gives the origin or no picture at every time.
    if ((m_path && !m_path->IsStill()) || (m_sequence && !m_sequence->IsStill()))
        return false;
    // A clip object of another screen may move after this screen looked at it, while this screen
    // prepares its objects: a child screen composes while its sprite is prepared.
    if (m_clipKind == 1 && m_clipObject && m_clipObject->m_screen != m_screen)
        return false;
    return !m_newPicture || !m_newPicture->IsPolled();
}

void ActiveObject::AddMovedArea(UpdateRectList* list, const CRect2& oldArea, UpdateRectList* added)
{
    // A picture that moved a little repaints the box around its old and new areas as one entry:
    // both areas repaint their background and everything in them, so the few pixels the box adds
    // are drawn again as they were, and the update list gets one entry where it had two to cut.
    if (added->GetCount() == 1 && added->GetHead()->z == CRectWithZOrder::kBackground) {
        CRectWithZOrder* n = added->GetHead();
        // Edges are inclusive, hence the + 1, and rectangles that do not meet give 0. The 64-bit
        // type keeps the products from overflowing int.
        auto area = [](long long l, long long b, long long r, long long t) {
            return r < l || t < b ? 0 : (r - l + 1) * (t - b + 1);
        };
        const long long left = std::min<long long>(oldArea.left, n->left);
        const long long right = std::max<long long>(oldArea.right, n->right);
        const long long bottom = std::min<long long>(oldArea.bottom, n->bottom);
        const long long top = std::max<long long>(oldArea.top, n->top);
        // The sum of both areas less their overlap, so shared pixels count once.
        const long long both = area(oldArea.left, oldArea.bottom, oldArea.right, oldArea.top)
            + area(n->left, n->bottom, n->right, n->top)
            - area(std::max<long long>(oldArea.left, n->left), std::max<long long>(oldArea.bottom, n->bottom),
                std::min<long long>(oldArea.right, n->right), std::min<long long>(oldArea.top, n->top));
        // A 100 by 100 picture moved by 10 on both axes covers 11900 pixels and its box 12100; the
        // 200 extra are under 1487, so one entry is made. Moved by 50, it covers 17500 in a box of
        // 22500, and 5000 is over 2187, so the areas stay apart.
        if (area(left, bottom, right, top) - both <= both / 8) {
            // The list only lets go of the pointer; n is reused and passed on to the update list.
            added->RemoveAll();
            n->left = static_cast<int32_t>(left);
            n->bottom = static_cast<int32_t>(bottom);
            n->right = static_cast<int32_t>(right);
            n->top = static_cast<int32_t>(top);
            CRectWithZOrder::AddRectWithZOrder(list, n);
            return;
        }
    }
    CRectWithZOrder::AddRectWithZOrder(list, new CRectWithZOrder(oldArea.left, oldArea.bottom, oldArea.right,
        oldArea.top, CRectWithZOrder::kBackground));
    while (!added->IsEmpty())
        CRectWithZOrder::AddRectWithZOrder(list, added->RemoveHead());
}

void ActiveObject::AddOldAreaToUpdateList(UpdateRectList* list)
{
    // Own rectangles describe the old area more closely than m_displayRect and replace it. They
    // are handed over, not copied, so m_ownRects is empty afterwards.
    if (!m_ownRects->IsEmpty()) {
        while (!m_ownRects->IsEmpty())
            CRectWithZOrder::AddRectWithZOrder(list, m_ownRects->RemoveHead());
        return;
    }
    if (!m_displayRect.IsEmpty())
        CRectWithZOrder::AddRectWithZOrder(list, new CRectWithZOrder(m_displayRect.left, m_displayRect.bottom,
            m_displayRect.right, m_displayRect.top, CRectWithZOrder::kBackground));
}

bool ActiveObject::DrawClip(CRect2& clip) const
{
    if (m_clipKind == 1 && m_clipObject) {
        Picture* p = m_clipObject->m_newPicture;
        if (!p) {
            // True with an empty rectangle hides everything, whereas false would mean no clip at
            // all.
            clip = CRect2();
            return true;
        }
        clip.left = m_clipObject->m_newPosition.x - p->GetHotX();
        clip.bottom = m_clipObject->m_newPosition.y - p->GetHotY();
        clip.right = clip.left + p->GetXSize() - 1;
        clip.top = clip.bottom + p->GetYSize() - 1;
        return true;
    }
    if (m_clipKind == 0 && m_clipRect) {
        Copy(clip, *m_clipRect);
        return true;
    }
    return false;
}

void ActiveObject::Draw(UpdateRectList* list, BitmapPicture* destination)
{
    // The change state belongs to the previous picture, so the new one starts from 0.
    if (m_newPicture != m_currentPicture) {
        m_currentPicture = m_newPicture;
        m_pictureChangeState = 0;
    }
    // Compared before m_lastPosition is overwritten. The callback also runs before that, so
    // GetLastDisplayRect is already new there while m_lastPosition is still old. After Redraw it
    // is called even if the object stayed in place.
    bool moved = m_newPosition.x != m_lastPosition.x || m_newPosition.y != m_lastPosition.y;
    if (m_posChange && moved)
        m_posChange(m_posChangeUser, m_newPosition.x, m_newPosition.y);
    m_lastPosition = m_newPosition;
    // Comes after the updates above, so an object that shows nothing still keeps its position and
    // picture current.
    if (!m_currentPicture || list->IsEmpty() || m_displayRect.IsEmpty())
        return;
    CRect2 clip;
    CRect2* c = DrawClip(clip) ? &clip : nullptr;
    if (m_mirror)
        m_currentPicture->BlitInv(destination, m_newPosition.x, m_newPosition.y, nullptr, m_z, list, c);
    else
        m_currentPicture->Blit(destination, m_newPosition.x, m_newPosition.y, nullptr, m_z, list, c);
}
