/*
 * Sample plug-in libraries are opened through DynaLib and searched for page classes, constructors,
 * callback functions and icons, including cases where nothing may be found. The fixture points
 * VIVLET_PLUGIN_DIR at the samples before a test opens a library, and it collects message boxes so
 * that a reported failure can be told from a silent one.
 */
#include "pages/DynaLib.h"
#include "pages/Page.h"

#include "win32/DynamicLibrary.h"
#include "win32/Gdi.h"
#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class DynaLibTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("VIVLET_PLUGIN_DIR", SAMPLE_PAGES_DIR, 1);
        SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        // The flag is static and would keep later tests from loading anything. Resetting it here
        // also covers a test that stopped at a failed assertion.
        DynaLib::SetDoNotLoad(false);
        SetMessageBoxHook({});
        unsetenv("VIVLET_PLUGIN_DIR");
    }
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(DynaLibTest, TheSampleLibraryFindsClassesAndFunctionsByName)
{
    DynaLib library("SamplePages1.dll");
    ASSERT_NE(library.GetModule(), nullptr);
    const PageClass* page = library.GetPageClass("SamplePage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(library.GetPageConstructor("SamplePage"), page->factory);
    // Class names compare with case, unlike the icon names below.
    EXPECT_EQ(library.GetPageConstructor("samplepage"), nullptr);
    EXPECT_EQ(library.GetPageConstructor(""), nullptr);
    ASSERT_NE(page->base, nullptr);
    EXPECT_STREQ(page->base->name, "SampleBase");

    // The page class before its base class; each kind in its own table.
    auto answer = PageClass::FindInChain(page, &PageClass::valueProcs, "Answer");
    auto base = PageClass::FindInChain(page, &PageClass::valueProcs, "Base");
    auto ring = PageClass::FindInChain(page, &PageClass::callProcs, "Ring");
    ASSERT_TRUE(answer && base && ring);
    EXPECT_EQ(answer->function(nullptr, ""), 41);
    EXPECT_EQ(base->function(nullptr, ""), 101);
    EXPECT_EQ(PageClass::FindInChain(page, &PageClass::callProcs, "Answer"), nullptr);
    EXPECT_EQ(PageClass::FindInChain(page, &PageClass::waitingProcs, "Ring"), nullptr);

    // The factory's caller owns the page. It is deleted while library is still in scope, because
    // the page's code lives in that module.
    Page* made = page->factory(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, "", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // The callback gets the pointer the page hands out for callbacks, which need not be the Page
    // pointer itself.
    ring->function(made->GetCallbackThis(), "");
    delete made;
    EXPECT_TRUE(boxes.empty());
}

// A plain name that cannot be found is reported with a box. An empty name or one with a path in it
// is refused silently.
TEST_F(DynaLibTest, MissingAndRefusedLibrariesLeaveAnEmptyList)
{
    struct Case {
        const char* name;
        bool box;
    } cases[] = {
        {"Missing.dll", true}, {"../SamplePages1.dll", false}, {"C:\\SamplePages1.dll", false},
        {"sub/SamplePages1.dll", false}, {"", false},
    };
    for (const auto& c : cases) {
        boxes.clear();
        DynaLib library(c.name);
        EXPECT_EQ(library.GetModule(), nullptr) << c.name;
        EXPECT_EQ(library.GetFirstPageClass(), nullptr);
        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u) << c.name;
    }
    // The name loads in the other tests, so only the flag can explain the missing module.
    DynaLib::SetDoNotLoad(true);
    DynaLib skipped("SamplePages1.dll");
    EXPECT_EQ(skipped.GetModule(), nullptr);
}

TEST_F(DynaLibTest, IconsComeFromTheDescriptorsTables)
{
    DynaLib library("SamplePages1.dll");
    HICON icon = library.LoadIconA("SampleIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(library.LoadIconA("sampleicon"), icon) << "icon names compare without case";
    // The icon handle here points at the image data itself, starting with its bitmap header.
    const auto* image = reinterpret_cast<const BITMAPINFOHEADER*>(icon);
    EXPECT_EQ(image->biWidth, 1);
    EXPECT_EQ(image->biBitCount, 32);
    EXPECT_EQ(library.LoadIconA("Other"), nullptr);
    // Windows passes resource numbers as small integers in the name pointer. Such a value must be
    // recognised before it is read as a string, since 101 is no readable address.
    EXPECT_EQ(library.LoadIconA(reinterpret_cast<const char*>(uintptr_t(101))), nullptr) << "a resource number";
    EXPECT_EQ(DynaLib("Missing.dll").LoadIconA("SampleIcon"), nullptr);
}

// A library without the list export counts as not loaded and is reported, but its module stays
// until the library object goes.
TEST_F(DynaLibTest, ALibraryWithoutClassesIsReportedAndKeptLoaded)
{
    DynaLib library("NoPageClasses.dll");
    EXPECT_NE(library.GetModule(), nullptr);
    EXPECT_EQ(library.GetFirstPageClass(), nullptr);
    EXPECT_EQ(library.GetPageConstructor("SamplePage"), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // Searching backwards from position 0 makes this a test for the beginning only; the rest of
    // the message is left open.
    EXPECT_EQ(boxes[0].rfind("Unable to load Library NoPageClasses.dll ", 0), 0u) << boxes[0];
    EXPECT_NE(GetProcAddress(library.GetModule(), "NoPageClassesHere"), nullptr);
}

TEST_F(DynaLibTest, TheEngineListHoldsTheBasePageClass)
{
    const PageClass* first = GetFirstPageClass();
    ASSERT_EQ(first, &Page::s_basePageClass);
    EXPECT_STREQ(first->name, "");
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(first->base, nullptr);
    EXPECT_NE(first->factory, nullptr);
}
