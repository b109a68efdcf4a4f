// The drawing surface of one page: a bitmap of the page's size, the z-ordered objects on it, the
// texts placed on it and the sprite sets (base objects) its objects show. Once per tick the
// screen deletes the objects killed since the last update, cycles every object, re-sorts those
// whose z-order changed, works out the changed areas, redraws exactly those and copies them to
// the window. While no sprite change is noted (SpriteChanges), a tick leaves out the objects that
// rest (ActiveObject::MayRest): they show nothing and do not depend on the time. Objects whose
// owner tells they show nothing until it wakes them (SetDormant) are left out of the ticks
// altogether once a tick saw them rest, whatever changes are noted: an owner that knows where
// its objects lie (a long list) keeps only those near the view in the ticks.
#pragma once

#include "runtime/ActiveObject.h"

#include "imaging/CRectWithZOrder.h"
#include "mfc/CList.h"
#include "mfc/CString.h"
#include "win32/WinTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class BaseObject;
class BitmapPicture;
class BitmapPicture;
class PDibPicture;
class Page;
class Picture;
class Project;
class SoundServer;
class TextObject;
struct PAINTSTRUCT;

class LiveScreen {
public:
    LiveScreen(Project* project, int width, int height, Page* page);
    virtual ~LiveScreen();
    LiveScreen(const LiveScreen&) = delete;
    LiveScreen& operator=(const LiveScreen&) = delete;

    // A child screen that is itself a sprite answers its sprite's kill state.
    virtual short GetOwnKillState() { return 0; }
    virtual bool IsSelfDrawn() { return false; }
    virtual int Activate(CObList* baseObjects, const char* dataName, SoundServer* server);
    virtual void AddBaseObjects(BaseObject* one, CObList* list, Project* project, SoundServer* server);
    virtual void RemoveBaseObjects(BaseObject* one, CObList* list, SoundServer* server);
    virtual BitmapPicture* GetPicture() { return m_picture; }
    virtual int GetBitsPerPixel() = 0;
    virtual void ParkBaseObjects(SoundServer* server);
    virtual void UnparkBaseObjects(SoundServer* server, LiveScreen* previous);
    virtual void Paint(PAINTSTRUCT* paint);
    virtual void Redraw(HWND window, HDC dc);
    virtual void Update(HWND window, unsigned long time);
    virtual void TakeOverPicture(LiveScreen* previous);
    virtual void FreePicture();
    virtual void SetSize(int width, int height) = 0;
    virtual void CopyPicture(PDibPicture** target);
    virtual void PaintRects(HWND window, UpdateRectList* list);

    // The size of a screen that may be null: 1, with a log line, for null.
    static int GetSizeX(const LiveScreen* screen);
    static int GetSizeY(const LiveScreen* screen);
    int GetSizeX() const { return m_width; }
    int GetSizeY() const { return m_height; }

    void AddObject(ActiveObject* object, short z);
    // Takes an object out of every list of the screen (an object deleted without being killed).
    void RemoveObject(ActiveObject* object);
    // Takes the object off the screen's object list only.
    void LeaveObjectList(ActiveObject* object);
    void AddToKillList(ActiveObject* object);
    void AddToResortList(ActiveObject* object);
    void AddToRedrawList(ActiveObject* object);

    ActiveObject* GetObjectAt(int x, int y);
    ActiveObject* GetAnyObjectAt(int x, int y);
    TextObject* GetTextAt(int x, int y);
    void AddTextObject(TextObject* text);
    void RemoveTextObject(TextObject* text, bool deleteIt);
    typedef int (*TextFunction)(TextObject* text, int a, void* user);
    int ForEachText(TextFunction function, int a, void* user);

    // How long the last Update took to compose the picture (deletions, cycles, preparation and
    // drawing) and to copy the changed areas to the window, in seconds.
    double GetComposeSeconds() const { return m_composeSeconds; }
    double GetPresentSeconds() const { return m_presentSeconds; }

    CObList* GetBaseObjects() { return &m_baseObjects; }
    Project* GetProject() const { return m_project; }
    Page* GetPage() const { return m_page; }
    // For a screen that outlives its page.
    void ForgetPage() { m_page = nullptr; }
    const CString& GetPageName() const { return m_pageName; }
    const CString& GetDataName() const { return m_dataName; }
    const ScreenObjectList& GetObjects() const { return m_objects; }
    unsigned char* GetSpriteData() const { return m_spriteData; }

    void RefreshAllWindowsOffsets();
    void NotifyCycled(unsigned long time);
    void ClearAllKillCallbacks();

    // One tick's work on the objects, drawing into `picture`.
    void UpdateObjects(UpdateRectList* list, BitmapPicture* picture, unsigned long time);

    // The owner's word that the object shows nothing and goes on showing nothing, whatever changes,
    // until the owner wakes it (dormant false): the first tick that sees it rest leaves it out of
    // the ticks from then on; woken, it is in the next tick's walk again. Hit tests, kills and
    // the other walks of every object still see it.
    void SetDormant(ActiveObject* object, bool dormant);
    // Off, every object is in the ticks (the owners' words are kept for when it is on again).
    void AllowDormancy(bool allowed);
    // The objects in the ticks' walks (all but the dormant ones).
    size_t GetLiveCount() const { return m_liveCount; }
    // An owner of dormant objects, told at the start of each tick to wake what may show from now
    // on and lay to rest what cannot, and told when the screen goes.
    class DormancyKeeper {
    public:
        virtual void KeepDormancy(LiveScreen* screen) = 0;
        virtual void ScreenGone(LiveScreen* screen) = 0;

    protected:
        ~DormancyKeeper() = default;
    };
    void AddDormancyKeeper(DormancyKeeper* keeper);
    void RemoveDormancyKeeper(DormancyKeeper* keeper);

protected:
    // Calls `visit` on every object in z-order, or, given `only`, on those objects (in z-order).
    // The walk reads a flat copy of the order, which spares the tick's two walks a tree step per
    // object; when a visit adds or removes objects, or a walk of `only` sees a sprite change noted
    // since `changes`, the walk goes on through the whole list itself from the object just visited.
    template <class Visit>
    void ForEachObject(Visit&& visit, const std::vector<ActiveObject*>* only = nullptr, uint64_t changes = 0);
    // Whether the objects that clip resting objects still clip as when they were last looked at.
    bool RestClipsUnchanged() const;

    CString m_pageName;
    int m_width;
    int m_height;
    unsigned char* m_spriteData = nullptr;
    ScreenObjectList m_objects;
    uint64_t m_orderCount = 0;
    // The objects that are not dormant in the order of m_objects, with their order keys
    // (ActiveObject::m_orderKey); brought up to date by ForEachObject from the objects that came
    // into the ticks (with the object) or left them (null) since, by key, the last word for a key
    // holding. The order is stale when objects came in or left other than by going dormant: the
    // next tick walks every live object.
    std::vector<ActiveObject*> m_order;
    std::vector<uint64_t> m_orderKeys;
    std::vector<std::pair<uint64_t, ActiveObject*>> m_orderChanges;
    // Room kept from tick to tick: the next order while it is merged, the objects told dormant
    // that the walk saw rest.
    std::vector<ActiveObject*> m_nextOrder;
    std::vector<uint64_t> m_nextOrderKeys;
    std::vector<ActiveObject*> m_sleepers;
    size_t m_liveCount = 0;
    bool m_orderStale = true;
    void EnterOrder(ActiveObject* object);
    void LeaveOrder(ActiveObject* object);
    void UpdateOrder();
    // Some live object was told dormant since the last complete walk.
    bool m_sleepPending = false;
    bool m_dormancyAllowed = true;
    std::vector<DormancyKeeper*> m_keepers;
    void Wake(ActiveObject* object);
    // What the last complete tick left: the objects that could not rest, in z-order, the sprite
    // change count it began with, the picture's size and what each clip object of a resting object
    // showed. A tick with the same count, order and size visits only the awake objects.
    struct ClipView {
        ActiveObject* object;
        Picture* picture;
        int x, y, width, height, hotX, hotY;
        bool operator==(const ClipView&) const = default;
    };
    static ClipView ViewOf(ActiveObject* clip);
    std::vector<ActiveObject*> m_awake;
    std::vector<ClipView> m_restClips;
    bool m_awakeValid = false;
    uint64_t m_restChanges = 0;
    int m_restWidth = 0;
    int m_restHeight = 0;
    std::vector<ActiveObject*> m_resortList;
    // The killed objects in the order they were killed, deleted by the next tick. Each object
    // knows its slot, so that adding and removing neither walk the list nor allocate (the list
    // keeps its room for the next thousands killed at once); an object that left the screen
    // before the tick leaves its slot empty.
    std::vector<ActiveObject*> m_killList;
    std::vector<TextObject*> m_texts;
    Project* m_project;
    CObList m_baseObjects;
    CObList m_parkedBaseObjects;
    BitmapPicture* m_picture = nullptr;
    int m_pictureChangeState = 0;
    CString m_dataName;
    Page* m_page;
    std::vector<ActiveObject*> m_redrawList;
    double m_composeSeconds = 0;
    double m_presentSeconds = 0;
};
