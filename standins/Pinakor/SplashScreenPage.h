// The gallery library's start page. Its own callbacks are member functions of this class; the
// forwards below hand them to the page as page callbacks.
#pragma once

#include "PinakorExport.h"
#include "pages/Page.h"

class ProgressBarClient;

class PINAKOR_EXPORT SplashScreenPage : public Page {
public:
    SplashScreenPage() = default;

    // Backs the current database up to "<file>.backup" and starts a fresh journal; a database
    // that is not sound is not backed up, so that a good backup is never replaced.
    static bool staticSaveBackup(ProgressBarClient* progress);

    OnButton* SetOnButton(OnButton* button) { return Page::SetOnButton(button); }
    CallBackSerializer* SetKillCallback(void (SplashScreenPage::*callback)(ActiveObject*, bool, void*),
        ActiveObject* object)
    {
        return Page::SetKillCallback(static_cast<KillFunction>(callback), object);
    }
    CallBackSerializer* SetPosCallback(void (SplashScreenPage::*callback)(ActiveObject*, int, int), ActiveObject* object)
    {
        return Page::SetPosCallback(static_cast<void (Page::*)(ActiveObject*, int, int)>(callback), object);
    }
    CallBackSerializer* SetNodeCallback(void (SplashScreenPage::*callback)(short), const char* name)
    {
        return Page::SetNodeCallback(static_cast<void (Page::*)(short)>(callback), name);
    }
    CallBackSerializer* SetNodeCallback(void (SplashScreenPage::*callback)(void*), const char* name, void* data)
    {
        return Page::SetNodeCallback(static_cast<MemberCallback>(callback), name, data);
    }
    CallBackSerializer* SetTransMatChangedCallback(void (SplashScreenPage::*callback)(TransformMatrix*, void*),
        TransformMatrix* matrix, void* data)
    {
        return Page::SetTransMatChangedCallback(static_cast<void (Page::*)(TransformMatrix*, void*)>(callback), matrix,
            data);
    }
    CallBackSerializer* SetSoundCallback(void (SplashScreenPage::*callback)(void*),
        void (SplashScreenPage::*cancel)(void*), const char* wave, int group, void* data)
    {
        return Page::SetSoundCallback(static_cast<MemberCallback>(callback), static_cast<MemberCallback>(cancel), wave,
            group, data);
    }
    using Page::SetTimer;
    TimerCallback* SetTimer(unsigned long ms, void (SplashScreenPage::*callback)(unsigned long), unsigned long data)
    {
        return Page::SetTimer(ms, static_cast<TimerFunction>(callback), data, nullptr);
    }
};
