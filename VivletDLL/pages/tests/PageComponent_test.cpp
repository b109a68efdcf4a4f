#include "pages/PageComponent.h"

#include "com/Unknown.h"

#include "TraceLogStd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr CLSID kComponentClass = {0x5A0D1C77, 0x41B3, 0x4F0E, {0x9C, 0x2D, 0x10, 0x77, 0x3B, 0x5E, 0x66, 0x01}};
constexpr const char kComponentText[] = "{5A0D1C77-41B3-4F0E-9C2D-10773B5E6601}";

int g_living = 0;

// A component answering all three interfaces, counting its references.
class Component : public IAnimPageHost, public IAnimPageComponent, public IAnimRunnable {
public:
    Component() { ++g_living; }
    virtual ~Component() { --g_living; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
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
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE SetAnimPage(IUnknown* page, IUnknown**) override
    {
        handedPage = page;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PageInitialised() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PageCreated() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EventKey(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CallFunction(const char*, const char*, void*, int, int* result) override
    {
        *result = 0;
        return S_OK;
    }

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
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override
    {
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
    Factory pageFace;
    PageComponent made = PageComponent::Create(kComponentText, &pageFace);
    ASSERT_NE(made.component, nullptr);
    ASSERT_NE(made.runnable, nullptr);
    EXPECT_EQ(Component::handedPage, &pageFace) << "the host interface receives the page's face";
    EXPECT_EQ(static_cast<Component*>(made.runnable)->refs, 2u) << "the creation and host references are gone";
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
    for (Case c : {Case{"", nullptr}, Case{"not a class id", "Page component not a class id: no such class"},
                   Case{"{5A0D1C77-41B3-4F0E-9C2D-10773B5E6602}", "Page component {5A0D1C77-41B3-4F0E-9C2D-10773B5E6602}: no such class"},
                   Case{kComponentText, "no such class"}}) {
        SCOPED_TRACE(c.name);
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

} // namespace
