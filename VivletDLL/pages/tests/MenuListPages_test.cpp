// Pages with menu and scroll-list descriptions: projects that hold them load, and the page keeps
// scroll lists in its edit list beside its edit fields.
#include "PageProject.h"

#include "ButtonFixture.h"
#include "FakeTextEdit.h"
#include "MenuListRecords.h"
#include "PageElementRecords.h"

#include "pages/DynaMenu.h"
#include "pages/DynaMenuEntry.h"
#include "pages/DynaPage.h"
#include "pages/DynaScrollList.h"
#include "pages/PageElementState.h"

#include <string>
#include <vector>

namespace {

class MenuListPages : public PageProject {
protected:
    // "Main" holds the menu "File" with its entries "Open", "Save" and the sub-menu "Recent",
    // the scroll list "Files" and the edit field "Name"; "Other" holds a sub-menu alone, so its
    // sub-menu record carries the entry class's schema word.
    Project* LoadMain()
    {
        DynaPageSpec other;
        other.name = "Other";
        other.submenus = [](ArchiveWriter& w) {
            DynaSubmenuSpec s;
            s.entry.name = "Alone";
            s.items = {{0, "Leaf"}};
            WriteDynaSubmenu(w, s);
        };
        DynaPageSpec main;
        main.name = "Main";
        main.menus = [](ArchiveWriter& w) {
            DynaMenuSpec m;
            m.name = "File";
            m.items = {{0, "Open"}, {1}, {2, "Recent"}, {0, "Save"}};
            WriteDynaMenu(w, m);
        };
        main.menuEntries = [](ArchiveWriter& w) {
            for (const char* name : {"Open", "Save"}) {
                DynaMenuEntrySpec e;
                e.name = name;
                e.text = name;
                WriteDynaMenuEntry(w, e);
            }
        };
        main.submenus = [](ArchiveWriter& w) {
            DynaSubmenuSpec s;
            s.entry.name = "Recent";
            s.items = {{0, "Open"}};
            WriteDynaSubmenu(w, s);
        };
        main.scrollLists = [](ArchiveWriter& w) {
            DynaScrollListSpec l;
            l.name = "Files";
            l.textName = "FilesText";
            WriteDynaScrollList(w, l);
        };
        main.edits = [](ArchiveWriter& w) {
            DynaEditSpec e;
            e.name = "Name";
            e.textName = "NameText";
            WriteDynaEdit(w, e);
        };
        return LoadPages({other, main});
    }

    std::vector<std::string> log;
};

TEST_F(MenuListPages, ProjectsWithMenusAndScrollListsLoad)
{
    Project* project = LoadMain();
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Main");
    ASSERT_NE(page, nullptr);
    DynaPage* description = page->GetDynaPage();
    ASSERT_NE(description->SearchMenu("File"), nullptr);
    EXPECT_EQ(description->SearchMenu("File")->GetItems().size(), 4u);
    EXPECT_STREQ(description->SearchMenuEntry("Save")->GetName(), "Save");
    ASSERT_NE(description->SearchSubmenu("Recent"), nullptr);
    EXPECT_EQ(description->SearchSubmenu("Recent")->GetSubItems().size(), 1u);
    EXPECT_EQ(description->SearchSubmenu("Open"), nullptr);
    ASSERT_NE(description->SearchScrollList("Files"), nullptr);
    EXPECT_EQ(description->SearchScrollList("Files")->GetTextName(page), "FilesText");
}

// A scroll list is a field of the edit list like an edit field, but its text is no edit text.
TEST_F(MenuListPages, ScrollListsAreFieldsOfTheEditList)
{
    Project* project = LoadMain();
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Main");
    ASSERT_NE(page, nullptr);
    DynaScrollList* files = page->GetDynaPage()->SearchScrollList("Files");
    auto* field = new FakeTextEdit(&log, "files");
    field->text = "row";
    PageButtonsTestAccess::Elements(*page).edits.push_back({files, field});
    EXPECT_EQ(page->SearchEdit("Files"), field);
    EXPECT_EQ(page->Edit("Files"), field) << "the listed field takes the focus";
    EXPECT_EQ(page->GetKeyboardDescription(), files);
    EXPECT_EQ(page->GetEditText("Files"), "") << "texts are edit fields' only";
    page->SetEditText("Files", "changed");
    EXPECT_EQ(field->text, "row");
    page->KillEdit("Files");
    EXPECT_EQ(page->SearchEdit("Files"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    EXPECT_EQ(log.back(), "files deleted");
}

} // namespace
