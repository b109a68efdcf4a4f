// Window classes: one process-wide table of names, compared without regard to case.
#include "win32/WindowClassTable.h"

#include "win32/LastError.h"
#include "win32/NoCase.h"


namespace vivlet {

namespace {

// The map is allocated on first use and never deleted, so it stays usable while the process shuts
// down. Every user holds WindowLock() while touching it.
std::map<std::string, std::shared_ptr<WindowClass>, NoCaseLess>& Classes()
{
    static auto* classes = new std::map<std::string, std::shared_ptr<WindowClass>, NoCaseLess>;
    return *classes;
}

// Read and advanced under WindowLock(): the first class gets 0xC000, the next 0xC001. An ATOM has
// 16 bits, so it stays below the 0x10000 limit that ClassName tests.
ATOM nextAtom = 0xC000;

ATOM Register(const WindowClass& wc)
{
    if (!wc.proc || wc.name.empty() || wc.wndExtra < 0 || wc.wndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(WindowLock());
    auto& classes = Classes();
    if (classes.count(wc.name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The table gets its own copy, so the atom is not written back to the caller's object. Shared
    // ownership keeps a class alive for whoever still holds it after it is unregistered.
    auto cls = std::make_shared<WindowClass>(wc);
    cls->atom = nextAtom++;
    classes[wc.name] = cls;
    return cls->atom;
}

std::string ClassName(LPCSTR name)
{
    // A class may be named by its atom in the low word of the pointer.
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    // A value such as 0xC001 is searched for as an atom, which scans the whole table because the
    // map is keyed by name. Larger values are read as string pointers.
    if (value && value < 0x10000) {
        std::lock_guard lock(WindowLock());
        for (const auto& [key, cls] : Classes())
            if (cls->atom == value)
                return key;
        return {};
    }
    return name ? name : "";
}

} // namespace

std::shared_ptr<WindowClass> FindWindowClass(LPCSTR name)
{
    std::string key = ClassName(name);
    std::lock_guard lock(WindowLock());
    auto it = Classes().find(key);
    return it == Classes().end() ? nullptr : it->second;
}

} // namespace vivlet

using namespace vivlet;

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName ? wc->lpszClassName : "";
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.wndExtra = wc->cbWndExtra;
    c.instance = wc->hInstance;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    return Register(c);
}

ATOM RegisterClassA(const WNDCLASS* wc)
{
    return RegisterClass(wc);
}

ATOM RegisterClassEx(const WNDCLASSEX* wc)
{
    // The size must match exactly and is tested before any other field is read.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The fields are given by position, so their order must follow WNDCLASS. The small icon has no
    // place there and is dropped.
    WNDCLASS plain { wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
        wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName };
    return RegisterClass(&plain);
}

ATOM RegisterClassExA(const WNDCLASSEX* wc)
{
    return RegisterClassEx(wc);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    std::string key = ClassName(className);
    std::lock_guard lock(WindowLock());
    auto it = Classes().find(key);
    if (it == Classes().end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class with live windows stays registered, and the caller gets an error instead.
    if (it->second->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    Classes().erase(it);
    return TRUE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    return UnregisterClass(className, instance);
}

// The table keeps no class extra bytes, icon or menu name, so these come back as 0 or null. The
// name returned is the caller's own pointer, which may be an atom.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc)
{
    auto cls = FindWindowClass(className);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = WNDCLASS { cls->style, cls->proc, 0, cls->wndExtra, cls->instance, nullptr, cls->cursor, cls->background,
        nullptr, className };
    return TRUE;
}
