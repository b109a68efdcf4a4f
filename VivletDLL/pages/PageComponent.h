// COM page components: in-process objects, named by a page description's class id, that extend a
// page with code of their own. Only classes whose factory the host registered are created.
#pragma once

#include "com/Unknown.h"

// {2F422123-8E90-4D6F-A158-5946DBA25CA8}
inline constexpr IID IID_IAnimNamedComponent = {
    0x2F422123, 0x8E90, 0x4D6F, {0xA1, 0x58, 0x59, 0x46, 0xDB, 0xA2, 0x5C, 0xA8}};
// {9BC7F221-2B99-4043-B654-71EBC60B6BF9}
inline constexpr IID IID_IAnimPageHost = {
    0x9BC7F221, 0x2B99, 0x4043, {0xB6, 0x54, 0x71, 0xEB, 0xC6, 0x0B, 0x6B, 0xF9}};
// {F8645673-23A4-441C-8A54-EE8EDEA323A4}
inline constexpr IID IID_IAnimPageComponent = {
    0xF8645673, 0x23A4, 0x441C, {0x8A, 0x54, 0xEE, 0x8E, 0xDE, 0xA3, 0x23, 0xA4}};

// Receives the page's COM face once, at the page's construction.
struct IAnimPageHost : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetAnimPage(IUnknown* animPage, IUnknown** unused) = 0;

protected:
    ~IAnimPageHost() = default;
};

// The page component proper: told when the page is initialised and when it has been shown.
struct IAnimPageComponent : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE PageInitialised() = 0;
    virtual HRESULT STDMETHODCALLTYPE PageCreated() = 0;

protected:
    ~IAnimPageComponent() = default;
};

// A runnable of a page: hooks around each tick, the keys the page passes on and named calls.
struct IAnimRunnable : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long time) = 0;
    virtual HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long time) = 0;
    // Two slots the page never calls.
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE EventKey(UINT key) = 0;
    // *result 0: handled, data holds the answer in the size given.
    virtual HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char* argument, void* data, int size,
                                                   int* result) = 0;

protected:
    ~IAnimRunnable() = default;
};

// What a page keeps of its component; each pointer holds one reference.
struct PageComponent {
    IAnimPageComponent* component = nullptr;
    IAnimRunnable* runnable = nullptr;

    // Creates the component of that class id (text form) and takes its interfaces: the host
    // interface gets animPage (when there is one) and is released at once. An empty name gives
    // nothing; a name that is no class id, or a class nobody registered, gives nothing and a log
    // line.
    static PageComponent Create(const char* classId, IUnknown* animPage);
    // Releases both and clears them.
    void Release();
};
