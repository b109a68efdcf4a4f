// A page-class library for the tests: a base class with a call and a value, a page class
// derived from it, and a navigating page that follows a script and records what happens to it.
// Built twice, with SAMPLE_TAG 1 and 2, so that two libraries register the same class names with
// different answers.
#include "pages/Page.h"
#include "pages/PageClass.h"

#include "mfc/CException.h"
#include "win32/Gdi.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <string>

namespace {

// What each navigating page does in its ticks, one step per tick while it is current, by page
// name: "goto <page>", "gosub <page>", "return <n>", "abort <n>", "child <page>", "close" (closes the
// frame around the page's window), "destroy" (destroys that frame at once), "destroy timer" (from a
// timer of the page) or "wait".
std::map<std::string, std::deque<std::string>> g_scripts;
std::string g_events;

void Record(const std::string& event)
{
    g_events += event;
    g_events += ';';
}

void DestroyFrame(unsigned long window)
{
    DestroyWindow(GetParent(reinterpret_cast<HWND>(window)));
}

class NavigatorPage : public Page {
public:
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

class SamplePage : public Page {
public:
    using Page::Page;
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

const PageClass::Entry<PageClass::CallProc> kBaseCalls[] = {{"Ring", Ring}};
const PageClass::Entry<PageClass::ValueProc> kBaseValues[] = {{"Base", Base}, {"Answer", Base}};
const PageClass::Entry<PageClass::ValueProc> kValues[] = {{"Answer", Answer}};
const PageClass::Entry<PageClass::LongCallProc> kLongCalls[] = {{"Wait", Wait}};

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

PageClass g_navigator = [] {
    PageClass cls;
    cls.name = "NavigatorPage";
    cls.factory = MakeNavigatorPage;
    return cls;
}();

PageClass g_base = [] {
    PageClass cls;
    cls.name = "SampleBase";
    cls.factory = MakeSamplePage;
    cls.callProcs = {kBaseCalls, 1};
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
    cls.icons = kIcons;
    cls.iconCount = 1;
    return cls;
}();

// The page class comes first in the list.
const PageClassRegistration g_navigatorRegistration(g_navigator, g_first);
const PageClassRegistration g_baseRegistration(g_base, g_first);
const PageClassRegistration g_pageRegistration(g_page, g_first);

} // namespace

extern "C" __attribute__((visibility("default"))) const PageClass* GetFirstPageClass()
{
    return g_first;
}

// The steps a navigating page of that name takes, separated by ';'; an empty text clears every
// script and the record.
extern "C" __attribute__((visibility("default"))) void SampleSetScript(const char* page, const char* steps)
{
    if (!*page) {
        g_scripts.clear();
        g_events.clear();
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
