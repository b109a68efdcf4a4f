/*
 * Turns dropped names or text into global memory blocks and plays each block to a registered drop
 * target as one complete drag. DeliverDesktopDrop puts the drop in a queue and posts a message to
 * a message-only window, whose procedure empties the queue from the front, so targets run from the
 * message loop and not inside the caller. Deliver wraps the block in a reference-counted data
 * object that frees it with the last reference. Queue, window and delivering flag belong to one
 * thread, so a drop is delivered on the thread that queued it; the two scope callbacks are shared
 * by all threads.
 */
#include "com/DesktopDrop.h"

#include "com/DragDrop.h"
#include "win32/CodePage.h"
#include "win32/GlobalMemory.h"
#include "win32/LogSink.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

namespace vivlet {

namespace {

// The data of one drop: one format, one block, which the object owns.
class DropData : public IDataObject {
public:
    // The object owns the block from here on. The count starts at zero, so the maker must call
    // AddRef before handing the object to anyone.
    DropData(CLIPFORMAT format, HGLOBAL block) : m_format(format), m_block(block) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IID_IUnknown || iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // The block with this object as its release owner.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        if (!medium)
            return E_POINTER;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = m_block;
        // Releasing the medium releases this object instead of freeing the block. Every GetData
        // hands out the same handle, and a receiver that keeps the medium after the drop keeps the
        // block alive through this reference.
        medium->pUnkForRelease = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // tymed is a set of bits: a request that accepts several media is served as long as global
        // memory is among them. Aspect and index are not looked at.
        return format && format->cfFormat == m_format && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** enumerator) override
    {
        if (enumerator)
            *enumerator = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Private, so that code outside can end the object only through Release.
    virtual ~DropData() { GlobalFree(m_block); }
    ULONG m_refs = 0;
    CLIPFORMAT m_format;
    HGLOBAL m_block;
};

// Plain values that free nothing: whoever takes an entry off the queue must pass its block on or
// free it.
struct PendingDrop {
    HWND window;
    POINT screen;
    CLIPFORMAT format;
    HGLOBAL block;
};

constexpr UINT kDeliverMessage = WM_USER + 0x37;
constexpr char kDeliveryClass[] = "VivletDesktopDrop";
thread_local std::deque<PendingDrop> t_pending;
thread_local HWND t_delivery = nullptr;
thread_local bool t_delivering = false;

void (*g_scopeBegin)() = nullptr;
void (*g_scopeEnd)() = nullptr;

struct DeliveryScope {
    DeliveryScope()
    {
        if (g_scopeBegin)
            g_scopeBegin();
    }
    ~DeliveryScope()
    {
        if (g_scopeEnd)
            g_scopeEnd();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};

// unique_ptr does not call its deleter for a null pointer, so no check is needed here.
struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class T> using Held = std::unique_ptr<T, Releaser>;

// The drop enters, moves and drops at once, with the left button down until the drop. What it
// holds is let go also when the target throws.
void Deliver(const PendingDrop& drop)
{
    // Declared first and so destroyed last: the end callback runs after the references to data and
    // target are released.
    const DeliveryScope scope;
    HWND registered = nullptr;
    // FindDropTarget has already counted this reference; Held only takes it over.
    const Held<IDropTarget> target(FindDropTarget(drop.window, &registered));
    // No data object owns the block yet, so it is freed by hand.
    if (!target) {
        GlobalFree(drop.block);
        return;
    }
    auto* made = new DropData(drop.format, drop.block);
    made->AddRef();
    const Held<IDataObject> data(made);
    POINTL at { drop.screen.x, drop.screen.y };
    DWORD effect = DROPEFFECT_COPY;
    // A target that went in the meantime is not called again.
    auto stays = [&] {
        // The reference in target keeps its address from being reused, so equal pointers mean the
        // same object is still registered.
        const Held<IDropTarget> still(FindDropTarget(registered));
        return still.get() == target.get();
    };
    target->DragEnter(data.get(), MK_LBUTTON, at, &effect);
    if (!stays())
        return;
    // DragEnter wrote its answer here. Copy is offered afresh, and the answer to DragOver alone
    // decides about the drop.
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, at, &effect);
    if (!stays())
        return;
    // Other bits beside copy do no harm, but a target that answers only move is left without a
    // drop.
    if (effect & DROPEFFECT_COPY) {
        effect = DROPEFFECT_COPY;
        target->Drop(data.get(), 0, at, &effect);
    } else {
        target->DragLeave();
    }
}

// A target may pump messages while a drop is delivered to it (a page runs its loop): drops that
// come meanwhile wait and follow it, one after another, each with its own data.
LRESULT DeliveryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kDeliverMessage)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Reached when a target pumps messages during its drop. Nothing is lost: the outer call looks
    // at the queue again after each delivery.
    if (t_delivering)
        return 0;
    struct Delivering {
        HWND window;
        Delivering(HWND w) : window(w) { t_delivering = true; }
        ~Delivering()
        {
            t_delivering = false;
            // Drops left behind by a target that threw go at the next message.
            if (!t_pending.empty())
                PostMessage(window, kDeliverMessage, 0, 0);
        }
    } delivering(hwnd);
    while (!t_pending.empty()) {
        // Taken off the queue before delivery, so a drop whose target throws is not delivered a
        // second time, and nested drops may grow the queue meanwhile.
        PendingDrop drop = t_pending.front();
        t_pending.pop_front();
        Deliver(drop);
    }
    return 0;
}

HWND DeliveryWindow()
{
    if (t_delivery && IsWindow(t_delivery))
        return t_delivery;
    // The class is registered once for the process, while each thread makes its own window of it.
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = DeliveryProc;
        wc.lpszClassName = kDeliveryClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    t_delivery = CreateWindowEx(0, kDeliveryClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return t_delivery;
}

} // namespace

void DropNames::Add(std::string name)
{
    // Subtracting avoids an overflowing sum, and bytes never passes the limit here, so the
    // difference cannot wrap. A refused name does not end the drop: with 10 bytes left, a name of
    // 11 is counted as beyond and a later one of 10 still fits.
    if (names.size() >= kMaxDropNames || name.size() > kMaxDropBytes - bytes) {
        ++beyond;
        return;
    }
    bytes += name.size();
    names.push_back(std::move(name));
}

HGLOBAL MakeDropFiles(const DropNames& utf8Names, POINT at, DropLeftOut* leftOut)
{
    DropLeftOut left;
    // Names that Add refused are counted too, so the total covers the whole drop.
    left.beyond = utf8Names.beyond;
    std::string names;
    size_t taken = 0;
    for (const std::string& name : utf8Names.names) {
        if (taken >= kMaxDropNames || names.size() + name.size() >= kMaxDropBytes) {
            ++left.beyond;
            continue;
        }
        std::string ansi;
        // UTF-8 takes at most four bytes a character, so a name over 4 * 259 = 1036 bytes cannot
        // fit and is not converted. An empty name would end the list early, and a zero inside a
        // name would split it.
        if (name.empty() || name.size() > 4 * kMaxDropName || !Utf8ToAnsiStrict(name, ansi) || ansi.size() > kMaxDropName
            || ansi.find('\0') != std::string::npos) {
            ++left.unconverted;
            continue;
        }
        names += ansi;
        names += '\0';
        ++taken;
    }
    if (left.unconverted)
        LayerLog(LayerLogLevel::Warning,
            "Desktop drop: %zu names without a Windows-1252 form of at most %zu characters are left out", left.unconverted,
            kMaxDropName);
    if (left.beyond)
        LayerLog(LayerLogLevel::Warning, "Desktop drop: %zu names beyond the %zu names (%zu bytes) of a drop are left out",
            left.beyond, kMaxDropNames, kMaxDropBytes);
    // Filled in before the null return, so the caller can report the losses even when no name was
    // usable.
    if (leftOut)
        *leftOut = left;
    if (!taken)
        return nullptr;
    // The second zero is the empty name that ends the list: "/a" and "/b" become "/a\0/b\0\0", 7
    // bytes.
    names += '\0';
    const SIZE_T size = sizeof(DROPFILES) + names.size();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    DROPFILES header {};
    header.pFiles = sizeof(DROPFILES);
    header.pt = at;
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, names.data(), names.size());
    GlobalUnlock(block);
    return block;
}

void TellDropLeftOut(const DropLeftOut& leftOut, size_t dropped)
{
    if (!leftOut.Total())
        return;
    char text[400];
    std::snprintf(text, sizeof text,
        "%zu of the %zu dropped files were left out. A drop takes at most %zu files with names of at most %zu MiB in "
        "all, each name of at most %zu Windows-1252 characters.",
        leftOut.Total(), dropped, kMaxDropNames, kMaxDropBytes / (1024 * 1024), kMaxDropName);
    MessageBoxA(nullptr, text, "Drop", MB_OK | MB_ICONWARNING);
}

void TellDropTextRefused(size_t bytes)
{
    char text[200];
    std::snprintf(text, sizeof text, "The dropped text of %zu bytes was refused. A drop takes a text of at most %zu bytes.",
        bytes, kMaxDropText);
    MessageBoxA(nullptr, text, "Drop", MB_OK | MB_ICONWARNING);
}

HGLOBAL MakeDropText(const std::string& utf8)
{
    // The limit counts UTF-8 bytes before conversion, and a text of exactly that size passes.
    if (utf8.size() > kMaxDropText) {
        LayerLog(LayerLogLevel::Warning, "Desktop drop: a text of %zu bytes is refused", utf8.size());
        return nullptr;
    }
    std::string ansi = Utf8ToAnsi(utf8);
    // The extra byte holds the closing zero, so an empty text still gives a block and not null.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, ansi.c_str(), ansi.size() + 1);
    GlobalUnlock(block);
    return block;
}

void SetDesktopDropScope(void (*begin)(), void (*end)())
{
    g_scopeBegin = begin;
    g_scopeEnd = end;
}

// Takes the block over on every path: it is freed here or queued. One message may deliver several
// drops; the messages left over then find the queue empty.
void DeliverDesktopDrop(HWND window, POINT screen, CLIPFORMAT format, HGLOBAL block)
{
    if (!block)
        return;
    HWND delivery = DeliveryWindow();
    if (!delivery || !window) {
        GlobalFree(block);
        return;
    }
    t_pending.push_back({ window, screen, format, block });
    PostMessage(delivery, kDeliverMessage, 0, 0);
}

} // namespace vivlet
