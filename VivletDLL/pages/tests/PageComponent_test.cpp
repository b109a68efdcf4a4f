/*
 * Runs a COM component inside pages and checks what it is told, when, and that its references are
 * given back. Factory is registered under a class ID, and a page or PageComponent::Create then
 * makes a Component from the ID's text form. The component appends each notification to g_told and
 * keeps g_living current, so the tests read order from the one and leaks from the other. The page
 * tests set the animation clock by hand, which makes waits end at exact times.
 */
#include "pages/PageComponent.h"

#include "PageProject.h"
#include "ScriptRecords.h"

#include "runtime/AnimTime.h"

#include "com/Unknown.h"
#include "win32/Messages.h"

#include "TraceLogStd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The binary ID and the text below must name the same class: the factory is registered with the
// first and looked up through the second.
constexpr CLSID kComponentClass = {0x5A0D1C77, 0x41B3, 0x4F0E, {0x9C, 0x2D, 0x10, 0x77, 0x3B, 0x5E, 0x66, 0x01}};
constexpr const char kComponentText[] = "{5A0D1C77-41B3-4F0E-9C2D-10773B5E6601}";

// Raised by the constructor and lowered by the destructor, so zero after a release means that no
// reference was left over.
int g_living = 0;
std::vector<std::string> g_told;

// A component answering all three interfaces, counting its references and noting what the page
// tells it. It answers every call, "Delay" with 50.
class Component : public IAnimPageHost, public IAnimPageComponent, public IAnimRunnable {
public:
    Component() { ++g_living; }
    virtual ~Component() { --g_living; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // Each cast selects the base whose method table the caller will use. IUnknown is answered
        // through the host base every time, since COM compares objects by that pointer.
        if (iid == IID_IUnknown || iid == IID_IAnimPageHost)
            *out = static_cast<IAnimPageHost*>(this);
        else if (iid == IID_IAnimPageComponent)
            *out = static_cast<IAnimPageComponent*>(this);
        else if (iid == IID_IAnimNamedComponent)
            *out = static_cast<IAnimRunnable*>(this);
        else
            return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied first because refs no longer exists once the object has deleted
        // itself.
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    // The page's pointer is noted without taking a reference; the tests compare it and never call
    // through it.
    HRESULT STDMETHODCALLTYPE SetAnimPage(IUnknown* page, IUnknown**) override
    {
        handedPage = page;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PageInitialised() override { return Tell("initialised"); }
    HRESULT STDMETHODCALLTYPE PageCreated() override { return Tell("created"); }
    HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long time) override
    {
        return Tell("before " + std::to_string(time));
    }
    HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long time) override
    {
        return Tell("after " + std::to_string(time));
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EventKey(UINT key) override { return Tell("key " + std::to_string(key)); }
    // The answer is written just for a four-byte buffer, so a call with null data and size 0
    // touches nothing. "Delay" gives 50 and any other name -1.
    HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char*, void* data, int size, int* result) override
    {
        if (size == 4)
            *static_cast<int*>(data) = std::strcmp(function, "Delay") == 0 ? 50 : -1;
        *result = 0;
        return Tell(std::string("call ") + function);
    }
    static HRESULT Tell(std::string what)
    {
        g_told.push_back(std::move(what));
        return S_OK;
    }

    // Starts at 0, so the first successful QueryInterface makes the caller the sole owner.
    ULONG refs = 0;
    static inline IUnknown* handedPage = nullptr;
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The count is fixed because a Factory lives on the stack or in a fixture and must not be
    // freed by COM.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override
    {
        // The new component has no reference yet. If the interface is refused nobody owns it, so
        // it is deleted directly instead of released.
        auto* component = new Component;
        HRESULT hr = component->QueryInterface(iid, out);
        if (FAILED(hr))
            delete component;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TEST(PageComponent, ARegisteredClassGivesComponentAndRunnableEachHoldingOneReference)
{
    Factory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kComponentClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    // This second factory creates nothing; it merely serves as an IUnknown with an address of its
    // own.
    Factory pageFace;
    PageComponent made = PageComponent::Create(kComponentText, &pageFace);
    ASSERT_NE(made.component, nullptr);
    ASSERT_NE(made.runnable, nullptr);
    EXPECT_EQ(Component::handedPage, &pageFace) << "the host interface receives the page's face";
    // One reference belongs to made.component and one to made.runnable.
    EXPECT_EQ(static_cast<Component*>(made.runnable)->refs, 2u) << "the creation and host references are gone";
    // Starting at -1 makes the 0 below proof that the call reached the component.
    int result = -1;
    made.runnable->CallFunction("f", "", nullptr, 0, &result);
    EXPECT_EQ(result, 0);
    made.Release();
    EXPECT_EQ(made.component, nullptr);
    EXPECT_EQ(g_living, 0);

    Component::handedPage = nullptr;
    PageComponent faceless = PageComponent::Create(kComponentText, nullptr);
    EXPECT_NE(faceless.component, nullptr);
    EXPECT_EQ(Component::handedPage, nullptr) << "no face, no call";
    faceless.Release();
    EXPECT_EQ(g_living, 0);
    CoRevokeClassObject(cookie);
}

TEST(PageComponent, NamesThatCreateNothingLeaveThePageWithoutComponent)
{
    struct Case {
        const char* name;
        const char* line; // the log line it leaves, or null
    };
    // The last name is well formed and matches the component, but no factory is registered during
    // this test, so it must fail like the unknown ID before it.
    for (Case c : {Case{"", nullptr}, Case{"not a class id", "Page component not a class id: no such class"},
                   Case{"{5A0D1C77-41B3-4F0E-9C2D-10773B5E6602}", "Page component {5A0D1C77-41B3-4F0E-9C2D-10773B5E6602}: no such class"},
                   Case{kComponentText, "no such class"}}) {
        SCOPED_TRACE(c.name);
        // A known entry goes in first, so a name that logs nothing can be recognised by "before"
        // still being the last one.
        TraceLog(0).Write(0, "before", false);
        PageComponent made = PageComponent::Create(c.name, nullptr);
        EXPECT_EQ(made.component, nullptr);
        EXPECT_EQ(made.runnable, nullptr);
        std::string last = TraceLog::GetLastLogEntry();
        if (c.line)
            EXPECT_NE(last.find(c.line), std::string::npos) << last;
        else
            EXPECT_EQ(last, "before");
    }
    EXPECT_EQ(PageComponent::Create(nullptr, nullptr).component, nullptr);
}

// Pages whose description names the registered component class.
class PageWithComponent : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        ASSERT_EQ(CoRegisterClassObject(kComponentClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        // The clock is set before any page is made, so a wait of 50 begun at creation ends at
        // 1050.
        animSetTime(1000);
        g_told.clear();
    }
    void TearDown() override
    {
        // The base teardown comes first, so that g_living is read after it has finished with the
        // project and its pages.
        PageProject::TearDown();
        CoRevokeClassObject(cookie);
        animSetTime(0);
        EXPECT_EQ(g_living, 0) << "the page released every reference it held";
    }

    // A page with the component whose init sequence is these commands.
    static DynaPageSpec Spec(const char* name, std::function<void(ArchiveWriter&)> commands)
    {
        DynaPageSpec page;
        page.name = name;
        page.component = kComponentText;
        page.xSize = 64;
        page.ySize = 48;
        // The commands are captured by value because the writer runs after Spec has returned.
        page.initSeq = [commands](ArchiveWriter& w) { WriteDynaSeq(w, [&] { commands(w); }); };
        return page;
    }
    // Clock and argument get the same time, so waits and component notifications agree.
    void Tick(Page* page, unsigned long time)
    {
        animSetTime(time);
        page->DuringRunLoop(time);
    }

    Factory factory;
    DWORD cookie = 0;
};

TEST_F(PageWithComponent, TheComponentIsToldOfThePageAndRunsAsOneOfItsRunnables)
{
    Project* project = LoadPages({Spec("Start", [](ArchiveWriter& w) {
        WriteDynaCall(w, "Delay");
        WriteDynaCall(w, "After");
    })});
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Start");
    ASSERT_NE(page, nullptr);
    // "call After" is absent: the 50 answered by "Delay" holds the sequence back, while the rest
    // of the page's start goes on.
    EXPECT_EQ(g_told, (std::vector<std::string>{"call Delay", "initialised", "before 1000", "after 1000", "created"}));

    g_told.clear();
    Tick(page, 1020);
    EXPECT_EQ(g_told, (std::vector<std::string>{"before 1020", "after 1020"})) << "the answer 50 is a wait";
    g_told.clear();
    // The wait ends at exactly 1050, not after it, and the sequence resumes between the
    // component's before and after calls.
    Tick(page, 1050);
    EXPECT_EQ(g_told, (std::vector<std::string>{"before 1050", "call After", "after 1050"}));

    g_told.clear();
    SendMessage(page->GetPageWindow(), WM_KEYDOWN, 'K', 0);
    // The key arrives as its code, and 'K' is 75.
    EXPECT_EQ(g_told, (std::vector<std::string>{"key 75"}));
    page->Delete();
    EXPECT_EQ(g_living, 0);
}

TEST_F(PageWithComponent, AChildInItsMothersWindowResumesAfterAnOpenWait)
{
    // The clock stays at 1000 throughout this test, so the kid's wait of -1 cannot end by time
    // passing; pumping the messages has to bring the sequence back.
    Project* project = LoadPages({Spec("Start", [](ArchiveWriter&) {}), Spec("Kid", [](ArchiveWriter& w) {
        WriteDynaWait(w, -1);
        WriteDynaCall(w, "After");
    })});
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Start");
    ASSERT_NE(page, nullptr);
    Page* kid = page->ChildPage("Kid", "", 0, 0, 1, nullptr, project, true);
    ASSERT_NE(kid, nullptr);
    ASSERT_EQ(kid->GetPageWindow(), page->GetPageWindow());
    page->PumpMessages(false);
    // Both pages' components write to g_told, so the entry is searched for instead of comparing
    // the whole list.
    EXPECT_NE(std::find(g_told.begin(), g_told.end(), "call After"), g_told.end()) << "the run came back";
    page->Delete();
}

} // namespace
