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
#include "mfc/CException.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "runtime/Project.h"

#include "SamplePanel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

// What the chain's turned picture of a photograph may cost: four times the pixels of the
// photograph the chain scales, and at least 2^22 pixels, so that a photograph's turned picture
// costs in proportion to the photograph itself. A photograph's turned box is about twice its
// pixels; a thin strip's is nearly all empty, a few pixels of a line making millions.
int64_t TurnedBudget(int width, int height)
{
    const int64_t own = int64_t(SampleFilterChain::ScaledSide(width)) * SampleFilterChain::ScaledSide(height);
    return std::max(int64_t(1) << 22, 4 * own);
}

// Whether a photograph of this size can become a picture that the chain scales and turns into a
// picture of at most `budget` pixels.
bool ChainTakes(int width, int height, int64_t budget)
{
    int turnedWidth = 0, turnedHeight = 0;
    return PDibPicture::IsLegalSize(width, height)
        && PicRotate::CanTurn(SampleFilterChain::ScaledSide(width), SampleFilterChain::ScaledSide(height),
            SampleFilterChain::kAngle, &turnedWidth, &turnedHeight)
        && int64_t(turnedWidth) * turnedHeight <= budget;
}

// Why no photograph shows, in words the caption line holds within the page.
constexpr const char kTooLargeForMemory[] = "The photograph is too large for the memory";

const char* RefusalOf(DibRefusal why)
{
    switch (why) {
    case DibRefusal::CannotOpen:
        return "The photograph cannot be opened";
    case DibRefusal::TooManyPixels:
        return "The photograph has over 67 million pixels";
    case DibRefusal::CutShort:
        return "The photograph's file is cut short";
    case DibRefusal::NoMemory:
        return kTooLargeForMemory;
    default:
        return "The photograph is no bitmap this page reads";
    }
}

// The size the chain can turn within the photograph's budget, keeping its proportions: the
// photograph's own when the chain takes it, else the largest it takes, which a single pixel's
// side always is.
std::pair<int, int> ShownSize(int width, int height)
{
    const int64_t budget = TurnedBudget(width, height);
    if (ChainTakes(width, height, budget))
        return { width, height };
    auto side = [](int full, double factor) { return std::max(1, static_cast<int>(full * factor)); };
    double takes = 0, refuses = 1;
    for (int step = 0; step < 60; ++step) {
        const double factor = (takes + refuses) / 2;
        (ChainTakes(side(width, factor), side(height, factor), budget) ? takes : refuses) = factor;
    }
    return { side(width, takes), side(height, takes) };
}

// The photograph as the page shows it, from a bitmap of any depth and shape the reader takes,
// with an opaque mask so the filters keep every pixel of it, made smaller where the chain could
// not turn it at its size. Null, with the reason in words, when it cannot be shown.
PDibPicture* PhotographOf(BITMAPINFOHEADER* dib, const char*& refusal)
{
    refusal = kTooLargeForMemory;
    Dib converted(dib->biBitCount == 24 ? nullptr : Make24BitDib(dib));
    BITMAPINFOHEADER* colour = dib->biBitCount == 24 ? dib : converted.get();
    if (!colour || colour->biWidth <= 0 || colour->biHeight <= 0)
        return nullptr;
    auto [width, height] = ShownSize(colour->biWidth, colour->biHeight);
    Dib scaled;
    if (width != colour->biWidth || height != colour->biHeight) {
        scaled.reset(DibScale(colour, width, height));
        if (!scaled)
            return nullptr;
        converted.reset();
        colour = scaled.get();
    }
    std::unique_ptr<PDibPicture> photo(new PDibPicture(24, width, height, 1, 1));
    if (photo->GetXSize() != width || photo->GetYSize() != height)
        return nullptr;
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    uint8_t* bits = DibBits(colour);
    for (int y = 0; y < height; ++y) {
        std::memcpy(photo->GetDataRow(y), bits + stride * y, static_cast<size_t>(width) * 3);
        std::memset(photo->GetMaskRow(y), 0, static_cast<size_t>(width));
    }
    refusal = nullptr;
    return photo.release();
}

// Runs `make`; a photograph the memory cannot hold is said so in place of ending the
// presentation.
template <typename F>
bool WithinMemory(F make, const char*& refusal)
{
    try {
        make();
        return true;
    } catch (CException* e) {
        CExceptionGuard guard(e);
    } catch (const std::bad_alloc&) {
    }
    refusal = kTooLargeForMemory;
    return false;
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
    // A photograph the worker could not calculate for want of memory is said too large, as one
    // the page could not make; the empty picture shows nothing.
    void DuringRunLoopHookBefore(unsigned long time) override
    {
        Page::DuringRunLoopHookBefore(time);
        if (m_filtered && m_filtered->GetFailure() == ComFilterPicture::Failure::NoMemory) {
            m_filtered = nullptr;
            Say(kTooLargeForMemory);
        }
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
        WithinMemory([&] {
            DibRefusal why;
            Dib dib(DibOpenFile(path, why));
            m_refusal = RefusalOf(why);
            if (dib)
                m_photo = PhotographOf(dib.get(), m_refusal);
        }, m_refusal);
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
        const char* refusal = nullptr;
        if (!WithinMemory([&] { SampleFilterChain::Connect(m_chain, picture); }, refusal)) {
            delete picture;
            return Say(refusal);
        }
        project->AddPicture(picture);
        DeletePicOnPageDestruct(picture);
        m_filtered = picture;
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
    // The filtered picture, until its failure was said; the page deletes it.
    ComFilterPicture* m_filtered = nullptr;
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
