// The screens of child pages. A LiveScreenChild is at once a screen, a sprite on its parent's
// screen and the 24-bit picture that sprite shows: the child page composes its objects into its
// own bitmap, and only the areas that changed inside it are passed up to the parent. A
// LiveScreenWinChild is the screen of a child page with a window of its own, which also stands
// as a sprite in the parent's object list.
#pragma once

#include "runtime/LiveScreen16M.h"

#include "imaging/PDibPicture.h"
#include "mfc/CString.h"

class LiveScreenChild : public LiveScreen16M, public ActiveObject, public PDibPicture {
public:
    LiveScreenChild(Project* project, int width, int height, Page* page, bool mask, LiveScreen* parent, int x,
        int y, short z);
    ~LiveScreenChild() override;

    // On the plain heap: neither deferred like a sprite nor pooled like a picture.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) { ::operator delete(memory); }

    short GetOwnKillState() override { return GetKillState(); }
    void AddBaseObjects(BaseObject* one, CObList* list, Project* project, SoundServer* server) override;
    // When the child page starts: loads the list and hands it on to the parent screen.
    void AddBaseObjects(CObList* list, SoundServer* server);
    void RemoveBaseObjects(BaseObject* one, CObList* list, SoundServer* server) override;
    void ParkBaseObjects(SoundServer* server) override;
    void UnparkBaseObjects(SoundServer* server, LiveScreen* previous) override;
    void SetSize(int width, int height) override;

    void Cycle(unsigned long time) override;
    void OnCycled(unsigned long time) override;
    // The child screen composes in its sprite's ticks.
    bool MayRest() const override { return false; }

    // Never unchanged: the parent places the child sprite every tick, and the placement renders
    // the child screen.
    eChanged Changed(int& lastVersion, unsigned int& msToNextChange) override;
    bool IsPolled() const override { return true; }
    void SetRects(UpdateRectList* list, UpdateRectList* ownRects, CRect2* placed, CPoint32 position, short z,
        CRect2* clip, eChanged change) override;

    LiveScreen* GetParentScreen() const { return ActiveObject::m_screen; }

private:
    SoundServer* m_server = nullptr;
    unsigned long m_cycleTime = 0;
    int m_childChangeState = 0;
};

class LiveScreenWinChild : public LiveScreen16M, public ActiveObject {
public:
    LiveScreenWinChild(Project* project, int width, int height, Page* page, bool mask, LiveScreen* parent, int x,
        int y, short z);
    ~LiveScreenWinChild() override;

    using ActiveObject::operator new;
    using ActiveObject::operator delete;

    const CString& GetChildPageName() const { return m_childPageName; }

private:
    CString m_childPageName;
};
