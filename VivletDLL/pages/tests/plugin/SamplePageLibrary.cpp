// A page-class library for the tests: a base class with a call and a value, a page class
// derived from it, and a navigating page that follows a script and records what happens to it.
// The base class's "MakeWidget" builds the widgets a page script describes. Built twice, with SAMPLE_TAG 1 and 2, so that two libraries register the same class names with
// different answers.
#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectFastMultiPic.h"
#include "commonobject/CommonObjectFrame.h"
#include "commonobject/CommonObjectMultiButton.h"
#include "commonobject/CommonObjectPicture.h"
#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/CommonObjectScroller.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "pages/PageWaitFlag.h"

#include "com/DataObject.h"
#include "mfc/CException.h"
#include "win32/GlobalMemory.h"
#include "win32/Gdi.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What each navigating page does in its ticks, one step per tick while it is current, by page
// name: "goto <page>", "gosub <page>", "return <n>", "abort <n>", "child <page>", "close" (closes the
// frame around the page's window), "destroy" (destroys that frame at once), "destroy timer" (from a
// timer of the page), "run <sequence>" (the page's named sequence, at the tick's safe point) or
// "wait"; several joined by ',' are taken in one tick.
std::map<std::string, std::deque<std::string>> g_scripts;
std::string g_events;
// The flags of the script waits that "Hold" took, until "Release" sets them.
std::vector<PageWaitFlag*> g_heldFlags;

void ReleaseHeldFlags(bool set)
{
    std::vector<PageWaitFlag*> flags;
    flags.swap(g_heldFlags);
    for (PageWaitFlag* flag : flags) {
        if (set)
            flag->Set();
        flag->Release();
    }
}

void Record(const std::string& event)
{
    g_events += event;
    g_events += ';';
}

void DestroyFrame(unsigned long window)
{
    DestroyWindow(GetParent(reinterpret_cast<HWND>(window)));
}

extern PageClass g_navigator;

class NavigatorPage : public Page {
public:
    const PageClass* GetPageClass() override { return &g_navigator; }
    NavigatorPage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
        DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
        TransformMatrix* second)
        : Page(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first, second)
    {
        Record(std::string("new ") + GetPageName());
    }
    ~NavigatorPage() override { Record(std::string("delete ") + GetPageName()); }

    // A page whose name begins with "Failing" throws once it is initialised.
    void InitWithSubclass() override
    {
        Page::InitWithSubclass();
        Record(std::string("init ") + GetPageName());
        if (std::string(GetPageName()).rfind("Failing", 0) == 0)
            AfxThrowUserException();
    }

    void DuringRunLoopHookBefore(unsigned long time) override
    {
        Page::DuringRunLoopHookBefore(time);
        // The page that runs is the current page; creation runs one tick of its own first.
        if (GetInitState() != 2)
            return;
        std::deque<std::string>& script = g_scripts[GetPageName()];
        if (script.empty())
            return;
        std::string step = script.front();
        script.pop_front();
        Record(std::string("tick ") + GetPageName() + " " + step);
        m_acted = true;
        std::istringstream steps(step);
        for (std::string one; std::getline(steps, one, ',');)
            Take(one);
    }

    void Take(const std::string& step)
    {
        std::istringstream words(step);
        std::string verb, argument;
        words >> verb >> argument;
        if (verb == "goto")
            Goto(argument.c_str(), "");
        else if (verb == "gosub")
            Gosub(argument.c_str(), "");
        else if (verb == "return")
            Return(std::atoi(argument.c_str()));
        else if (verb == "abort")
            Abort(std::atoi(argument.c_str()));
        else if (verb == "child")
            ChildPage(argument.c_str(), "", 10, 20, 5, nullptr, GetProject(), true);
        else if (verb == "close")
            PostMessage(GetParent(GetPageWindow()), WM_CLOSE, 0, 0);
        else if (verb == "destroy" && argument == "timer")
            SetTimerDirect(0, DestroyFrame, reinterpret_cast<unsigned long>(GetPageWindow()), nullptr);
        else if (verb == "destroy")
            DestroyFrame(reinterpret_cast<unsigned long>(GetPageWindow()));
        else if (verb == "run")
            CallNodeCallback(argument.c_str(), 0);
    }

    void DuringRunLoopHookAfter(unsigned long time) override
    {
        Page::DuringRunLoopHookAfter(time);
        if (m_acted)
            Record(std::string("unlocking ") + GetPageName());
        m_acted = false;
    }

private:
    bool m_acted = false;
};

// A page that records where its mother puts it: "position <page> <x> <y>".
class PlacedPage : public Page {
public:
    using Page::Page;
    void PositionChanged(int x, int y) override
    {
        Record("position " + std::string(GetPageName()) + " " + std::to_string(x) + " " + std::to_string(y));
    }
};

Page* MakePlacedPage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
    TransformMatrix* second)
{
    return new PlacedPage(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first,
        second);
}

class SamplePage : public Page {
public:
    using Page::Page;
    // The descriptor of the class its description names: scripts find its functions there.
    const PageClass* GetPageClass() override;
    int rings = 0;
};

Page* MakeSamplePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
    TransformMatrix* second)
{
    return new SamplePage(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first,
        second);
}

void Ring(void* self, const char*)
{
    ++static_cast<SamplePage*>(self)->rings;
}

// Nine picture names of the words that follow, "-" for none.
std::vector<std::string> NineNames(std::istringstream& words, const char* names[9])
{
    std::vector<std::string> kept(9);
    for (int i = 0; i < 9; ++i) {
        words >> kept[i];
        names[i] = kept[i].empty() || kept[i] == "-" ? nullptr : kept[i].c_str();
    }
    return kept;
}

// Builds one widget on the page, which owns it from then on. The argument is its name, which
// the bus finds it by, then its description:
//   frame9 HSTEP VSTEP X Y W H NAME*9     a nine-piece frame of the project's pictures
//   multi h|v BUTTON LENGTH NAME*9        a multi-state button over the page's button
//   clip X Y W H R G B CX CY CW CH        a clip around an area of one colour
//   frame X Y W H R G B                   a frame around an area of one colour
//   tiled NAME X Y W H                    the picture tiled over the area
//   picture X Y W H RRGGBB                a picture widget of one colour
//   hotspot BUTTON                        a hot-spot button over the page's button
//   list X Y W H LINES BUTTON SX SY SH NAME*9
//                                         a scroll list of LINES lines of 10 pixels (red 10, 20, ...)
//                                         in a clip, a focus scroller on BUTTON at (SX, SY) over SH
//                                         pixels; the list takes the page's keyboard
void MakeWidget(void* self, const char* argument)
{
    Page* page = static_cast<Page*>(self);
    CommonObjectEventManager* manager = page->GetEventManager();
    std::istringstream words(argument ? argument : "");
    std::string name, kind;
    words >> name >> kind;
    CommonObjectBase* made = nullptr;
    int x = 0, y = 0, w = 0, h = 0, r = 0, g = 0, b = 0;
    if (kind == "frame9") {
        int hStep = 0, vStep = 0;
        words >> hStep >> vStep >> x >> y >> w >> h;
        const char* names[9];
        std::vector<std::string> kept = NineNames(words, names);
        made = new CommonObjectFastMultiPic(manager, names, 3, hStep, vStep, x, y, w, h);
    } else if (kind == "multi") {
        std::string direction, button;
        int length = 0;
        words >> direction >> button >> length;
        const char* names[9];
        std::vector<std::string> kept = NineNames(words, names);
        const bool horizontal = direction == "h";
        auto* multi = new CommonObjectMultiButton(manager, horizontal, button.c_str(), 0, names, false, false);
        made = multi;
        if (horizontal)
            multi->SetWidth(length);
        else
            multi->SetHeight(length);
    } else if (kind == "clip") {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        words >> x >> y >> w >> h >> r >> g >> b >> cx >> cy >> cw >> ch;
        auto* clip = new CommonObjectClip(manager, x, y, w, h, true);
        clip->AddObject(new CommonObjectTiledObject(manager, 4, cx, cy, cw, ch, uint8_t(r), uint8_t(g), uint8_t(b), 0));
        made = clip;
    } else if (kind == "frame") {
        words >> x >> y >> w >> h >> r >> g >> b;
        made = new CommonObjectFrame(manager,
            new CommonObjectTiledObject(manager, 6, 0, 0, 10, 10, uint8_t(r), uint8_t(g), uint8_t(b), 0), x, y, w, h);
    } else if (kind == "tiled") {
        std::string picture;
        words >> picture >> x >> y >> w >> h;
        made = new CommonObjectTiledObject(manager, 3, picture.c_str(), x, y, w, h);
    } else if (kind == "picture") {
        long colour = 0;
        words >> x >> y >> w >> h >> std::hex >> colour;
        auto* picture = new CommonObjectPicture(manager, 4, w, h, false, colour);
        picture->SetPos(x, y);
        made = picture;
    } else if (kind == "hotspot") {
        std::string button;
        words >> button;
        made = new CommonObjectHotSpotButton(manager, KwString(button.c_str()));
    } else if (kind == "list") {
        int lines = 0, sx = 0, sy = 0, sh = 0;
        std::string button;
        words >> x >> y >> w >> h >> lines >> button >> sx >> sy >> sh;
        const char* names[9];
        std::vector<std::string> kept = NineNames(words, names);
        auto* clip = new CommonObjectClip(manager, x, y, w, h, true);
        auto* list = new CommonObjectScrollCollection(manager, x, y, w, h);
        clip->AddObject(list);
        for (int i = 0; i < lines && i < 1000; ++i)
            list->AddObject(new CommonObjectTiledObject(manager, 4, x, y + h - 10 * (i + 1), w, 10, uint8_t(10 * (i + 1)),
                0, 0, 0));
        list->Recalc();
        list->Scroll();
        auto* scroller = new CommonObjectFocusScroller(manager, false, true, button.c_str(), 0, names, 0);
        scroller->SetPos(sx, sy);
        scroller->SetHeight(sh);
        scroller->SetNotifyID(list->GetID());
        list->ScrollToY(0, true);
        page->Edit(static_cast<TextEdit*>(list));
        made = list;
    }
    if (made)
        made->SetCOName(KwString(name.c_str()));
}

// A drop check: a block of file names is welcome.
int AcceptFiles(void*, const char*, IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    *effect = data && data->QueryGetData(&format) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return 1;
}

// A drop: records "files <argument>:" and the dropped names, each followed by '|'.
int TakeFiles(void*, const char* argument, IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&format, &medium)))
        return 0;
    std::string event = std::string("files ") + argument + ":";
    const size_t size = GlobalSize(medium.hGlobal);
    const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
    DROPFILES header{};
    if (bytes && size >= sizeof header) {
        std::memcpy(&header, bytes, sizeof header);
        for (size_t at = header.pFiles; at < size && bytes[at];) {
            const size_t length = strnlen(bytes + at, size - at);
            event.append(bytes + at, length);
            event += '|';
            at += length + 1;
        }
    }
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    Record(event);
    *effect = DROPEFFECT_COPY;
    return 1;
}

int Base(void*, const char*)
{
    return 100 + SAMPLE_TAG;
}

int Answer(void*, const char*)
{
    return 40 + SAMPLE_TAG;
}

long Wait(void*, const char*)
{
    return 50;
}

const PageClass::Entry<PageClass::CallProc> kBaseCalls[] = {{"Ring", Ring}, {"MakeWidget", MakeWidget}};
const PageClass::Entry<PageClass::ValueProc> kBaseValues[] = {{"Base", Base}, {"Answer", Base}};
const PageClass::Entry<PageClass::ValueProc> kValues[] = {{"Answer", Answer}};
const PageClass::Entry<PageClass::LongCallProc> kLongCalls[] = {{"Wait", Wait}};
const PageClass::Entry<PageClass::DropProc> kDrops[] = {{"AcceptFiles", AcceptFiles}, {"TakeFiles", TakeFiles}};

// A 1 x 1 true-colour icon.
struct OnePixelIcon {
    BITMAPINFOHEADER header;
    uint32_t pixel;
};
const OnePixelIcon kIcon{{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, 0, 4, 0, 0, 0, 0}, 0x00FF8000u};
const PageClass::Icon kIcons[] = {{"SampleIcon", &kIcon.header}};

const PageClass* g_first = nullptr;

Page* MakeNavigatorPage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
    TransformMatrix* second)
{
    return new NavigatorPage(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first,
        second);
}

// "OpenChild" opens the page it names as a child page of the page.
void OpenChild(void* self, const char* argument)
{
    auto* page = static_cast<Page*>(self);
    page->ChildPage(argument, "", 0, 0, 5, nullptr, page->GetProject(), true);
}

// "DestroyFrame" destroys the frame around the page's window at once.
void DestroyFrameCall(void* self, const char*)
{
    DestroyFrame(reinterpret_cast<unsigned long>(static_cast<Page*>(self)->GetPageWindow()));
}

// "Finish" returns the number it is given, "End" aborts with it.
void FinishCall(void* self, const char* argument)
{
    static_cast<Page*>(self)->Return(std::atoi(argument ? argument : ""));
}

void EndCall(void* self, const char* argument)
{
    static_cast<Page*>(self)->Abort(std::atoi(argument ? argument : ""));
}

// "Mark" records "mark <page> <argument>"; "Hold" keeps its wait's flag and "Release" sets every flag
// kept; "StepCaller" takes a single step of the page that called this one.
void MarkCall(void* self, const char* argument)
{
    Record(std::string("mark ") + static_cast<Page*>(self)->GetPageName() + " " + (argument ? argument : ""));
}

void HoldCall(void*, const char*, PageWaitFlag* done)
{
    done->AddRef();
    g_heldFlags.push_back(done);
}

void ReleaseCall(void*, const char*)
{
    ReleaseHeldFlags(true);
}

void StepCallerCall(void* self, const char*)
{
    if (Page* caller = static_cast<Page*>(self)->GetCallerPage())
        caller->PerformSingleStep();
}

const PageClass::Entry<PageClass::CallProc> kNavigatorCalls[] = {{"OpenChild", OpenChild},
    {"DestroyFrame", DestroyFrameCall}, {"Finish", FinishCall}, {"End", EndCall}, {"Mark", MarkCall},
    {"Release", ReleaseCall}, {"StepCaller", StepCallerCall}};
const PageClass::Entry<PageClass::WaitingProc> kNavigatorWaits[] = {{"Hold", HoldCall}};

PageClass g_navigator = [] {
    PageClass cls;
    cls.name = "NavigatorPage";
    cls.factory = MakeNavigatorPage;
    cls.base = &Page::s_basePageClass;
    cls.callProcs = {kNavigatorCalls, 7};
    cls.waitingProcs = {kNavigatorWaits, 1};
    return cls;
}();

PageClass g_placed = [] {
    PageClass cls;
    cls.name = "PlacedPage";
    cls.factory = MakePlacedPage;
    return cls;
}();

PageClass g_base = [] {
    PageClass cls;
    cls.name = "SampleBase";
    cls.factory = MakeSamplePage;
    cls.callProcs = {kBaseCalls, 2};
    cls.valueProcs = {kBaseValues, 2};
    return cls;
}();

PageClass g_page = [] {
    PageClass cls;
    cls.name = "SamplePage";
    cls.factory = MakeSamplePage;
    cls.base = &g_base;
    cls.valueProcs = {kValues, 1};
    cls.longCallProcs = {kLongCalls, 1};
    cls.dropProcs = {kDrops, 2};
    cls.icons = kIcons;
    cls.iconCount = 1;
    return cls;
}();

// The page class comes first in the list.
const PageClassRegistration g_navigatorRegistration(g_navigator, g_first);
const PageClassRegistration g_placedRegistration(g_placed, g_first);
const PageClassRegistration g_baseRegistration(g_base, g_first);
const PageClassRegistration g_pageRegistration(g_page, g_first);

const PageClass* SamplePage::GetPageClass()
{
    const char* name = GetDynaPage() ? GetDynaPage()->GetClassNameA() : nullptr;
    for (const PageClass* cls = g_first; name && cls; cls = cls->next)
        if (std::string(cls->name) == name)
            return cls;
    return Page::GetPageClass();
}

} // namespace

extern "C" __attribute__((visibility("default"))) const PageClass* GetFirstPageClass()
{
    return g_first;
}

// The steps a navigating page of that name takes, separated by ';'; an empty text clears every
// script, the record and the held flags.
extern "C" __attribute__((visibility("default"))) void SampleSetScript(const char* page, const char* steps)
{
    if (!*page) {
        g_scripts.clear();
        g_events.clear();
        ReleaseHeldFlags(false);
        return;
    }
    std::deque<std::string>& script = g_scripts[page];
    script.clear();
    std::istringstream list(steps);
    for (std::string step; std::getline(list, step, ';');)
        script.push_back(step);
}

// What happened to the navigating pages, each event followed by ';'.
extern "C" __attribute__((visibility("default"))) const char* SampleEvents()
{
    return g_events.c_str();
}
