// The engine's answers to what the floors below it need: the project being read or run, the page
// a text source is computed for, the animation window and the sound language for the core; the
// named pictures of a project and the frames of a sprite set for the imaging floor. They are
// provided while the library is loaded.
#include "core/ArchiveOwnership.h"
#include "core/EngineServices.h"
#include "imaging/ImagingServices.h"

#include "pages/Page.h"
#include "pages/PageClass.h"
#include "runtime/AniWindow.h"
#include "runtime/BaseObject.h"
#include "runtime/Project.h"
#include "runtime/SoundLanguage.h"

#include "com/DesktopDrop.h"
#include "mfc/CArchive.h"

namespace {

class EngineProvider : public EngineServices {
public:
    StringPool* GetLoadingStringPool() override
    {
        Project* project = Project::GetCurrentProject();
        return project ? project->GetStringPool() : nullptr;
    }
    MemoryPool* GetMemoryPool(Project* project) override { return project ? project->GetMemoryPool() : nullptr; }
    // A reference to the project being read (no record makes another one while it is read).
    Project* ReadProject(CArchive& ar) override
    {
        return static_cast<Project*>(ArchiveOwnership::ReadReference(ar, "Project"));
    }

    const PageClass* GetPageClass(Page* page) override { return page ? page->GetPageClass() : nullptr; }
    const PageClass* GetBaseClass(const PageClass* cls) override { return cls ? cls->base : nullptr; }
    void* GetCallbackThis(Page* page) override { return page ? page->GetCallbackThis() : nullptr; }
    int CallComponent(Page* page, const char* name, const char* argument, char** result) override
    {
        return page ? page->COMFunktionsAufruf(name, argument, result) : -1;
    }
    int CallComponent(Page* page, const char* name, const char* argument, int* result) override
    {
        return page ? page->COMFunktionsAufruf(name, argument, result) : -1;
    }
    TextProc FindTextProc(const PageClass* cls, const CString& key) override
    {
        const auto* proc = cls ? cls->textProcs.Find(key) : nullptr;
        return proc ? proc->function : nullptr;
    }
    ChoiceProc FindChoiceProc(const PageClass* cls, const CString& key) override
    {
        const auto* proc = cls ? cls->choiceProcs.Find(key) : nullptr;
        return proc ? proc->function : nullptr;
    }

    void AddMessageHandler(AniWindow* window, void* object, MessageHandler handler, FrameSizeHook hook) override
    {
        if (window)
            window->AddMessageHandler(object, handler, 0, 0, 0, hook);
    }
    void RemoveMessageHandler(AniWindow* window, void* object, MessageHandler handler) override
    {
        if (window)
            window->RemoveMessageHandler(object, handler, 0, 0, 0);
    }
    HWND GetWindowHandle(AniWindow* window) override { return window ? window->GetHwnd() : nullptr; }

    void SetSoundLanguage(char letter) override { SoundSetLanguage(static_cast<unsigned char>(letter)); }
};

class ImagingProvider : public ImagingServices {
public:
    void AddPicture(Project* project, Picture* picture) override
    {
        if (project)
            project->AddPicture(picture);
    }
    void AddPooledPicture(Project* project, Picture* picture) override
    {
        if (project)
            project->AddPooledPicture(picture);
    }
    void RemovePicture(Project* project, Picture* picture) override
    {
        if (project)
            project->RemovePicture(picture);
    }
    CMapStringToOb* GetPictureMap(BaseObject* spriteSet) override
    {
        return spriteSet ? spriteSet->GetPictureMap() : nullptr;
    }
};

// Provided for as long as the library is loaded; never destroyed, as the floors below may still
// ask while the program ends.
struct Provide {
    Provide()
    {
        EngineServices::Provide(new EngineProvider);
        ImagingServices::Provide(new ImagingProvider);
        vivlet::SetDesktopDropScope(&Page::BeginDelivery, &Page::EndDelivery);
    }
} provide;

} // namespace
