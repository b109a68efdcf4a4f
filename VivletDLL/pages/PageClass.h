// The descriptor of a page class, the engine's own and those of page-class libraries: its name,
// the factory that makes its pages, its base class, and one typed table per kind of function
// that scripts, descriptions and text sources look up by name. A module keeps its descriptors
// in a list (next) whose head its GetFirstPageClass export returns.
#pragma once

#include "win32/WinTypes.h"

#include <cstddef>
#include <cstring>
#include <vector>

class AniWindow;
class CString;
class DynaPage;
class Page;
class PageWaitFlag;
class Project;
class TransformMatrix;
struct BITMAPINFOHEADER;
struct IDataObject;

struct PageClass {
    using Factory = Page* (*)(AniWindow* window, Project* project, Page* mother, int x, int y,
                              short zOrder, DynaPage* description, const char* parameter,
                              Page** slot, Page* previous, TransformMatrix* matrix,
                              TransformMatrix* inverse);
    // Every function is called on the page's callback object (Page::GetCallbackThis).
    // A script call without a result.
    using CallProc = void (*)(void* self, const char* argument);
    // A script call with a result, which the interpreter may take as a wait in milliseconds.
    using LongCallProc = long (*)(void* self, const char* argument);
    // A named value of menus and descriptions.
    using ValueProc = int (*)(void* self, const char* argument);
    // A call that sets the flag once its work is over (PageWaitFlag::Set); a holder that keeps
    // the flag beyond the call takes a reference of it.
    using WaitingProc = void (*)(void* self, const char* argument, PageWaitFlag* done);
    // A drop check or drop action.
    using DropProc = int (*)(void* self, const char* text, IDataObject* data, DWORD keyState, POINTL point,
                             DWORD* effect);
    // Called with the argument text; returns the text.
    using TextProc = CString (*)(void* self, const char* argument);
    // Called with the choice list of the text source and the argument text; returns the choice.
    using ChoiceProc = int (*)(void* self, const std::vector<const char*>* choices, const char* argument);

    // An icon of the library: its name and its image, a packed DIB (header, colours, rows) that
    // lives as long as the module.
    struct Icon {
        const char* name;
        const BITMAPINFOHEADER* image;
    };

    template <class Fn>
    struct Entry {
        const char* name;
        Fn function;
    };

    template <class Fn>
    struct Table {
        const Entry<Fn>* entries = nullptr;
        size_t count = 0;

        // The first entry of exactly that name (case-sensitive) in this table only; null when none.
        const Entry<Fn>* Find(const char* name) const
        {
            for (size_t i = 0; name && i < count; ++i)
                if (entries[i].name && std::strcmp(entries[i].name, name) == 0)
                    return &entries[i];
            return nullptr;
        }
    };

    // The first entry of that name in the given table of cls, then of its base class, and so on.
    template <class Fn>
    static const Entry<Fn>* FindInChain(const PageClass* cls, Table<Fn> PageClass::*table, const char* name)
    {
        // A chain longer than this is a cycle in a library's descriptors.
        constexpr int kMaxDepth = 64;
        for (int depth = 0; cls && depth < kMaxDepth; cls = cls->base, ++depth)
            if (const Entry<Fn>* found = (cls->*table).Find(name))
                return found;
        return nullptr;
    }

    const char* name = "";
    Factory factory = nullptr;
    const PageClass* base = nullptr;
    Table<CallProc> callProcs;
    Table<LongCallProc> longCallProcs;
    Table<ValueProc> valueProcs;
    Table<WaitingProc> waitingProcs;
    Table<DropProc> dropProcs;
    Table<TextProc> textProcs;
    Table<ChoiceProc> choiceProcs;
    const Icon* icons = nullptr;
    size_t iconCount = 0;
    // The module's next descriptor, null at the end.
    const PageClass* next = nullptr;
};

// The static beside each descriptor of a module: prepends it to the module's list.
class PageClassRegistration {
public:
    PageClassRegistration(PageClass& cls, const PageClass*& head)
    {
        cls.next = head;
        head = &cls;
    }
};
