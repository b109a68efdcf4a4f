// The COM interfaces through which a page component or a host drives a running page. They pass
// C strings, raw pointers and event records unchanged: in-process only.
#pragma once

#include "com/DataObject.h"

// Forward declarations are enough, as the interfaces pass these types by pointer only; code that
// looks inside one needs its full definition.
class KwString;
class Page;
struct BITMAPINFOHEADER;
struct COEvent;

// {7A1E4DA2-1E84-4D81-A88D-424DC39D4B66}
inline constexpr IID IID_IAnimPage = {
    0x7A1E4DA2, 0x1E84, 0x4D81, {0xA8, 0x8D, 0x42, 0x4D, 0xC3, 0x9D, 0x4B, 0x66}};
// {EED8D15C-A0AF-49C1-9109-0CBD3A6BD9A3}
inline constexpr IID IID_IAnimPageObjects = {
    0xEED8D15C, 0xA0AF, 0x49C1, {0x91, 0x09, 0x0C, 0xBD, 0x3A, 0x6B, 0xD9, 0xA3}};
// {8DE11CB7-5C4C-46C7-B03B-A0A14BEB5BFE}
inline constexpr IID IID_IAnimPageAux = {
    0x8DE11CB7, 0x5C4C, 0x46C7, {0xB0, 0x3B, 0xA0, 0xA1, 0x4B, 0xEB, 0x5B, 0xFE}};
// {DA1BD327-C11E-4FD5-8D1F-307C478FAD03}
inline constexpr IID IID_IAnimMessageDispatcher = {
    0xDA1BD327, 0xC11E, 0x4FD5, {0x8D, 0x1F, 0x30, 0x7C, 0x47, 0x8F, 0xAD, 0x03}};
// {AF12A529-199B-4535-AA7A-4B714AEF34C3}
inline constexpr IID IID_IAnimMessageSink = {
    0xAF12A529, 0x199B, 0x4535, {0xAA, 0x7A, 0x4B, 0x71, 0x4A, 0xEF, 0x34, 0xC3}};

// Calls go through the vtable by slot: IUnknown takes slots 0 to 2 and SetTimer is slot 3.
// Inserting, moving or retyping a method therefore breaks components already compiled against this
// order, without any error at load time.
struct IAnimPage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetTimer(ULONG ms, ULONG unused, ULONG value) = 0;
    // The mask is an untyped pointer and no sizes are passed, so the compiler cannot check that
    // the caller's data has the expected format.
    virtual HRESULT STDMETHODCALLTYPE AddPictureFromDIB(const char* name, BITMAPINFOHEADER* bitmap, void* mask,
                                                        int hotX, int hotY) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPictureFromFiles(const char* name, const char* pictureFile,
                                                          const char* maskFile, int hotX, int hotY) = 0;
    // The caller supplies the buffer and its size, so no memory changes owner across the
    // interface.
    virtual HRESULT STDMETHODCALLTYPE MakeUniqueName(char* buffer, int size) = 0;
    // Any COM object fits the IUnknown parameter, so an unsuitable one shows up only at run time.
    // RemoveRunnable takes nothing but the name, which the client therefore has to remember.
    virtual HRESULT STDMETHODCALLTYPE AddRunnable(const char* name, IUnknown* runnable) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveRunnable(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyCropFilter() = 0;
    virtual HRESULT STDMETHODCALLTYPE DoDragDrop(IDataObject* data, DWORD okEffects, DWORD* effect) = 0;
    // Hands out the C++ object itself, so the caller must be built with the same class layout as
    // the library.
    virtual HRESULT STDMETHODCALLTYPE GetPage(Page** page) = 0;

protected:
    // Protected and not virtual: a virtual destructor would add to the vtable and shift the slots
    // of derived interfaces, and delete through an interface pointer does not compile, which
    // leaves Release as the way to let go.
    ~IAnimPage() = default;
};

// Elements are addressed by name and not by pointer, so a client keeps no element pointer that
// could go stale between two calls. The slot order is as binding here as in IAnimPage.
struct IAnimPageObjects : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ShowObject(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE KillObject(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveObjectTo(const char* name, int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE MenuOn(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE MenuOff(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowButton(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE KillButton(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveButtonTo(const char* name, int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableButton(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableButton(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableAllButtons() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableAllButtons() = 0;
    // The return value is taken by the HRESULT, so the answer travels through the pointers: check
    // the HRESULT, then has, and only then use the bounds. has points to a one-byte C++ bool;
    // passing the address of a four-byte BOOL would leave three of its bytes unset.
    virtual HRESULT STDMETHODCALLTYPE GetDragRegionOfButton(const char* name, bool* has, int* minX, int* minY,
                                                            int* maxX, int* maxY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRDragRegionOfButton(const char* name, bool* has, int* minX, int* minY,
                                                             int* maxX, int* maxY) = 0;
    virtual HRESULT STDMETHODCALLTYPE ButtonSetState(const char* name, int state) = 0;
    virtual HRESULT STDMETHODCALLTYPE ButtonGetState(const char* name, int* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE ButtonSetStateSet(const char* name, int set) = 0;
    virtual HRESULT STDMETHODCALLTYPE ButtonGetStateSet(const char* name, int* set) = 0;
    virtual HRESULT STDMETHODCALLTYPE ButtonSetPicture(const char* name, int set, int state, const char* picture) = 0;
    virtual HRESULT STDMETHODCALLTYPE Text(const char* name, const char* text) = 0;
    // Holds its place in the vtable: without it ShowEdit and each method after it would move up by
    // one slot.
    virtual HRESULT STDMETHODCALLTYPE Reserved(DWORD, DWORD, DWORD) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowEdit(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE KillEdit(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEditText(const char* name, const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEditRange(const char* name, int from, int to) = 0;
    // The copy is cut to size bytes with its terminating zero.
    virtual HRESULT STDMETHODCALLTYPE GetEditText(const char* name, char* buffer, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE PasteEditText(const char* name, const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableEdit(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableEdit(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEditEnabled(const char* name, int* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowDialog(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE KillDialog(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGroupPosition(const char* name, int* x, int* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGroupPosition(const char* name, int x, int y) = 0;
    // By COM's rule for out parameters the caller owns a reference to the returned picture and
    // must release it. That is separate from the name, by which RecalcFilterPicture and
    // RemovePicture address a picture.
    virtual HRESULT STDMETHODCALLTYPE CreateFilterPicture(const char* name, const char* source, IUnknown** picture) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePicture(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecalcFilterPicture(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMousePos(int* x, int* y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastClick(int* x, int* y, DWORD* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastRClick(int* x, int* y, DWORD* time) = 0;
    // The text goes into a KwString of the caller, so both sides must agree on the layout of that
    // class.
    virtual HRESULT STDMETHODCALLTYPE GetLocalizedText(const char* name, KwString* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowRadio(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE KillRadio(const char* name) = 0;

protected:
    ~IAnimPageObjects() = default;
};

// An enumeration of fonts; the engine fills no list, so it yields nothing.
struct IAnimPageAux : IUnknown {
    // Reset, Next and Skip have the shape of a COM enumerator, with the record type left open as
    // void*. As there is nothing to enumerate, a client must accept an empty result as the normal
    // case.
    virtual HRESULT STDMETHODCALLTYPE ResetFonts() = 0;
    virtual HRESULT STDMETHODCALLTYPE NextFonts(ULONG count, void* records, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE SkipFonts(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(DWORD) = 0;

protected:
    ~IAnimPageAux() = default;
};

// Events to and from the page's event bus; the page's COM receiver is their sender.
struct IAnimMessageDispatcher : IUnknown {
    // The Send methods have a result pointer and the Post methods have none, because a posted
    // event is handled after the call has returned. x and y are short, unlike the int positions of
    // IAnimPageObjects: 40000 would arrive as -25536.
    virtual HRESULT STDMETHODCALLTYPE SendEventXY(long to, unsigned code, short x, short y, long* result) = 0;
    // long has 32 bits on Windows even in a 64-bit build, so value cannot carry a pointer there;
    // SendEventData passes one with its length.
    virtual HRESULT STDMETHODCALLTYPE SendEventValue(long to, unsigned code, long value, long* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendEventData(long to, unsigned code, void* data, int length, long* result) = 0;
    // flags stands between to and code, and all of them are integers, so swapped arguments compile
    // without an error.
    virtual HRESULT STDMETHODCALLTYPE SendRoutedEventValue(long to, unsigned short flags, unsigned code, long value,
                                                           long* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendRoutedEventData(long to, unsigned short flags, unsigned code, void* data,
                                                          int length, long* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostEventXY(long to, unsigned code, short x, short y) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostEventValue(long to, unsigned code, long value) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostEventData(long to, unsigned code, void* data, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostRoutedEventValue(long to, unsigned short flags, unsigned code, long value) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostRoutedEventData(long to, unsigned short flags, unsigned code, void* data,
                                                          int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDispatcher(const char* name, long* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestDispatcher(const char* name, long* id) = 0;
    // Takes the name again and not the id that RequestDispatcher returned, so the client must keep
    // the name as well.
    virtual HRESULT STDMETHODCALLTYPE UnrequestDispatcher(const char* name, bool* done) = 0;
    // The parameter is a plain IUnknown, so the compiler does not check that the object implements
    // IAnimMessageSink.
    virtual HRESULT STDMETHODCALLTYPE SetMessageSink(IUnknown* sink) = 0;

protected:
    ~IAnimMessageDispatcher() = default;
};

// Implemented by clients: the events sent to the page's COM receiver.
struct IAnimMessageSink : IUnknown {
    // Whether the event was handled is separate from success: a sink can return S_OK for an event
    // that it leaves to others, and should set *handled on each path.
    virtual HRESULT STDMETHODCALLTYPE HandleEvent(COEvent* event, bool* handled) = 0;

protected:
    ~IAnimMessageSink() = default;
};
