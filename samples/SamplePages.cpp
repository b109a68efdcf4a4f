// The sample project's page-class library: the class of its first page, whose script function
// "OpenPanel" opens the child page it names where the sample puts its panel, and the class of its
// last page, whose script function "Finish" ends the presentation with the number it is given, so
// the page returns that value to the host. It is loaded from the plugin folder beside the engine.
#include "pages/Page.h"
#include "pages/PageClass.h"

#include "SamplePanel.h"

#include <cstdlib>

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

class FarewellPage : public Page {
public:
    using Page::Page;
    const PageClass* GetPageClass() override { return &FarewellClass(); }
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
