// The descriptor of a page class, the engine's own and those of page-class libraries: its name,
// the factory that makes its pages, its base class, and one typed table per kind of function
// that scripts and text sources look up by name.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

class AniWindow;
class CString;
class DynaPage;
class Page;
class Project;
class TransformMatrix;

struct PageClass {
    using Factory = Page* (*)(AniWindow* window, Project* project, Page* mother, int x, int y,
                              short zOrder, DynaPage* description, const char* parameter,
                              Page** slot, Page* previous, TransformMatrix* matrix,
                              TransformMatrix* inverse);
    // Called on the page's callback object (Page::GetCallbackThis) with the argument text.
    using TextProc = CString (*)(void* self, const char* argument);
    // Called with the choice list of the text source and the argument text; returns the choice.
    using ChoiceProc = int (*)(void* self, const std::vector<const char*>* choices, const char* argument);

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

    const char* name = "";
    Factory factory = nullptr;
    const PageClass* base = nullptr;
    Table<TextProc> textProcs;
    Table<ChoiceProc> choiceProcs;
};
