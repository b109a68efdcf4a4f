// A page-class library for the tests: a base class with a call and a value, and a page class
// derived from it. Built twice, with SAMPLE_TAG 1 and 2, so that two libraries register the
// same class names with different answers.
#include "pages/Page.h"
#include "pages/PageClass.h"

namespace {

class SamplePage : public Page {
public:
    int rings = 0;
};

Page* MakeSamplePage(AniWindow*, Project*, Page*, int, int, short, DynaPage*, const char*, Page**, Page*,
    TransformMatrix*, TransformMatrix*)
{
    return new SamplePage;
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

const PageClass* g_first = nullptr;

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
    return cls;
}();

// The page class comes first in the list.
const PageClassRegistration g_baseRegistration(g_base, g_first);
const PageClassRegistration g_pageRegistration(g_page, g_first);

} // namespace

extern "C" __attribute__((visibility("default"))) const PageClass* GetFirstPageClass()
{
    return g_first;
}
