// The lines a described menu builds and what their clicks do: lines inside sub-menus filled from
// their items, page-button lines whose sequences run on the opening page, and menus ended or
// opened again from inside one of their own lines.
#include "../../commonobject/tests/WidgetPage.h"

#include "ElementCommandRecords.h"
#include "MenuLines.h"
#include "MenuListRecords.h"
#include "PageElementRecords.h"
#include "ScriptRecords.h"

#include "commonobject/ActiveMenu.h"
#include "pages/DynaMenu.h"
#include "pages/OnButton.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<const char*> Pictures()
{
    return {"top", nullptr, nullptr, "line", nullptr, nullptr, "press", nullptr, nullptr,
            "hl",  nullptr, nullptr, "bottom", nullptr, nullptr, "sep", nullptr, nullptr};
}

RecordWriter Command(const char* className, const char* menu)
{
    return [className, menu](ArchiveWriter& w) {
        WriteDynaSeq(w, [&w, className, menu] { WriteSourceNameCommand(w, className, menu, 1, 0); });
    };
}

DynaMenuEntrySpec Entry(const char* name, const char* command = nullptr, const char* menu = nullptr)
{
    DynaMenuEntrySpec e;
    e.name = name;
    e.text = name;
    if (command)
        e.clickSeq = Command(command, menu);
    return e;
}

class DescribedMenuLines : public WidgetPage {
protected:
    // The page button "Knob" switches the menu "Main" off when clicked; "Main" holds the entries
    // "Off" (switches it off), "Again" (opens it again), "UseKnob" (the page button) and the
    // sub-menu "Sub" of "Again", a separator and "Off".
    void Describe(DynaPageSpec& page) override
    {
        page.buttons = [](ArchiveWriter& w) {
            ButtonSpec knob;
            knob.name = "Knob";
            knob.x = 150, knob.y = 120, knob.z = 5;
            knob.inactive = "knob";
            knob.sequences["ClickSeq"] = Command("DynaKillMenuCom", "Main");
            WriteDynaButton(w, knob);
        };
        page.menus = [](ArchiveWriter& w) {
            DynaMenuSpec main;
            main.name = "Main";
            main.pictureNames = Pictures();
            main.items = {{MenuItem::Entry, "Off"}, {MenuItem::Entry, "Again"}, {MenuItem::Entry, "UseKnob"},
                          {MenuItem::Submenu, "Sub"}};
            WriteDynaMenu(w, main);
        };
        page.menuEntries = [](ArchiveWriter& w) {
            WriteDynaMenuEntry(w, Entry("Off", "DynaKillMenuCom", "Main"));
            WriteDynaMenuEntry(w, Entry("Again", "DynaMenuCom", "Main"));
            DynaMenuEntrySpec knob = Entry("UseKnob");
            knob.buttonName = "Knob";
            WriteDynaMenuEntry(w, knob);
        };
        page.submenus = [](ArchiveWriter& w) {
            DynaSubmenuSpec sub;
            sub.entry = Entry("Sub");
            sub.items = {{MenuItem::Entry, "Again"}, {MenuItem::Separator}, {MenuItem::Entry, "Off"}};
            WriteDynaSubmenu(w, sub);
        };
    }
    void DescribeProject(ProjectSpec& spec) override
    {
        auto start = spec.pages;
        spec.pages = [start](ArchiveWriter& w, ArchiveWriter::Ref project) {
            start(w, project);
            DynaPageSpec menuPage;
            menuPage.name = "WinDynaMenuPage";
            menuPage.project = project;
            menuPage.colorMode = 2;
            menuPage.xSize = W;
            menuPage.ySize = H;
            WriteDynaPage(w, menuPage);
        };
    }
    void BeforePage() override
    {
        AddPicture("top", 40, 4, {200, 0, 0});
        AddPicture("line", 40, 10, {0, 200, 0});
        AddPicture("press", 40, 10, {0, 0, 200});
        AddPicture("hl", 40, 10, {200, 200, 0});
        AddPicture("bottom", 40, 4, {0, 200, 200});
        AddPicture("sep", 40, 3, {200, 0, 200});
    }
    static CommonObjectContext* Menu(ActiveMenu* handler) { return handler ? handler->GetContextMenu() : nullptr; }
};

// Clicks on lines of the menu and of its sub-menu: "Off" and the page button switch the menu off,
// "Again" opens it anew; either way the menu that was clicked is gone after the tick.
TEST_F(DescribedMenuLines, ClickedLinesEndOrReplaceTheirMenu)
{
    struct Case {
        const char* what;
        bool inSub;
        bool last; // the last line, else the first
        size_t line;
        bool reopens;
    } cases[] = {{"Off", false, false, 0, false}, {"Again", false, false, 1, true}, {"UseKnob", false, false, 2, false},
                 {"Again in Sub", true, false, 0, true}, {"Off in Sub", true, true, 0, false}};
    for (const Case& c : cases) {
        ActiveMenu* handler = page->MenuOn("Main", nullptr);
        CommonObjectContext* menu = Menu(handler);
        ASSERT_NE(menu, nullptr) << c.what;
        std::vector<CommonObjectCollection*> lines = MenuLines(menu);
        ASSERT_EQ(lines.size(), 4u) << c.what;
        CommonObjectCollection* line = lines[c.line];
        if (c.inSub) {
            ASSERT_NE(menu->GetChildContext(), nullptr) << c.what;
            lines = MenuLines(Opened(menu->GetChildContext()));
            ASSERT_FALSE(lines.empty()) << c.what;
            line = c.last ? lines.back() : lines.front();
        }
        const long handlerID = handler->GetID(), menuID = menu->GetID();
        ASSERT_NE(LineButton(line), nullptr) << c.what;
        LineButton(line)->Click();
        ActiveMenu* now = page->FindMenu("Main");
        EXPECT_EQ(now != nullptr, c.reopens) << c.what;
        EXPECT_NE(now, handler) << c.what;
        Tick();
        EXPECT_EQ(CommonObjectBase::FindObjectByID(handlerID), nullptr) << c.what;
        EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr) << c.what;
        page->MenuOff("Main");
        Tick();
    }
}

// A separator among a sub-menu's items shows there as it does in the menu, in the menu's
// separator picture.
TEST_F(DescribedMenuLines, SubMenusShowTheirSeparators)
{
    CommonObjectContext* menu = Menu(page->MenuOn("Main", nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetChildContext(), nullptr);
    std::vector<CommonObjectCollection*> lines = MenuLines(Opened(menu->GetChildContext()));
    ASSERT_EQ(lines.size(), 3u) << "Again, the separator and Off";
    EXPECT_EQ(lines[1]->GetHeight(), 3);
    EXPECT_EQ(lines[0]->GetHeight(), 10);
}

} // namespace
