// The sample project's page-class library: the class of its first page, whose script function
// "OpenPanel" opens the child page it names where the sample puts its panel, and the class of its
// last page, whose script function "Finish" ends the presentation with the number it is given, so
// the page returns that value to the host, and which shows the project's photograph through the
// main program's filter chain, scaled and turned by the filter worker, or says in its caption why
// it cannot. It is loaded from the plugin folder beside the engine.
#include "SampleFilterChain.h"
#include "SampleProject.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/DibRoutines.h"
#include "imaging/PDibPicture.h"
#include "imaging/PicRotate.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "runtime/Project.h"

#include "SamplePanel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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

struct DibDeleter {
    void operator()(BITMAPINFOHEADER* dib) const { DibFree(dib); }
};
using Dib = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

// Whether a photograph of this size can become a picture that the chain scales and turns.
bool ChainTakes(int width, int height)
{
    return PDibPicture::IsLegalSize(width, height)
        && PicRotate::CanTurn(SampleFilterChain::ScaledSide(width), SampleFilterChain::ScaledSide(height),
            SampleFilterChain::kAngle);
}

// The photograph as the page shows it, from a bitmap of any depth the reader takes, with an
// opaque mask so the filters keep every pixel of it. One the chain could not turn at its size is
// made smaller, keeping its proportions, until it can. Null, with the reason in words, when it
// cannot be shown.
PDibPicture* PhotographOf(BITMAPINFOHEADER* dib, const char*& refusal)
{
    refusal = "The photograph is too large to show";
    Dib converted(dib->biBitCount == 24 ? nullptr : Make24BitDib(dib));
    BITMAPINFOHEADER* colour = dib->biBitCount == 24 ? dib : converted.get();
    if (!colour || colour->biWidth <= 0 || colour->biHeight <= 0)
        return nullptr;
    int width = colour->biWidth, height = colour->biHeight;
    double factor = 1;
    auto side = [&](int full) { return std::max(1, static_cast<int>(full * factor)); };
    while (factor > 0.01 && !ChainTakes(side(width), side(height)))
        factor *= 0.97;
    Dib scaled;
    if (factor < 1) {
        scaled.reset(DibScale(colour, side(width), side(height)));
        if (!scaled)
            return nullptr;
        colour = scaled.get();
        width = colour->biWidth;
        height = colour->biHeight;
    }
    auto* photo = new PDibPicture(24, width, height, 1, 1);
    if (photo->GetXSize() != width || photo->GetYSize() != height) {
        delete photo;
        return nullptr;
    }
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    uint8_t* bits = DibBits(colour);
    for (int y = 0; y < height; ++y) {
        std::memcpy(photo->GetDataRow(y), bits + stride * y, static_cast<size_t>(width) * 3);
        std::memset(photo->GetMaskRow(y), 0, static_cast<size_t>(width));
    }
    refusal = nullptr;
    return photo;
}

class FarewellPage : public Page {
public:
    // The photograph is read and made ready here, before the page's start sequence runs: its
    // wait counts from the start, so a large photograph's preparation does not shorten the time
    // the page shows it.
    FarewellPage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
        DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
        TransformMatrix* second)
        : Page(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first, second)
    {
        PreparePhotograph(project);
    }
    ~FarewellPage() override
    {
        delete m_photo;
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
    void PreparePhotograph(Project* project)
    {
        CString path;
        if (!project)
            return;
        if (project->SearchFile(Sample::kPhotograph, path) != 0) {
            m_refusal = "The photograph is missing";
            return;
        }
        Dib dib(DibOpenFile(path));
        if (!dib) {
            m_refusal = "The photograph cannot be read: not a bitmap, or over 67 megapixels";
            return;
        }
        m_photo = PhotographOf(dib.get(), m_refusal);
    }

    // The filtered picture goes with the page; the chain with the picture's last reference.
    void ShowPhotograph()
    {
        Project* project = GetProject();
        if (!project)
            return;
        PDibPicture* photo = std::exchange(m_photo, nullptr);
        if (!photo)
            return m_refusal ? Say(m_refusal) : void();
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

    // Why no photograph shows, in the caption line.
    void Say(const char* words)
    {
        Text(Sample::ShadowOf(Sample::kCaption).c_str(), words);
        Text(Sample::kCaption, words);
    }

    PDibPicture* m_photo = nullptr;
    const char* m_refusal = nullptr;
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
