// A page-class library loaded for a project: a module from the trusted plugin folder that
// exports GetFirstPageClass, the head of its list of page-class descriptors.
#pragma once

#include "core/DObject.h"

#include "mfc/CObject.h"
#include "win32/WinTypes.h"

#include "pages/PageClass.h"

class DynaLib : public CObject, public DObject {
public:
    // Loads the library by bare name; a name with a folder or ".." is refused with a log line.
    // A library that cannot be loaded, or lacks the export, leaves an empty list behind and is
    // reported in a message box.
    explicit DynaLib(const char* name);
    // Frees the module with block allocation switched off, so that objects released while the
    // library unloads go back to the heap.
    ~DynaLib() override;

    // The factory of the first descriptor in list order whose name equals className exactly.
    PageClass::Factory GetPageConstructor(const char* className) const;
    // The descriptor itself, for the function tables.
    const PageClass* GetPageClass(const char* className) const;
    // The icon of that name (compared without case) among the icons of the library's
    // descriptors, null when none; the handle is the icon's image (see PageClass::Icon).
    HICON LoadIconA(const char* name) const;
    HMODULE GetModule() const { return m_module; }
    const PageClass* GetFirstPageClass() const { return m_first; }

    // While set, new libraries load nothing (and report nothing).
    static void SetDoNotLoad(bool doNotLoad);
    static void Kill(DynaLib* library);

private:
    HMODULE m_module = nullptr;
    const PageClass* m_first = nullptr;
};

// The engine's own list: the base page class.
extern "C" const PageClass* GetFirstPageClass();
