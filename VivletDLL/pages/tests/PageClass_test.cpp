/*
 * Checks the function tables behind a page's class. A hand-made text table is searched by name,
 * then a page that defines no class of its own is asked for its tables and called by name; no
 * window or project is needed.
 */
#include "pages/Page.h"
#include "pages/PageClass.h"

#include "mfc/CString.h"

#include <gtest/gtest.h>

namespace {
CString First(void*, const char*) { return "first"; }
CString Second(void*, const char*) { return "second"; }

class PlainPage : public Page {
};
}

TEST(PageClass, FindsFunctionsByExactNameInItsOwnTable)
{
    // "Title" appears twice with different functions, so the first match must win. The entry
    // without a name lies inside the count of 4 and must not answer a null lookup.
    const PageClass::Entry<PageClass::TextProc> procs[] = {
        {"Title", First}, {"title", Second}, {"Title", Second}, {nullptr, Second},
    };
    PageClass cls;
    cls.textProcs = {procs, 4};
    struct Case { const char* name; PageClass::TextProc expected; } cases[] = {
        {"Title", First}, {"title", Second}, {"TITLE", nullptr}, {"", nullptr}, {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto* found = cls.textProcs.Find(c.name);
        EXPECT_EQ(found ? found->function : nullptr, c.expected) << (c.name ? c.name : "(null)");
    }
}

TEST(PageClass, APlainPageHasTheEmptyBaseClass)
{
    PlainPage page;
    const PageClass* cls = page.GetPageClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->name, "");
    EXPECT_EQ(cls->base, nullptr);
    EXPECT_EQ(cls->textProcs.count, 0u);
    EXPECT_EQ(cls->choiceProcs.count, 0u);
    EXPECT_EQ(page.GetCallbackThis(), static_cast<void*>(&page));
    char* text = nullptr;
    int value = 7;
    // The third argument's type picks the overload, text or number. The 7 shows that an unanswered
    // call leaves the number alone.
    EXPECT_EQ(page.COMFunktionsAufruf("f", "", &text), -1);
    EXPECT_EQ(page.COMFunktionsAufruf("f", "", &value), -1);
    // The text form hands out the shared answer buffer even when nobody answers.
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(value, 7);
}
