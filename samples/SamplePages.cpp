// The sample project's page-class library: the class of its first page, whose script function
// "OpenPanel" opens the child page it names where the sample puts its panel, and the class of its
// last page, whose script function "Finish" ends the presentation with the number it is given, so
// the page returns that value to the host, and which shows the project's photograph through the
// main program's filter chain, scaled and turned by the filter worker. It is loaded from the plugin
// folder beside the engine.
#include "SampleFilterChain.h"
#include "SampleProject.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/DibRoutines.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "runtime/Project.h"

#include "SamplePanel.h"

#include <cstdlib>
#include <cstring>

namespace {

const PageClass* g_first = nullptr;

PageClass& FarewellClass();
PageClass& WelcomeClass();

class WelcomePage : public Page {
public:
    using Page::Page;
    const PageClass* GetPageClass() override { return &WelcomeClass(); }
};

Page* MakeWelcomePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
    TransformMatrix* second)
{
    return new WelcomePage(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first,
        second);
}

void OpenPanel(void* self, const char* argument)
{
    auto* page = static_cast<Page*>(self);
    page->ChildPage(argument, "", Sample::kPanelX, Sample::kPanelY, Sample::kPanelZ, nullptr, page->GetProject(),
        true);
}

const PageClass::Entry<PageClass::CallProc> kWelcomeCalls[] = {{"OpenPanel", OpenPanel}};

PageClass& WelcomeClass()
{
    static PageClass cls = [] {
        PageClass c;
        c.name = Sample::kWelcomeClass;
        c.factory = MakeWelcomePage;
        c.base = &Page::s_basePageClass;
        c.callProcs = {kWelcomeCalls, 1};
        return c;
    }();
    return cls;
}

// The photograph with an opaque mask, so the filters keep every pixel of it.
PDibPicture* PhotographOf(BITMAPINFOHEADER* dib)
{
    if (dib->biBitCount != 24 || dib->biWidth <= 0 || dib->biHeight <= 0)
        return nullptr;
    int width = dib->biWidth, height = dib->biHeight;
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    uint8_t* bits = DibBits(dib);
    auto* photo = new PDibPicture(24, width, height, 1, 1);
    for (int y = 0; y < height; ++y) {
        std::memcpy(photo->GetDataRow(y), bits + stride * y, static_cast<size_t>(width) * 3);
        std::memset(photo->GetMaskRow(y), 0, static_cast<size_t>(width));
    }
    return photo;
}

class FarewellPage : public Page {
public:
    using Page::Page;
    ~FarewellPage() override
    {
        if (m_chain)
            m_chain->Release();
    }
    const PageClass* GetPageClass() override { return &FarewellClass(); }
    void PostInitHook() override
    {
        Page::PostInitHook();
        ShowPhotograph();
    }

private:
    // The filtered picture goes with the page; the chain with the picture's last reference.
    void ShowPhotograph()
    {
        CString path;
        Project* project = GetProject();
        if (!project || project->SearchFile(Sample::kPhotograph, path) != 0)
            return;
        BITMAPINFOHEADER* dib = DibOpenFile(path);
        PDibPicture* photo = dib ? PhotographOf(dib) : nullptr;
        DibFree(dib);
        if (!photo)
            return;
        if (CoCreateInstance(CLSID_SampleFilterChain, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                reinterpret_cast<void**>(&m_chain)) != S_OK) {
            delete photo;
            return;
        }
        auto* picture = new ComFilterPicture(1, photo, Sample::kPhotographName, Sample::kPhotographName, 0,
            Sample::kPhotographCalculated, nullptr);
        SampleFilterChain::Connect(m_chain, picture);
        project->AddPicture(picture);
        DeletePicOnPageDestruct(picture);
        AddObject("Photograph", Sample::kPhotographName, Sample::kPhotographX, Sample::kPhotographY, nullptr,
            Sample::kPhotographZ, 0, 0, 0, nullptr);
    }

    IUnknown* m_chain = nullptr;
};

Page* MakeFarewellPage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
    TransformMatrix* second)
{
    return new FarewellPage(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first,
        second);
}

void Finish(void* self, const char* argument)
{
    static_cast<Page*>(self)->Return(std::atoi(argument ? argument : ""));
}

const PageClass::Entry<PageClass::CallProc> kCalls[] = {{"Finish", Finish}};

PageClass& FarewellClass()
{
    static PageClass cls = [] {
        PageClass c;
        c.name = "SampleFarewellPage";
        c.factory = MakeFarewellPage;
        c.base = &Page::s_basePageClass;
        c.callProcs = {kCalls, 1};
        return c;
    }();
    return cls;
}

const PageClassRegistration g_registration(FarewellClass(), g_first);
const PageClassRegistration g_welcomeRegistration(WelcomeClass(), g_first);

} // namespace

extern "C" __attribute__((visibility("default"))) const PageClass* GetFirstPageClass()
{
    return g_first;
}
