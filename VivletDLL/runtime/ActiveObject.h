// One sprite on a screen: a z-order, a path that gives its position and a sequence that gives
// its picture for a time, an optional transform matrix, a clip, kill callbacks and one
// position-change callback. The screen cycles its objects once per tick and redraws only what
// changed. Coordinates are screen pixels with y growing upwards; rectangles are inclusive.
//
// Objects are never freed while a tick may still touch them: deleting one runs its destructor,
// and its memory waits in a process-wide list until FlushDeferredDeletes.
#pragma once

#include "imaging/CPoint32.h"
#include "imaging/CRect2.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/SpriteChanges.h"
#include "mfc/CObject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

class ActiveObject;
class BitmapPicture;
class IPath;
class LiveScreen;
class OnButton;
class Page;
class Path;
class Picture;
class Sequence;
class TransformMatrix;

// A screen's objects by z-order; among equal z-orders, later inserted ones come later.
using ScreenObjectList = std::multimap<short, ActiveObject*>;

class ActiveObject : public CObject {
public:
    // (user, the dying object, whether the page-map entry is valid, the entry).
    typedef void (*KillCallback)(void* user, ActiveObject* dying, bool nameMapValid, void* nameMapEntry);
    typedef void (*PosChangeCallback)(void* user, int x, int y);

    enum { kHitTest = 0x1, kHitTestPixels = 0x2 };
    // The kill state of an object queued for deletion.
    enum { kKilled = 1 };

    ActiveObject(LiveScreen* screen, short z);
    ~ActiveObject() override;

    // The memory is queued, not freed; FlushDeferredDeletes frees it.
    static void* operator new(size_t size);
    static void operator delete(void* memory);
    static void FlushDeferredDeletes();
    // Blocks queued and not yet freed.
    static size_t DeferredDeleteCount();

    virtual void Cycle(unsigned long time);
    virtual void OnCycled(unsigned long) {}

    void SetSequence(Sequence* sequence);
    Sequence* GetSequence() const { return m_sequence; }
    void SetPath(Path* path);
    // Starts an interpolation path now; the present path may take it over itself.
    void SetIPath(IPath* ipath);
    Path* GetPath() const { return m_path; }
    void SetTransformMatrix(TransformMatrix* matrix)
    {
        m_matrix = matrix;
        SpriteChanges::Note();
    }
    TransformMatrix* GetTransformMatrix() const { return m_matrix; }
    Picture* GetCurrentPic() const { return m_currentPicture; }
    Picture* GetNewPic() const { return m_newPicture; }
    short GetMirrorMode() const { return m_mirror; }
    void SetMirrorMode(short mirror)
    {
        m_mirror = mirror;
        SpriteChanges::Note();
    }
    short GetZOrder() const { return m_z; }
    short GetOldZOrder() const { return m_previousZ; }
    CRect2 GetLastDisplayRect() const { return m_displayRect; }
    void SetOnButton(OnButton* button)
    {
        m_onButton = button;
        SpriteChanges::Note();
    }
    OnButton* GetOnButton() const { return m_onButton; }
    LiveScreen* GetScreen() const { return m_screen; }
    // The page of the object's screen; null without one.
    Page* GetPage() const;
    unsigned short GetFlags() const { return m_flags; }
    void SetFlags(unsigned short flags) { m_flags = flags; }
    int IsChanged() const { return m_changed; }

    void SetNameMapEntry(void* entry)
    {
        m_nameMapEntry = entry;
        m_nameMapValid = true;
    }
    void ClearNameMapEntry() { m_nameMapValid = false; }
    void* GetNameMapEntry() const { return m_nameMapEntry; }
    bool IsNameMapEntryValid() const { return m_nameMapValid; }
    ScreenObjectList::iterator GetScreenEntry() const { return m_screenEntry; }
    void SetScreenEntry(ScreenObjectList::iterator entry)
    {
        m_screenEntry = entry;
        m_inScreenList = true;
    }
    bool IsInScreenList() const { return m_inScreenList; }
    void LeaveScreenList() { m_inScreenList = false; }
    // The object's place in its screen's kill list while it waits there to be deleted.
    static constexpr size_t kNoKillSlot = static_cast<size_t>(-1);
    size_t GetKillSlot() const { return m_killSlot; }
    void SetKillSlot(size_t slot) { m_killSlot = slot; }
    bool IsOnKillList() const { return m_killSlot != kNoKillSlot; }

    void Continue();
    void StopSounds();
    // Stops them with the screen link cleared, so that the queued blocks are mixed again without
    // them and they end at once.
    void StopSoundsAtOnce();

    // Speed 0 jumps; otherwise a straight line from the last position at that many pixels per
    // second, starting now.
    void MoveTo(CPoint32 point, int speed);
    // The path's position at that time (the origin without a path) through the matrix.
    CPoint32 GetNextPosition(unsigned long time);
    // The same without the matrix.
    CPoint32 GetPathPosition(unsigned long time);
    CPoint32 GetCurrentPosition();
    CPoint32 GetNewPosition() const { return m_newPosition; }
    // Makes the next draw preparation see a move.
    void Redraw();
    void RefreshWindowsOffsets();

    void ChangeZOrder(short z);
    void PutToFrontWithinSameZOrder();
    void ChangeZOrderWithoutSort(short z);

    // A copy of the rectangle, left and bottom raised to 0; null: no clip.
    void SetClipRect(CRect2* rect);
    // Clipped to what the other object shows; forgotten when that object dies.
    void SetClipRect(ActiveObject* other);

    ActiveObject* IsObjectAt(int x, int y);
    ActiveObject* HitTest(int x, int y, bool pixelExact);
    ActiveObject* HitTestOnePicture(int x, int y, bool pixelExact, Picture* picture);

    void SetKillCallback(KillCallback function, void* user);
    void ClearKillCallback(KillCallback function, void* user);
    void ClearAllKillCallbacks();
    void SetPoschangeCallback(PosChangeCallback function, void* user);
    // Clears the position-change callback only while it is that function with that user.
    void ClearPoschangeCallback(PosChangeCallback function, void* user);

    void Kill();
    // A kill state is carried out by the ticks: it takes a dormant object back into them.
    void SetKillState(short state);
    short GetKillState() const { return m_killState; }

    // The screen's update steps.
    void PrepareDraw(UpdateRectList* list, int width, int height);
    void Draw(UpdateRectList* list, BitmapPicture* destination);
    void AddOldAreaToUpdateList(UpdateRectList* list);
    void AddMovedArea(UpdateRectList* list, const CRect2& oldArea, UpdateRectList* added);
    // Whether the object, as this tick's draw preparation left it, shows nothing and would show
    // nothing again in the next ticks so long as no sprite change is noted (SpriteChanges): no
    // kill or z-order change pending, no area, own rectangles or button area shown, and a path,
    // sequence and picture that do not depend on the time. Its screen may then leave it out of
    // its ticks.
    virtual bool MayRest() const;
    // Whether this tick's Draw takes up a new picture: the next preparation looks at it whole.
    bool TakesUpPicture() const { return m_newPicture != m_currentPicture; }
    // The object whose shown area clips this one; null when none does.
    ActiveObject* GetClipObject() const { return m_clipKind == 1 ? m_clipObject : nullptr; }
    // The owner's word that the object shows nothing, and goes on showing nothing whatever
    // changes, until it takes the word back: once a tick saw it rest, its screen leaves it out of
    // its ticks (LiveScreen::SetDormant).
    void SetDormant(bool dormant);
    bool WantsDormant() const { return m_wantsDormant; }
    // Left out of the screen's ticks.
    bool IsDormant() const { return m_dormant; }

protected:
    friend class LiveScreen;
    // What the constructor inserts into the screen's list (a child screen's sprite part is
    // built before its screen part can hand it over).
    LiveScreen* m_screen;

private:
    struct KillRecord {
        KillCallback function;
        void* user;
        KillRecord* next;
        KillRecord* prev;
    };
    // The records by user, made once an object has many, so that clearing one does not walk them
    // all. The records of the objects it clips stay out: each clipped object holds its own.
    using KillIndex = std::unordered_multimap<void*, KillRecord*>;
    KillRecord* AddKillRecord(KillCallback function, void* user);
    void UnlinkKillRecord(KillRecord* record);

    static void ClipFollow(void* user, ActiveObject* dying, bool, void*);
    void DropClip();
    // The clip rectangle of this tick's draw preparation.
    CRect2 CurrentClip(int width, int height) const;
    // The clip that Draw applies; false without one.
    bool DrawClip(CRect2& clip) const;

    int m_changed = 0;
    short m_killState = 0;
    unsigned short m_flags = 0;
    KillRecord* m_killCallbacks = nullptr;
    size_t m_killCount = 0;
    std::unique_ptr<KillIndex> m_killIndex;
    PosChangeCallback m_posChange = nullptr;
    void* m_posChangeUser = nullptr;
    short m_clipKind = 0;
    short m_z;
    short m_requestedZ;
    short m_previousZ;
    short m_mirror = 0;
    short m_previousMirror = 0;
    Sequence* m_sequence = nullptr;
    Path* m_path = nullptr;
    CPoint32 m_lastPosition;
    CPoint32 m_newPosition;
    CRect2 m_displayRect;
    CRect2 m_buttonRect;
    UpdateRectList* m_ownRects;
    Picture* m_currentPicture = nullptr;
    Picture* m_newPicture = nullptr;
    int m_pictureChangeState = 0;
    CRect2* m_clipRect = nullptr;
    ActiveObject* m_clipObject = nullptr;
    KillRecord* m_clipRecord = nullptr; // this object's record in the clip object's list
    CRect2 m_lastClip;
    TransformMatrix* m_matrix = nullptr;
    void* m_nameMapEntry = nullptr;
    bool m_nameMapValid = false;
    ScreenObjectList::iterator m_screenEntry;
    bool m_inScreenList = false;
    bool m_wantsDormant = false;
    bool m_dormant = false;
    // The place among the screen's objects: the z-order, then the order they came in.
    uint64_t m_orderKey = 0;
    size_t m_killSlot = kNoKillSlot;
    OnButton* m_onButton = nullptr;
    // From the window of a window-like child page.
    int m_offsetA = 0, m_offsetB = 0, m_offsetC = 0, m_offsetD = 0;
};
