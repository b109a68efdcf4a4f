// What the core needs of the engine above it: the project being read or run, the page a text
// source is computed for, the animation window a hidden window listens to, and the sound
// library's language. The core only declares these needs; the engine provides them when the
// library starts (EngineServices::Provide). Until then the core works on its own: no project, no
// page and no sound, and a window hook has no window to join.
#pragma once

#include "mfc/CString.h"
#include "win32/WinTypes.h"

#include <vector>

class AniWindow;
class CArchive;
class MemoryPool;
class Page;
class Project;
class StringPool;
struct PageClass;

class EngineServices {
public:
    // A page procedure giving a text, and one picking from the text source's choices; both are
    // called on the page's callback object.
    using TextProc = CString (*)(void* self, const char* argument);
    using ChoiceProc = int (*)(void* self, const std::vector<const char*>* choices, const char* argument);
    // A message handler of the animation window, called with its object; and its frame-size hook.
    using MessageHandler = long (*)(void* object, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    using FrameSizeHook = void (*)(void* object, int width, int height);

    virtual ~EngineServices() = default;

    // The project: the string pool of the one being read (null outside a load), the memory pool
    // a project keeps, and a reference to a project in an archive (the one being read).
    virtual StringPool* GetLoadingStringPool() { return nullptr; }
    virtual MemoryPool* GetMemoryPool(Project*) { return nullptr; }
    virtual Project* ReadProject(CArchive& ar);

    // The page: its class chain, its callback object, its component's answers (0 when the
    // component answered) and the procedures its classes register by name.
    virtual const PageClass* GetPageClass(Page*) { return nullptr; }
    virtual const PageClass* GetBaseClass(const PageClass*) { return nullptr; }
    virtual void* GetCallbackThis(Page*) { return nullptr; }
    virtual int CallComponent(Page*, const char*, const char*, char**) { return -1; }
    virtual int CallComponent(Page*, const char*, const char*, int*) { return -1; }
    virtual TextProc FindTextProc(const PageClass*, const CString&) { return nullptr; }
    virtual ChoiceProc FindChoiceProc(const PageClass*, const CString&) { return nullptr; }

    // The animation window: a handler joins or leaves its list; its window handle.
    virtual void AddMessageHandler(AniWindow*, void*, MessageHandler, FrameSizeHook) { }
    virtual void RemoveMessageHandler(AniWindow*, void*, MessageHandler) { }
    virtual HWND GetWindowHandle(AniWindow*) { return nullptr; }

    // The sound library takes the language letter of the texts.
    virtual void SetSoundLanguage(char) { }

    // The services the engine provided, else the core's own.
    static EngineServices& Get();
    // Null returns to the core's own; the answer is the services provided before.
    static EngineServices* Provide(EngineServices* services);
};
