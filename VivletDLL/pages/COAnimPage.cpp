/*
 * Gives COM components access to one page through four part objects, one for each interface, which
 * pass calls on to the page, its project and its buttons, editors and pictures. COAnimPage owns
 * the parts, hands them out in QueryInterface and binds them to the page when it is made. Events
 * go through a separate receiver, which sends them for the component and passes incoming ones to
 * the component's sink. When the page goes or the last reference is released, the parts lose the
 * page together, and methods that need it answer E_UNEXPECTED from then on.
 */
#include "pages/COAnimPage.h"

#include "pages/OnButton.h"
#include "pages/Page.h"
#include "pages/PageComponent.h"

#include "commonobject/COEvent.h"
#include "commonobject/ComFilterPicture.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/IAnimFilter.h"
#include "core/KwString.h"
#include "core/LocString.h"
#include "imaging/DibRoutines.h"
#include "imaging/PDibPicture.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Project.h"
#include "text/PlainTextEdit.h"
#include "text/TextEdit.h"

#include "ImageLoader.h"
#include "QXDebugMonitor.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The codes NotifyCropFilter sends; the page's parameter decides which.
constexpr unsigned kCropFilterEvent = 0xE03A;
constexpr unsigned kRotCropFilterEvent = 0xE03B;

bool Named(const char* name)
{
    return name && *name;
}

// States and picture sets come from the component as plain ints: only the button's own values
// reach it (a state indexes the button's picture lists).
bool IsState(int state)
{
    // A plain range check: it holds as long as the states run without gaps between these two ends.
    // A state added outside them is refused until the bounds are moved.
    return state >= OnButton::Hidden && state <= OnButton::DisabledTrackedOver;
}

bool IsStateSet(int set)
{
    return set >= OnButton::StateSet0 && set <= OnButton::StateSet2;
}

} // namespace

// ---- IID_IAnimPage ---------------------------------------------------------------------------

class COAnimPage::CImpIAnimPage final : public COAnimPagePart<IAnimPage> {
public:
    HRESULT STDMETHODCALLTYPE SetTimer(ULONG ms, ULONG, ULONG value) override
    {
        if (!m_page)
            return E_UNEXPECTED;
        m_page->SetTimer(ms, &Page::COMTimerCallback, value, nullptr);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE AddPictureFromDIB(const char* name, BITMAPINFOHEADER* bitmap, void* mask, int hotX,
                                                int hotY) override
    {
        if (!m_page)
            return E_UNEXPECTED;
        // The answer is S_OK even when no picture could be made, since Adopt passes over null. A
        // component that must know has to look for the picture by its name.
        Adopt(_AnimateCreatePDibPicture(bitmap, mask, 1), name, hotX, hotY);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE AddPictureFromFiles(const char* name, const char* pictureFile, const char* maskFile,
                                                  int hotX, int hotY) override
    {
        if (!m_page)
            return E_UNEXPECTED;
        ImageLoader picture(pictureFile ? pictureFile : "", 0);
        ImageLoader mask(maskFile ? maskFile : "", 0);
        // The grey mask belongs to this call until DibFree below. Without one, the picture is made
        // with a null mask.
        BITMAPINFOHEADER* gray = GolorGray(mask.ImageDIB());
        if (gray) {
            // Computed in 64 bits: a damaged header cannot wrap the image size.
            const uint64_t bits = gray->biBitCount == 0xFFF8 ? 8 : gray->biBitCount;
            // Fills in a size the header leaves at 0. Each row is rounded up to 4 bytes: a width
            // of 10 at 8 bits gives (80 + 31) / 32 * 4 = 12 bytes, and a height of 5 or -5 then
            // gives 60. The height is widened before its sign is turned, because the lowest 32-bit
            // value has no positive counterpart. A result above 0xFFFFFFFF is stored as 0.
            if (gray->biSizeImage == 0) {
                const uint64_t size = (uint64_t(uint32_t(gray->biWidth)) * bits + 31) / 32 * 4 *
                    uint64_t(gray->biHeight < 0 ? -int64_t(gray->biHeight) : gray->biHeight);
                gray->biSizeImage = size <= 0xFFFFFFFFu ? DWORD(size) : 0;
            }
            // Up to 8 bits the whole palette counts, so 8 bits give 256 colours and 1 bit gives 2;
            // deeper bitmaps get 0.
            if (gray->biClrUsed == 0)
                gray->biClrUsed = bits <= 8 ? DWORD(1) << bits : 0;
        }
        // The picture takes copies; both bitmaps go with this call.
        if (picture.ImageDIB())
            Adopt(_AnimateCreatePDibPicture(picture.ImageDIB(), gray, 1), name, hotX, hotY);
        DibFree(gray);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE MakeUniqueName(char* buffer, int size) override
    {
        if (!buffer || size <= 0)
            return E_POINTER;
        // One counter for all pages, atomic so that calls from several threads get different
        // numbers. The first name is U_0001_nique, 12 characters, so the buffer needs 13 bytes; a
        // shorter one receives a cut name. Numbers above 9999 simply make the name longer. The
        // page is not used, so this also works after it has gone.
        static std::atomic<int> counter{0};
        std::snprintf(buffer, size_t(size), "U_%.4d_nique", ++counter);
        buffer[size - 1] = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE AddRunnable(const char* name, IUnknown* object) override
    {
        if (!m_page)
            return E_UNEXPECTED;
        // The object is asked for IID_IAnimNamedComponent and the answer is used as an
        // IAnimRunnable. An empty name, a null object or an object without that interface adds
        // nothing, and the call still answers S_OK.
        IAnimRunnable* runnable = nullptr;
        if (Named(name) && object &&
            SUCCEEDED(object->QueryInterface(IID_IAnimNamedComponent, reinterpret_cast<void**>(&runnable))) &&
            runnable) {
            m_page->COMAddAnimRunnable(name, runnable);
            // Gives back the reference QueryInterface added; whatever the page keeps must rest on
            // a reference of its own.
            runnable->Release();
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RemoveRunnable(const char* name) override
    {
        if (!m_page)
            return E_UNEXPECTED;
        if (Named(name))
            m_page->COMRemoveAnimRunnable(name);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE NotifyCropFilter() override
    {
        if (!m_page)
            return E_UNEXPECTED;
        // The button is pressed only on a page that has a mother page; the event below does not
        // depend on it.
        if (m_page->GetMotherPage())
            if (OnButton* button = m_page->GetMyOnButton())
                button->Down();
        const std::string& parameter = m_page->GetParameter();
        // Code 0 means no event: a page with a parameter other than these two sends nothing and
        // still answers S_OK. With QXFilter.Crop.1 the dispatcher receives 0xE03A.
        unsigned code = parameter == "QXFilter.Crop.1" ? kCropFilterEvent
            : parameter == "QXFilter.RotCrop.1"        ? kRotCropFilterEvent
                                                       : 0;
        if (code)
            CommonObjectEventManager::staticSendEvent(0,
                CommonObjectEventManager::staticGetDispatcher("CropFilterDispatcher"), code, nullptr, 0, 0);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DoDragDrop(IDataObject* data, DWORD okEffects, DWORD* effect) override
    {
        if (!m_page)
            return E_UNEXPECTED;
        return HRESULT(m_page->DoDragDrop(data, okEffects, effect));
    }

    HRESULT STDMETHODCALLTYPE GetPage(Page** page) override
    {
        // The pointer handed out carries no reference, so it is good only while the page lives.
        // After the page has gone the caller gets null together with E_UNEXPECTED.
        if (!page)
            return E_POINTER;
        *page = m_page;
        return m_page ? S_OK : E_UNEXPECTED;
    }

private:
    // A picture made here joins the project's names and goes with the page.
    void Adopt(PDibPicture* picture, const char* name, int hotX, int hotY)
    {
        if (!picture)
            return;
        picture->SetName(name ? name : "");
        picture->SetHotspot(hotX, hotY);
        // A page without a project still takes the picture for deletion below, so the picture has
        // an owner either way.
        if (Project* project = m_page->GetProject())
            project->AddPicture(picture);
        m_page->DeletePicOnPageDestruct(picture);
    }
};

// ---- IID_IAnimPageObjects --------------------------------------------------------------------

class COAnimPage::CImpIAnimPageObjects final : public COAnimPagePart<IAnimPageObjects> {
public:
    HRESULT STDMETHODCALLTYPE ShowObject(const char* name) override
    {
        // The Show methods for objects, buttons, edits, dialogs and radios share this order:
        // whatever is up under the name is killed first, then it is made anew. S_OK tells only
        // that the page was there, not that the name was found.
        return On([&](Page& p) { p.KillObject(name); p.Object(name); });
    }
    HRESULT STDMETHODCALLTYPE KillObject(const char* name) override { return On([&](Page& p) { p.KillObject(name); }); }
    HRESULT STDMETHODCALLTYPE MoveObjectTo(const char* name, int x, int y) override
    {
        return On([&](Page& p) { p.MoveObjectTo(name, x, y); });
    }
    HRESULT STDMETHODCALLTYPE MenuOn(const char* name) override { return On([&](Page& p) { p.MenuOn(name, nullptr); }); }
    HRESULT STDMETHODCALLTYPE MenuOff(const char* name) override { return On([&](Page& p) { p.MenuOff(name); }); }
    HRESULT STDMETHODCALLTYPE ShowButton(const char* name) override
    {
        return On([&](Page& p) { p.KillButton(name); p.Button(name); });
    }
    HRESULT STDMETHODCALLTYPE KillButton(const char* name) override { return On([&](Page& p) { p.KillButton(name); }); }
    HRESULT STDMETHODCALLTYPE MoveButtonTo(const char* name, int x, int y) override
    {
        return On([&](Page& p) { p.MoveButtonTo(name, x, y); });
    }
    HRESULT STDMETHODCALLTYPE DisableButton(const char* name) override
    {
        return On([&](Page& p) { p.DisableButton(name); });
    }
    HRESULT STDMETHODCALLTYPE EnableButton(const char* name) override
    {
        return On([&](Page& p) { p.EnableButton(name); });
    }
    HRESULT STDMETHODCALLTYPE DisableAllButtons() override { return On([&](Page& p) { p.DisableAllButtons(); }); }
    HRESULT STDMETHODCALLTYPE EnableAllButtons() override { return On([&](Page& p) { p.EnableAllButtons(); }); }
    HRESULT STDMETHODCALLTYPE GetDragRegionOfButton(const char* name, bool* has, int* minX, int* minY, int* maxX,
                                                    int* maxY) override
    {
        return On([&](Page& p) { p.GetDragRegionOfButton(name, has, minX, minY, maxX, maxY); });
    }
    HRESULT STDMETHODCALLTYPE GetRDragRegionOfButton(const char* name, bool* has, int* minX, int* minY, int* maxX,
                                                     int* maxY) override
    {
        return On([&](Page& p) { p.GetRDragRegionOfButton(name, has, minX, minY, maxX, maxY); });
    }
    HRESULT STDMETHODCALLTYPE ButtonSetState(const char* name, int state) override
    {
        // The page is tested first so that a component whose page has gone gets E_UNEXPECTED from
        // OnButtonNamed, whatever state it passed. The range check has to come before the cast,
        // since the state becomes an index.
        if (m_page && !IsState(state))
            return E_INVALIDARG;
        return OnButtonNamed(name, "ButtonSetState", [&](OnButton& b) { b.SetState(OnButton::State(state)); });
    }
    HRESULT STDMETHODCALLTYPE ButtonGetState(const char* name, int* state) override
    {
        // No method name, so a missing button leaves no log line, unlike the other button calls
        // here. The state is then left untouched although the answer is S_OK, so a caller should
        // set it to a known value first.
        return OnButtonNamed(name, nullptr, [&](OnButton& b) {
            if (state)
                *state = b.GetState();
        });
    }
    HRESULT STDMETHODCALLTYPE ButtonSetStateSet(const char* name, int set) override
    {
        if (m_page && !IsStateSet(set))
            return E_INVALIDARG;
        return OnButtonNamed(name, "ButtonSetStateSet", [&](OnButton& b) { b.SetStateSet(OnButton::StateSet(set)); });
    }
    HRESULT STDMETHODCALLTYPE ButtonGetStateSet(const char* name, int* set) override
    {
        return OnButtonNamed(name, "ButtonGetStateSet", [&](OnButton& b) {
            if (set)
                *set = b.GetStateSet();
        });
    }
    HRESULT STDMETHODCALLTYPE ButtonSetPicture(const char* name, int set, int state, const char* picture) override
    {
        // Set and state together pick the picture's place, so both must be in range before either
        // is cast.
        if (m_page && (!IsStateSet(set) || !IsState(state)))
            return E_INVALIDARG;
        return OnButtonNamed(name, "ButtonSetPicture", [&](OnButton& b) {
            b.SetPicture(OnButton::StateSet(set), OnButton::State(state), m_page, picture);
        });
    }
    HRESULT STDMETHODCALLTYPE Text(const char* name, const char* text) override
    {
        return On([&](Page& p) { p.Text(name, text); });
    }
    HRESULT STDMETHODCALLTYPE Reserved(DWORD, DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowEdit(const char* name) override
    {
        return On([&](Page& p) { p.KillEdit(name); p.Edit(name); });
    }
    HRESULT STDMETHODCALLTYPE KillEdit(const char* name) override { return On([&](Page& p) { p.KillEdit(name); }); }
    HRESULT STDMETHODCALLTYPE SetEditText(const char* name, const char* text) override
    {
        return On([&](Page& p) { p.SetEditText(name, text); });
    }
    HRESULT STDMETHODCALLTYPE SetEditRange(const char* name, int from, int to) override
    {
        return OnEditor(name, [&](TextEdit& e) { e.SetRange(from, to, true); });
    }
    HRESULT STDMETHODCALLTYPE GetEditText(const char* name, char* buffer, int size) override
    {
        if (!buffer || size <= 0)
            return E_POINTER;
        return On([&](Page& p) {
            // The copy in text keeps the characters alive while they are moved to the caller.
            const CString text = p.GetEditText(name);
            // One byte is kept for the closing zero: 10 characters in a buffer of 5 give the first
            // 4 and the zero. The size check above keeps this subtraction from wrapping.
            const size_t length = std::min(size_t(text.GetLength()), size_t(size) - 1);
            std::memcpy(buffer, static_cast<const char*>(text), length);
            buffer[length] = 0;
        });
    }
    HRESULT STDMETHODCALLTYPE PasteEditText(const char* name, const char* text) override
    {
        return OnEditor(name, [&](TextEdit& e) {
            // The cast relies on this test: only a plain editor is a PlainTextEdit. Other editors
            // ignore the paste, and the answer is still S_OK.
            if (e.IsPlainTextEdit())
                static_cast<PlainTextEdit&>(e).ExternalPaste(text ? text : "", false);
        });
    }
    HRESULT STDMETHODCALLTYPE EnableEdit(const char* name) override
    {
        return OnEditor(name, [](TextEdit& e) { e.Enable(); });
    }
    HRESULT STDMETHODCALLTYPE DisableEdit(const char* name) override
    {
        return OnEditor(name, [](TextEdit& e) { e.Disable(); });
    }
    HRESULT STDMETHODCALLTYPE IsEditEnabled(const char* name, int* enabled) override
    {
        // Written before the lookup, so a missing editor or a page that has gone reads as not
        // enabled instead of leaving the caller's value.
        if (enabled)
            *enabled = 0;
        return OnEditor(name, [&](TextEdit& e) {
            if (enabled)
                *enabled = e.IsEnabled() ? 1 : 0;
        });
    }
    HRESULT STDMETHODCALLTYPE ShowDialog(const char* name) override
    {
        return On([&](Page& p) { p.KillDialog(name); p.Dialog(name); });
    }
    HRESULT STDMETHODCALLTYPE KillDialog(const char* name) override { return On([&](Page& p) { p.KillDialog(name); }); }
    HRESULT STDMETHODCALLTYPE GetGroupPosition(const char* name, int* x, int* y) override
    {
        return On([&](Page& p) { p.GetGroupPosition(name, x, y); });
    }
    HRESULT STDMETHODCALLTYPE SetGroupPosition(const char* name, int x, int y) override
    {
        return On([&](Page& p) { p.SetGroupPosition(name, x, y); });
    }
    HRESULT STDMETHODCALLTYPE CreateFilterPicture(const char* name, const char* source, IUnknown** face) override;
    HRESULT STDMETHODCALLTYPE RemovePicture(const char* name) override
    {
        return On([&](Page& p) {
            Project* project = p.GetProject();
            // A name that is empty or unknown, or a page without a project, gives null here and
            // the call ends with S_OK and nothing removed.
            Picture* picture = Named(name) && project ? project->Pic(name, p.GetScreen(), 0) : nullptr;
            // A sprite set's or the pool's picture keeps its name and goes with its owner.
            if (!picture || Project::OwnedElsewhere(project, picture))
                return;
            // Out of the names at once; sprites may still show it, so it goes with the last page that
            // deletes it, this one among them.
            project->RemovePicture(picture);
            p.DeletePicOnPageDestruct(picture);
        });
    }
    HRESULT STDMETHODCALLTYPE RecalcFilterPicture(const char* name) override
    {
        return On([&](Page& p) {
            Project* project = p.GetProject();
            Picture* picture = Named(name) && project ? project->Pic(name, p.GetScreen(), 0) : nullptr;
            // Handlers of the picture's events may delete it at every step.
            if (auto* filtered = dynamic_cast<ComFilterPicture*>(picture)) {
                // The watch is taken before the first step, as LockChain itself may already lead
                // to a deletion. If the picture goes during ForceCalc, for example, both the
                // unlock and the change notice are skipped, because each would touch a deleted
                // object. A null or unfiltered picture never gets here: the dynamic_cast gives
                // null for both.
                LifeWatch watch = filtered->Watch();
                filtered->LockChain();
                if (watch.Alive())
                    filtered->ForceCalc();
                if (watch.Alive())
                    filtered->UnlockChain(1);
                if (watch.Alive())
                    filtered->SetChanged();
            }
        });
    }
    HRESULT STDMETHODCALLTYPE GetMousePos(int* x, int* y) override
    {
        return On([&](Page& p) {
            if (x)
                *x = p.GetMousePosX();
            if (y)
                *y = p.GetMousePosY();
        });
    }
    HRESULT STDMETHODCALLTYPE GetLastClick(int* x, int* y, DWORD* time) override
    {
        return On([&](Page& p) { Store(p.GetLClickedMousePos(), p.GetLClickedTime(), x, y, time); });
    }
    HRESULT STDMETHODCALLTYPE GetLastRClick(int* x, int* y, DWORD* time) override
    {
        return On([&](Page& p) { Store(p.GetRClickedMousePos(), p.GetRClickedTime(), x, y, time); });
    }
    HRESULT STDMETHODCALLTYPE GetLocalizedText(const char* name, KwString* text) override
    {
        return On([&](Page& p) {
            if (!text)
                return;
            // The project's string is preferred; a name it has no string for comes back as the
            // text itself, so a component can pass either a key or plain words.
            LocString* localized = p.GetProject() && name ? p.GetProject()->GetLocString(name) : nullptr;
            if (localized)
                *text = localized->Char(&p, nullptr);
            else
                *text = name;
        });
    }
    HRESULT STDMETHODCALLTYPE ShowRadio(const char* name) override
    {
        return On([&](Page& p) { p.KillRadio(name); p.Radio(name); });
    }
    HRESULT STDMETHODCALLTYPE KillRadio(const char* name) override { return On([&](Page& p) { p.KillRadio(name); }); }

private:
    // The common gate of this part: fn runs only while the page is there. What fn finds or fails
    // to find is not reported, so S_OK means that the page was asked, not that something changed.
    template <class Fn>
    HRESULT On(Fn&& fn)
    {
        if (!m_page)
            return E_UNEXPECTED;
        fn(*m_page);
        return S_OK;
    }
    // The page's button of that name, else the log line of the method named (when it logs).
    template <class Fn>
    HRESULT OnButtonNamed(const char* name, const char* method, Fn&& fn)
    {
        return On([&](Page& p) {
            if (OnButton* button = p.GetOnButton(name))
                fn(*button);
            else if (method)
                QXDebugMonitor("VivletDLL_Error", "COAnimPage::CImpIAnimPageObjects::%s: %s not found!", method,
                    name ? name : "");
        });
    }
    // Like OnButtonNamed, but a missing editor leaves no trace in the log, and the caller gets
    // S_OK.
    template <class Fn>
    HRESULT OnEditor(const char* name, Fn&& fn)
    {
        return On([&](Page& p) {
            if (TextEdit* editor = p.SearchEdit(name))
                fn(*editor);
        });
    }
    static void Store(POINT at, DWORD when, int* x, int* y, DWORD* time)
    {
        // Each of the three targets may be null, so a component can ask for the time alone.
        if (x)
            *x = at.x;
        if (y)
            *y = at.y;
        if (time)
            *time = when;
    }
};

HRESULT COAnimPage::CImpIAnimPageObjects::CreateFilterPicture(const char* name, const char* source, IUnknown** face)
{
    if (!m_page)
        return E_UNEXPECTED;
    Project* project = m_page->GetProject();
    // An unknown or empty source gives null, and the filter picture is made all the same. It then
    // joins the project and the page's list for deletion just as Adopt does with ordinary
    // pictures.
    Picture* from = Named(source) && project ? project->Pic(source, m_page->GetScreen(), 0) : nullptr;
    auto* picture = new ComFilterPicture(-1, from, name, "COMPictureHandler", 0, 1, nullptr, -1);
    picture->KeepSrc(true);
    picture->SetName(name ? name : "");
    if (project)
        project->AddPicture(picture);
    m_page->DeletePicOnPageDestruct(picture);
    if (face) {
        *face = nullptr;
        picture->QueryInterface(IID_IAnimFilterPicture, reinterpret_cast<void**>(face));
    }
    return S_OK;
}

// ---- IID_IAnimPageAux ------------------------------------------------------------------------

class COAnimPage::CImpIAnimPageAux final : public COAnimPagePart<IAnimPageAux> {
public:
    // This part never looks at the page, so its four methods answer S_OK even after the page has
    // gone.
    HRESULT STDMETHODCALLTYPE ResetFonts() override { return S_OK; }
    // Nothing fills the font list: no records.
    HRESULT STDMETHODCALLTYPE NextFonts(ULONG, void*, ULONG* fetched) override
    {
        // A count of 0 is what tells a caller that there are no fonts, because the answer itself
        // stays S_OK.
        if (fetched)
            *fetched = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SkipFonts(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved(DWORD) override { return S_OK; }
};

// ---- IID_IAnimMessageDispatcher --------------------------------------------------------------

class COAnimPage::CImpIAnimMessageDispatcher final : public COAnimPagePart<IAnimMessageDispatcher> {
public:
    // The Send methods differ only in the payload and in the routing flags. The receiver's answer
    // goes to result, while the HRESULT tells only whether there was a receiver to send through.
    HRESULT STDMETHODCALLTYPE SendEventXY(long to, unsigned code, short x, short y, long* result) override
    {
        return Answer(result, [&](PageCOMCommonObject& r) { return r.SendEvent(to, code, x, y); });
    }
    HRESULT STDMETHODCALLTYPE SendEventValue(long to, unsigned code, long value, long* result) override
    {
        return Answer(result, [&](PageCOMCommonObject& r) { return r.SendEvent(to, code, value); });
    }
    HRESULT STDMETHODCALLTYPE SendEventData(long to, unsigned code, void* data, int length, long* result) override
    {
        return Answer(result, [&](PageCOMCommonObject& r) { return r.SendEvent(to, code, data, length); });
    }
    HRESULT STDMETHODCALLTYPE SendRoutedEventValue(long to, unsigned short flags, unsigned code, long value,
                                                   long* result) override
    {
        return Answer(result, [&](PageCOMCommonObject& r) { return r.SendRoutedEvent(to, flags, code, value); });
    }
    HRESULT STDMETHODCALLTYPE SendRoutedEventData(long to, unsigned short flags, unsigned code, void* data, int length,
                                                  long* result) override
    {
        return Answer(result, [&](PageCOMCommonObject& r) { return r.SendRoutedEvent(to, flags, code, data, length); });
    }
    HRESULT STDMETHODCALLTYPE PostEventXY(long to, unsigned code, short x, short y) override
    {
        // A posted event has no answer to hand back: the 0 only gives the lambda the type Answer
        // expects, and with a null result it is dropped.
        return Answer(nullptr, [&](PageCOMCommonObject& r) { r.PostEvent(to, code, x, y); return 0L; });
    }
    HRESULT STDMETHODCALLTYPE PostEventValue(long to, unsigned code, long value) override
    {
        return Answer(nullptr, [&](PageCOMCommonObject& r) { r.PostEvent(to, code, value); return 0L; });
    }
    HRESULT STDMETHODCALLTYPE PostEventData(long to, unsigned code, void* data, int length) override
    {
        return Answer(nullptr, [&](PageCOMCommonObject& r) { r.PostEvent(to, code, data, length); return 0L; });
    }
    HRESULT STDMETHODCALLTYPE PostRoutedEventValue(long to, unsigned short flags, unsigned code, long value) override
    {
        return Answer(nullptr, [&](PageCOMCommonObject& r) { r.PostRoutedEvent(to, flags, code, value); return 0L; });
    }
    HRESULT STDMETHODCALLTYPE PostRoutedEventData(long to, unsigned short flags, unsigned code, void* data,
                                                  int length) override
    {
        return Answer(nullptr, [&](PageCOMCommonObject& r) {
            r.PostRoutedEvent(to, flags, code, data, length);
            return 0L;
        });
    }
    HRESULT STDMETHODCALLTYPE GetDispatcher(const char* name, long* id) override
    {
        return Answer(id, [&](PageCOMCommonObject& r) { return r.GetDispatcher(name); });
    }
    HRESULT STDMETHODCALLTYPE RequestDispatcher(const char* name, long* id) override
    {
        // Requests the dispatcher first and then looks up its id, where GetDispatcher does the
        // lookup alone. UnrequestDispatcher is the counterpart.
        return Answer(id, [&](PageCOMCommonObject& r) {
            r.Request(name);
            return r.GetDispatcher(name);
        });
    }
    HRESULT STDMETHODCALLTYPE UnrequestDispatcher(const char* name, bool* done) override
    {
        // Answer works with a long, so the bool passes through this local. If there is no
        // receiver, done keeps the caller's value.
        long answer = 0;
        HRESULT hr = Answer(&answer, [&](PageCOMCommonObject& r) { return long(r.Unrequest(name)); });
        if (done && SUCCEEDED(hr))
            *done = answer != 0;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetMessageSink(IUnknown* sink) override
    {
        // Null, or an object without the sink interface, ends the old subscription and leaves no
        // sink; the answer is S_OK in both cases.
        return Answer(nullptr, [&](PageCOMCommonObject& r) {
            r.SetSink(sink);
            return 0L;
        });
    }

private:
    template <class Fn>
    HRESULT Answer(long* result, Fn&& fn)
    {
        // The receiver is missing in two cases: the page has gone, or it had no event manager when
        // the object was made. The page is tested first, so a call that arrives while PageEnded
        // deletes the receiver does not reach it. The result is written only when fn has run.
        PageCOMCommonObject* receiver = m_page ? m_whole->GetReceiver() : nullptr;
        if (!receiver)
            return E_UNEXPECTED;
        long answer = fn(*receiver);
        if (result)
            *result = answer;
        return S_OK;
    }
};

// ---- the object ------------------------------------------------------------------------------

COAnimPage::PageCOMCommonObject::~PageCOMCommonObject()
{
    // Releases the sink, so a component that never unsubscribed is let go together with the page.
    SetSink(nullptr);
}

bool COAnimPage::PageCOMCommonObject::HandleEvent(COEvent* e)
{
    if (!m_sink)
        return false;
    // The sink may unsubscribe itself in its event: it stays until its call is over.
    IAnimMessageSink* sink = m_sink;
    sink->AddRef();
    // Releases the sink on leaving the scope, also when its handler throws. After the handler only
    // locals are read: the component may drop its last reference to the page object in there, and
    // PageEnded then deletes this receiver.
    const std::unique_ptr<IAnimMessageSink, void (*)(IAnimMessageSink*)> held(sink, [](IAnimMessageSink* s) {
        s->Release();
    });
    // Starts as false, so a sink that does not write it counts as not having handled the event.
    bool handled = false;
    sink->HandleEvent(e, &handled);
    return handled;
}

void COAnimPage::PageCOMCommonObject::SetSink(IUnknown* sink)
{
    if (m_sink) {
        IAnimMessageSink* old = m_sink;
        // Cleared before the release: if the old sink's end calls back into SetSink, it finds
        // nothing left to release a second time. The old sink goes before the new one is asked, so
        // a caller that passes the same sink again must hold a reference of its own.
        m_sink = nullptr;
        old->Release();
    }
    IAnimMessageSink* answer = nullptr;
    if (sink && SUCCEEDED(sink->QueryInterface(IID_IAnimMessageSink, reinterpret_cast<void**>(&answer))))
        m_sink = answer;
}

// In this class m_page is the part that serves IAnimPage, while inside the parts m_page is the
// Page itself; here the Page is kept in m_served. m_endPage is set only when the last Release
// shall also end the page.
COAnimPage::COAnimPage(IUnknown* outer, Page* page, bool endPage)
    : m_page(new CImpIAnimPage), m_objects(new CImpIAnimPageObjects), m_aux(new CImpIAnimPageAux),
      m_dispatcher(new CImpIAnimMessageDispatcher), m_outer(outer), m_endPage(endPage ? page : nullptr),
      m_served(page)
{
    // With an outer object the parts are bound to that one as their controlling IUnknown, as COM
    // aggregation requires; otherwise to this object.
    IUnknown* control = outer ? outer : static_cast<IUnknown*>(this);
    m_page->Bind(this, control, page);
    m_objects->Bind(this, control, page);
    m_aux->Bind(this, control, page);
    m_dispatcher->Bind(this, control, page);
    // Without an event manager there is no receiver, and the dispatcher part answers E_UNEXPECTED
    // although the page is alive.
    if (page && page->GetEventManager())
        m_receiver = new PageCOMCommonObject(page->GetEventManager());
}

COAnimPage::~COAnimPage()
{
    // The receiver is not deleted here. PageEnded does that, and both Release and PageGoes run it
    // before they delete; an object made without a page never had a receiver.
    delete m_page;
    delete m_objects;
    delete m_aux;
    delete m_dispatcher;
}

HRESULT COAnimPage::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown answers with this object itself even under an outer object, which needs the inner
    // object's own IUnknown to control its lifetime.
    if (iid == IID_IUnknown)
        *object = static_cast<IUnknown*>(this);
    else if (iid == IID_IAnimPage)
        *object = static_cast<IAnimPage*>(m_page);
    else if (iid == IID_IAnimPageObjects)
        *object = static_cast<IAnimPageObjects*>(m_objects);
    else if (iid == IID_IAnimMessageDispatcher)
        *object = static_cast<IAnimMessageDispatcher*>(m_dispatcher);
    else if (iid == IID_IAnimPageAux)
        *object = static_cast<IAnimPageAux*>(m_aux);
    else
        return E_NOINTERFACE;
    // Counted through the pointer handed out, so each interface counts where its own AddRef leads.
    // Going through void* works because every pointer stored above is an interface that begins
    // with IUnknown; a new branch must cast to its interface in the same way.
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

ULONG COAnimPage::AddRef()
{
    return ++m_refs;
}

ULONG COAnimPage::Release()
{
    // Without this a release at 0 would wrap the count to its largest value, and the object would
    // never be deleted.
    if (m_refs == 0)
        return 0;
    const ULONG left = --m_refs;
    if (left)
        return left;
    if (m_served) {
        // Page and end flag are read first, since PageEnded clears both members. The page then
        // forgets this object before Return ends it: a page that still knew it could call
        // PageGoes, which deletes at a count of 0, and the delete below would be the second.
        Page* page = m_served;
        const bool end = m_endPage != nullptr;
        PageEnded();
        page->ForgetAnimPage(this);
        if (end)
            page->Return(0);
    }
    delete this;
    return 0;
}

void COAnimPage::PageGoes()
{
    // The page's side of the parting. With references left the object stays as a shell whose parts
    // have no page, and the last Release finds m_served null and deletes it without touching the
    // page. With none left, no Release will come, so it is deleted here.
    PageEnded();
    if (m_refs == 0)
        delete this;
}

void COAnimPage::PageEnded()
{
    // The parts lose the page before the receiver is deleted, because its destructor releases the
    // sink and may so run the component's code. Calls made from there meet parts without a page
    // and get E_UNEXPECTED.
    m_page->ForgetPage();
    m_objects->ForgetPage();
    m_aux->ForgetPage();
    m_dispatcher->ForgetPage();
    m_served = nullptr;
    m_endPage = nullptr;
    delete m_receiver;
    m_receiver = nullptr;
}
