// Menu descriptions opened on a running page: the menu page each opens in, the lines of entries,
// separators and sub-menus, the current entry's line over the opening page, entries that are
// disabled or use a page button, and clicks that run the entry's sequence on its page.
#include "../../commonobject/tests/GlyphFont.h"
#include "../../commonobject/tests/WidgetPage.h"

#include "ElementCommandRecords.h"
#include "MenuLines.h"
#include "MenuListRecords.h"
#include "MonitorChild.h"
#include "PageElementRecords.h"
#include "RecordingRunnable.h"
#include "ScreenDataFiles.h"
#include "ScriptRecords.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectContext.h"
#include "commonobject/CommonObjectEventManager.h"
#include "pages/DynaButton.h"
#include "pages/DynaMenu.h"
#include "pages/DynaMenuEntry.h"
#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include "backends/headless/DisplayHeadless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr int kTop = 4, kLine = 10, kBottom = 4, kSeparator = 3;
// Entry colours in the packed form: a non-zero low byte, then red, green and blue.
constexpr int32_t kTint = 0x3264C801, kGrey = 0x0A141E01;

// The menus' pictures: caps, line rows and separator, each in its own colour.
std::vector<const char*> Pictures(const char* top = "top", const char* line = "line")
{
    return {top, nullptr, nullptr, line, nullptr, nullptr, "press", nullptr, nullptr,
            "hl", nullptr, nullptr, "bottom", nullptr, nullptr, "sep", nullptr, nullptr};
}

MenuItemSpec Item(const char* name, bool isCurrent = false, const char* currentFunc = nullptr)
{
    return {MenuItem::Entry, name, isCurrent, currentFunc, nullptr};
}

// Five entries; `current` names the current one, flags set IsCurrent, `func` numbers the entry
// whose current function answers; the others' functions answer nothing.
DynaMenuSpec Five(const char* name, const char* current, std::vector<int> flags = {}, int func = 0)
{
    static const char* const kEntries[] = {"E1", "E2", "E3", "E4", "E5"};
    DynaMenuSpec m;
    m.name = name;
    m.pictureNames = Pictures();
    m.currentEntryName = current;
    for (int i = 1; i <= 5; ++i) {
        bool flagged = false;
        for (int f : flags)
            flagged = flagged || f == i;
        m.items.push_back(Item(kEntries[i - 1], flagged, func == i ? "IsCurrent" : "Asked"));
    }
    return m;
}

DynaMenuEntrySpec Entry(const char* name, const char* text)
{
    DynaMenuEntrySpec e;
    e.name = name;
    e.text = text;
    return e;
}

// An entry whose click switches the named menu off.
DynaMenuEntrySpec Closing(const char* name, const char* menu)
{
    DynaMenuEntrySpec e = Entry(name, name);
    e.clickSeq = [menu](ArchiveWriter& w) {
        WriteDynaSeq(w, [&w, menu] { WriteSourceNameCommand(w, "DynaKillMenuCom", menu, 1, 0); });
    };
    return e;
}

void WriteMenus(DynaPageSpec& page)
{
    page.menus = [](ArchiveWriter& w) {
        std::vector<DynaMenuSpec> menus = {
            Five("ByName", "E3"),       Five("ByFlag", nullptr, {3}),      Five("TwoFlags", nullptr, {2, 4}),
            Five("ByFunc", nullptr, {}, 3), Five("NameThenFlag", "E3", {5}), Five("None", nullptr),
        };
        DynaMenuSpec gaps = Five("Gaps", "E3");
        gaps.items[1] = Item("Blank");
        gaps.items[3] = Item("Unknown");
        menus.push_back(gaps);
        DynaMenuSpec mouse = Five("Mouse", nullptr);
        mouse.x = -1;
        mouse.y = -1;
        menus.push_back(mouse);
        mouse.name = "MouseY";
        mouse.x = 0;
        mouse.y = -2;
        menus.push_back(mouse);
        DynaMenuSpec noTop = Five("NoTop", nullptr);
        noTop.pictureNames = Pictures("nowhere");
        menus.push_back(noTop);
        DynaMenuSpec noLine = Five("NoLine", nullptr);
        noLine.pictureNames = Pictures("top", "nowhere");
        menus.push_back(noLine);
        DynaMenuSpec file;
        file.name = "File";
        file.pictureNames = Pictures();
        file.items = {Item("Close"), {MenuItem::Separator}, Item("Off"), Item("On"), Item("UseKnob"),
                      Item("NoButton"), {MenuItem::Submenu, "Recent"}, {MenuItem::Submenu, "Loop"}};
        menus.push_back(file);
        DynaMenuSpec fan;
        fan.name = "Fan";
        fan.pictureNames = Pictures();
        fan.items = {{MenuItem::Submenu, "F1"}};
        menus.push_back(fan);
        DynaMenuSpec chain;
        chain.name = "Chain";
        chain.pictureNames = Pictures();
        chain.items = {{MenuItem::Submenu, "C1"}};
        menus.push_back(chain);
        for (const char* entry : {"Tinted", "Greyed"}) {
            DynaMenuSpec colours;
            colours.name = entry;
            colours.pictureNames = Pictures();
            colours.items = {Item(entry)};
            menus.push_back(colours);
        }
        for (const DynaMenuSpec& m : menus)
            WriteDynaMenu(w, m);
    };
    page.menuEntries = [](ArchiveWriter& w) {
        for (const char* name : {"E1", "E2", "E3", "E4", "E5"})
            WriteDynaMenuEntry(w, Entry(name, name));
        WriteDynaMenuEntry(w, Entry("Blank", nullptr));
        WriteDynaMenuEntry(w, Closing("Close", "File"));
        DynaMenuEntrySpec off = Closing("Off", "File");
        off.enableFunc = "NotEnabled";
        WriteDynaMenuEntry(w, off);
        DynaMenuEntrySpec on = Closing("On", "File");
        on.enabled = 0;
        on.enableFunc = "Enabled";
        WriteDynaMenuEntry(w, on);
        DynaMenuEntrySpec knob = Entry("UseKnob", "knob");
        knob.buttonName = "Knob";
        WriteDynaMenuEntry(w, knob);
        // A glyph of the font "Plain" in the entry's colour or its disabled colour.
        for (const char* name : {"Tinted", "Greyed"}) {
            DynaMenuEntrySpec e = Entry(name, "i");
            e.fontName = "Plain";
            e.textX = 4;
            e.colour = kTint;
            e.disabledColour = kGrey;
            if (std::string(name) == "Greyed")
                e.enableFunc = "NotEnabled";
            WriteDynaMenuEntry(w, e);
        }
        DynaMenuEntrySpec missing = Entry("NoButton", "none");
        missing.buttonName = "Nowhere";
        WriteDynaMenuEntry(w, missing);
    };
    page.submenus = [](ArchiveWriter& w) {
        DynaSubmenuSpec recent;
        recent.entry = Entry("Recent", "recent");
        recent.arrowPictureName = "arrow";
        recent.items = {{MenuItem::Entry, "E1"}, {MenuItem::Entry, "E2"}, {MenuItem::Submenu, "Loop"}};
        WriteDynaSubmenu(w, recent);
        // A sub-menu among its own items.
        DynaSubmenuSpec loop;
        loop.entry = Entry("Loop", "loop");
        loop.items = {{MenuItem::Entry, "E1"}, {MenuItem::Submenu, "Loop"}};
        WriteDynaSubmenu(w, loop);
        // C1 holds C2, ..., C10 holds E1.
        static const char* const kChain[] = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"};
        for (int i = 0; i < 10; ++i) {
            DynaSubmenuSpec link;
            link.entry = Entry(kChain[i], kChain[i]);
            link.items = {i < 9 ? MenuItemSpec{MenuItem::Submenu, kChain[i + 1]} : MenuItemSpec{MenuItem::Entry, "E1"}};
            WriteDynaSubmenu(w, link);
        }
        // F1 holds F2 four times, ..., F8 holds E1 four times: 21,845 sub-menus in all.
        static const char* const kFan[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
        for (int i = 0; i < 8; ++i) {
            DynaSubmenuSpec level;
            level.entry = Entry(kFan[i], kFan[i]);
            const MenuItemSpec item = i < 7 ? MenuItemSpec{MenuItem::Submenu, kFan[i + 1]} : Item("E1");
            level.items = {item, item, item, item};
            WriteDynaSubmenu(w, level);
        }
    };
}

class DescribedMenus : public WidgetPage {
protected:
    std::vector<ButtonAt> Buttons() override { return {{"Knob", 150, 120}}; }
    void Describe(DynaPageSpec& page) override
    {
        WriteMenus(page);
        // The glyph font "Plain", written in a text description; the project's font list refers
        // back to it, the sprite set "Glyphs" holds its frames.
        page.baseObjects = {"Glyphs"};
        page.texts = [this](ArchiveWriter& w) {
            DynaTextSpec label;
            label.name = "Label";
            label.font = [this](ArchiveWriter& w) { fonts.push_back(glyphFont.WriteFont(w)); };
            WriteDynaText(w, label);
        };
    }
    // "Inner" holds the same menus as a child page; the menu pages are plain pages (the variant
    // page for menus at the mouse is "WinDynaMenuPage" in a window of its own frame).
    void DescribeProject(ProjectSpec& spec) override
    {
        spec.pageFonts = &fonts;
        spec.spriteSets = [this](ArchiveWriter& w) { glyphFont.WriteSpriteSet(w); };
        auto start = spec.pages;
        spec.pages = [start](ArchiveWriter& w, ArchiveWriter::Ref project) {
            start(w, project);
            for (const char* name : {"Inner", "WinDynaMenuPage", "WinFilterMenuPage"}) {
                DynaPageSpec page;
                page.name = name;
                page.project = project;
                page.colorMode = 2;
                page.xSize = W;
                page.ySize = H;
                if (std::string(name) == "Inner")
                    WriteMenus(page);
                WriteDynaPage(w, page);
            }
        };
    }
    void BeforePage() override
    {
        ScreenDataFiles::KwcRecord raw;
        raw.raw = glyphFont.rows;
        Write(ScreenDataFiles::Kwc(static_cast<uint32_t>(glyphFont.rows.size()), {raw}), "glyphs.KWC");
        AddPicture("top", 40, kTop, {200, 0, 0});
        AddPicture("line", 40, kLine, {0, 200, 0});
        AddPicture("press", 40, kLine, {0, 0, 200});
        AddPicture("hl", 40, kLine, {200, 200, 0});
        AddPicture("bottom", 40, kBottom, {0, 200, 200});
        AddPicture("sep", 40, kSeparator, {200, 0, 200});
        AddPicture("arrow", 4, 4, {9, 9, 9});
    }
    void SetUp() override
    {
        WidgetPage::SetUp();
        values.number = 1;
        page->COMAddAnimRunnable("values", &values);
    }
    static CommonObjectContext* Menu(ActiveMenu* handler)
    {
        return handler ? dynamic_cast<CommonObjectContext*>(handler->GetContextMenu()) : nullptr;
    }
    static Page* MenuPageOf(ActiveMenu* handler)
    {
        CommonObjectContext* menu = Menu(handler);
        return menu ? menu->GetMenuPage() : nullptr;
    }
    static std::vector<CommonObjectCollection*> Lines(CommonObjectContext* menu) { return MenuLines(menu); }
    static OnButton* ButtonOf(CommonObjectCollection* line) { return LineButton(line); }
    // The lower-left corner of the line on the opening page: the menu stays at the origin of its
    // window page, which is placed instead.
    static POINT Corner(ActiveMenu* handler, CommonObjectCollection* line)
    {
        Page* menuPage = MenuPageOf(handler);
        const POINT at = line->GetPos();
        return {menuPage->GetX() + at.x, menuPage->GetY() + at.y};
    }
    // The page "Inner", a child page of the top page (at its origin unless told), answering value
    // functions.
    Page* Inner(int x = 0, int y = 0)
    {
        Page* inner = page->ChildPage("Inner", "", x, y, 10, nullptr, ProjectOf(), true);
        if (inner) {
            inner->COMAddAnimRunnable("values", &values);
            openers.push_back(inner);
        }
        Tick();
        return inner;
    }
    void TearDown() override
    {
        for (Page* opener : openers)
            opener->COMRemoveAnimRunnable("values");
        if (page)
            page->COMRemoveAnimRunnable("values");
        WidgetPage::TearDown();
    }

    std::vector<std::string> log;
    RecordingRunnable values{log, "values", "IsCurrent Enabled"};
    std::vector<Page*> openers;
    GlyphFont glyphFont;
    std::vector<ArchiveWriter::Ref> fonts;
};


// With fixed X and Y the current entry's line lies where the top cap's lower edge lies when there
// is no current entry: over the opening page's origin.
TEST_F(DescribedMenus, TheCurrentEntrysLineLiesOverTheOpeningPage)
{
    Page* inner = Inner();
    ASSERT_NE(inner, nullptr);
    ActiveMenu* none = inner->MenuOn("None", nullptr);
    ASSERT_NE(MenuPageOf(none), nullptr);
    EXPECT_STREQ(MenuPageOf(none)->GetPageName(), "WinDynaMenuPage");
    std::vector<CommonObjectCollection*> lines = Lines(Menu(none));
    ASSERT_EQ(lines.size(), 5u);
    const int origin = Corner(none, lines[0]).y + kLine;
    const int left = Corner(none, lines[0]).x;

    // The function of an item is asked only when neither its name nor its flag makes it current.
    struct Case {
        const char* menu;
        size_t current; // 1-based line
        size_t asked;
    } cases[] = {{"ByName", 3, 4}, {"ByFlag", 3, 4}, {"TwoFlags", 4, 3}, {"ByFunc", 3, 4}, {"NameThenFlag", 5, 3}};
    for (const Case& c : cases) {
        log.clear();
        ActiveMenu* handler = inner->MenuOn(c.menu, nullptr);
        lines = Lines(Menu(handler));
        ASSERT_EQ(lines.size(), 5u) << c.menu;
        const POINT corner = Corner(handler, lines[c.current - 1]);
        EXPECT_EQ(corner.y, origin) << c.menu << ": the current line's lower edge lies where the cap's lay";
        EXPECT_EQ(corner.x, left) << c.menu;
        size_t asked = 0;
        for (const std::string& line : log)
            asked += line.find("Asked") != std::string::npos;
        EXPECT_EQ(asked, c.asked) << c.menu;
    }
}

TEST_F(DescribedMenus, EmptyTextsAndUnknownEntriesAddNoLineButKeepTheirHeight)
{
    Page* inner = Inner();
    ASSERT_NE(inner, nullptr);
    ActiveMenu* reference = inner->MenuOn("ByName", nullptr);
    const int third = Corner(reference, Lines(Menu(reference))[2]).y;
    ActiveMenu* gaps = inner->MenuOn("Gaps", nullptr);
    std::vector<CommonObjectCollection*> lines = Lines(Menu(gaps));
    ASSERT_EQ(lines.size(), 3u) << "E1, E3 and E5";
    // E3 is the second line but the running height counted the empty one above it: the menu is
    // placed as if that line were there.
    EXPECT_EQ(Corner(gaps, lines[1]).y, third + kLine);
}

// X = -1 opens the menu in the variant menu page (its own window frame) at the mouse; Y = -1 and
// -2 take the mouse's y.
TEST_F(DescribedMenus, MinusOneTakesThePlaceFromTheMouse)
{
    Page* inner = Inner();
    ASSERT_NE(inner, nullptr);
    struct Case {
        const char* menu;
        int frameLeft, frameBottom;
        bool followsX;
    } cases[] = {{"Mouse", 4, 20, true}, {"MouseY", 0, 10, false}};
    for (const Case& c : cases) {
        POINT at[2];
        const POINT mouse[2] = {{60, 70}, {90, 50}};
        for (int i = 0; i < 2; ++i) {
            vivlet::test::MoveMouse(page->GetPageWindow(), mouse[i].x, mouse[i].y);
            Tick();
            Page* menuPage = MenuPageOf(inner->MenuOn(c.menu, nullptr));
            ASSERT_NE(menuPage, nullptr) << c.menu;
            EXPECT_EQ(menuPage->GetMotherPage(), inner);
            int left = -1, top = -1, right = -1, bottom = -1;
            EXPECT_TRUE(menuPage->IsWinWinPage(&left, &top, &right, &bottom));
            EXPECT_EQ(left, c.frameLeft) << c.menu;
            EXPECT_EQ(bottom, c.frameBottom) << c.menu;
            at[i] = {menuPage->GetX(), menuPage->GetY()};
        }
        EXPECT_EQ(at[1].x - at[0].x, c.followsX ? 30 : 0) << c.menu;
        EXPECT_EQ(at[1].y - at[0].y, 20) << c.menu << ": y counts upward";
    }
}

TEST_F(DescribedMenus, ARightHeldButtonOpensTheFilterMenuPage)
{
    ASSERT_NE(page->Button("Knob"), nullptr);
    Move(151, 121);
    vivlet::test::PressMouse(page->GetPageWindow(), 151, H - 1 - 121, SDL_BUTTON_RIGHT, true);
    Tick();
    ASSERT_NE(page->GetRPressedButton(), nullptr);
    EXPECT_STREQ(MenuPageOf(page->MenuOn("None", nullptr))->GetPageName(), "WinFilterMenuPage");
    EXPECT_STREQ(MenuPageOf(page->MenuOn("Mouse", nullptr))->GetPageName(), "WinFilterMenuPage");
    vivlet::test::PressMouse(page->GetPageWindow(), 151, H - 1 - 121, SDL_BUTTON_RIGHT, false);
    Tick();
    EXPECT_STREQ(MenuPageOf(page->MenuOn("None", nullptr))->GetPageName(), "WinDynaMenuPage");
}

TEST_F(DescribedMenus, AMissingTopOrLinePictureLeavesNoMenuBehind)
{
    for (const char* name : {"NoTop", "NoLine"}) {
        const size_t before = page->GetChildPages().size();
        EXPECT_EQ(page->MenuOn(name, nullptr), nullptr) << name;
        EXPECT_EQ(page->FindMenu(name), nullptr) << name;
        page->Run();
        EXPECT_EQ(page->GetChildPages().size(), before) << name << ": the menu page ended";
    }
}

// A line's click runs its entry's sequence on the opening page, where it switches the menu off
// from inside the click; an entry whose enable function answers 0 takes no click, whatever its
// flag says, and one whose function answers 1 takes it.
TEST_F(DescribedMenus, ClicksRunTheEntrysSequenceUnlessTheEntryIsDisabled)
{
    struct Case {
        const char* entry;
        size_t line;
        bool runs;
    } cases[] = {{"Close", 0, true}, {"Off", 2, false}, {"On", 3, true}};
    for (const Case& c : cases) {
        ActiveMenu* handler = page->MenuOn("File", nullptr);
        CommonObjectContext* menu = Menu(handler);
        ASSERT_NE(menu, nullptr);
        std::vector<CommonObjectCollection*> lines = Lines(menu);
        // Close, separator, Off, On, UseKnob, Recent, Loop: no line for the missing button.
        ASSERT_EQ(lines.size(), 7u) << c.entry;
        const long handlerID = handler->GetID(), menuID = menu->GetID();
        Page* menuPage = menu->GetMenuPage();
        ASSERT_NE(ButtonOf(lines[c.line]), nullptr) << c.entry;
        ButtonOf(lines[c.line])->Click();
        if (!c.runs) {
            EXPECT_EQ(page->FindMenu("File"), handler) << c.entry;
            continue;
        }
        EXPECT_EQ(page->FindMenu("File"), nullptr) << c.entry;
        Tick();
        EXPECT_EQ(CommonObjectBase::FindObjectByID(handlerID), nullptr) << c.entry;
        EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr) << c.entry;
        page->Run();
        const std::list<Page*>& children = page->GetChildPages();
        EXPECT_EQ(std::find(children.begin(), children.end(), menuPage), children.end()) << c.entry;
    }
}

TEST_F(DescribedMenus, AButtonEntryShowsThePagesButtonWhoseSequencesRunOnTheOpeningPage)
{
    CommonObjectContext* menu = Menu(page->MenuOn("File", nullptr));
    ASSERT_NE(menu, nullptr);
    OnButton* button = ButtonOf(Lines(menu)[4]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetDynaButton(), page->GetDynaPage()->SearchButton("Knob"));
    EXPECT_EQ(button->GetCallbackPage(), page);
}

TEST_F(DescribedMenus, SubMenusShowTheLinesOfTheirItemsAndStopAtThemselves)
{
    CommonObjectContext* menu = Menu(page->MenuOn("File", nullptr));
    ASSERT_NE(menu, nullptr);
    // The newest sub-menu comes first: Loop, then Recent.
    CommonObjectContext* loop = menu->GetChildContext();
    ASSERT_NE(loop, nullptr);
    CommonObjectContext* recent = loop->GetSiblingContext();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(Lines(recent).size(), 3u) << "E1, E2 and Loop";
    ASSERT_NE(recent->GetChildContext(), nullptr);
    EXPECT_EQ(Lines(recent->GetChildContext()).size(), 2u) << "Loop inside Recent: E1 and Loop";

    // Loop holds itself: the line for it inside it opens an empty sub-menu.
    EXPECT_EQ(Lines(loop).size(), 2u);
    ASSERT_NE(loop->GetChildContext(), nullptr);
    EXPECT_EQ(Lines(loop->GetChildContext()).size(), 0u);
}

// A chain of sub-menus is filled eight levels deep; the sub-menu of the eighth level's line stays
// empty.
TEST_F(DescribedMenus, SubMenusAreFilledAtMostEightLevelsDeep)
{
    CommonObjectContext* level = Menu(page->MenuOn("Chain", nullptr));
    ASSERT_NE(level, nullptr);
    int filled = 0;
    for (level = level->GetChildContext(); level && !Lines(level).empty(); level = level->GetChildContext())
        ++filled;
    EXPECT_EQ(filled, 8);
    ASSERT_NE(level, nullptr) << "the ninth sub-menu exists";
    EXPECT_TRUE(Lines(level).empty());
}

// Sub-menus that each name the next four times fan out: one MenuOn adds lines up to its budget,
// in the order of the items, and no further; MenuOff, like the end of the opening page, deletes
// every sub-menu it built.
TEST_F(DescribedMenus, AFanOfSubMenusStopsAtTheLineBudgetAndGoesWhole)
{
    struct Built {
        std::vector<long> submenus;
        size_t lines = 0;
        void Walk(CommonObjectContext* menu)
        {
            lines += MenuLines(menu).size();
            for (CommonObjectContext* sub = menu->GetChildContext(); sub; sub = sub->GetSiblingContext()) {
                submenus.push_back(sub->GetID());
                Walk(sub);
            }
        }
        size_t Left() const
        {
            return size_t(std::count_if(submenus.begin(), submenus.end(),
                                        [](long id) { return CommonObjectEventManager::FindObjectByID(id); }));
        }
    };
    for (bool pageEnds : {false, true}) {
        SCOPED_TRACE(pageEnds ? "the page ends" : "MenuOff");
        Page* opener = pageEnds ? Inner() : page;
        ASSERT_NE(opener, nullptr);
        Built built;
        built.Walk(Menu(opener->MenuOn("Fan", nullptr)));
        // The first 1024 lines, depth first: 259 sub-menu lines and 765 lines of E1.
        EXPECT_EQ(built.lines, size_t(MenuLineBudget::kLines));
        EXPECT_EQ(built.submenus.size(), 259u);
        EXPECT_EQ(built.Left(), built.submenus.size());
        if (pageEnds) {
            opener->Return(0);
            page->ProcessNavigation();
            openers.clear();
        } else {
            page->MenuOff("Fan");
        }
        Tick();
        EXPECT_EQ(built.Left(), 0u);
    }
}

// The entry's colour, or its disabled colour when its enable function answers 0, reaches the
// glyphs as the text widget packs it.
TEST_F(DescribedMenus, EntryTextsTakeTheirColourInThePackedForm)
{
    const Rgb tint{0xC8, 0x64, 0x32}, grey{0x1E, 0x14, 0x0A};
    struct Case {
        const char* menu;
        Rgb shown, absent;
    } cases[] = {{"Tinted", tint, grey}, {"Greyed", grey, tint}};
    for (const Case& c : cases) {
        Page* menuPage = MenuPageOf(page->MenuOn(c.menu, nullptr));
        ASSERT_NE(menuPage, nullptr) << c.menu;
        Tick();
        BitmapPicture* screen = menuPage->GetScreen()->GetPicture();
        int shown = 0, absent = 0;
        for (int y = 0; y < screen->GetYSize(); ++y)
            for (int x = 0; x < screen->GetXSize(); ++x) {
                const uint8_t* p = screen->GetDataRow(y, x);
                const Rgb pixel{p[2], p[1], p[0]};
                shown += pixel == c.shown;
                absent += pixel == c.absent;
            }
        EXPECT_GT(shown, 0) << c.menu << ": the glyph's column";
        EXPECT_EQ(absent, 0) << c.menu;
    }
}

TEST_F(DescribedMenus, AnEntryNamingAMissingButtonLogsIt)
{
    if (InMonitorChild()) {
        page->MenuOn("File", nullptr);
        return;
    }
    std::string out;
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_Page", "DescribedMenus.AnEntryNamingAMissingButtonLogsIt", out)) << out;
    EXPECT_NE(out.find("VivletDLL_Page: DynaMenuEntry: Button Nowhere not found!"), std::string::npos) << out;
}

// ---- Through the mouse, in the menu page's own window ------------------------------------------

// The root page's window fills its page and sits in the screen's lower-left corner, so that the
// screen and the root page count alike (y upward, 1080 high).
class DescribedMenusByMouse : public DescribedMenus {
protected:
    static constexpr uint32_t kLineColour = 0x00C800, kHighlightColour = 0xC8C800;
    static constexpr int kScreenHeight = 1080;

    void SetUp() override
    {
        DescribedMenus::SetUp();
        ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreenHeight);
        MoveWindow(window->frame, 0, kScreenHeight - H, W, H, TRUE);
        MoveWindow(page->GetPageWindow(), 0, 0, W, H, TRUE);
        Away();
    }
    // The mouse on the root page, clear of every menu.
    void Away() { Move(W - 10, H - 10); }
    static vivlet::DisplayHeadless::Surface SurfaceOf(Page* menuPage)
    {
        vivlet::DisplayHeadless::Surface surface;
        EXPECT_TRUE(vivlet::HeadlessDisplay()->SurfaceState(vivlet::DisplaySurfaceOf(menuPage->GetPageWindow()), surface));
        return surface;
    }
    static uint32_t WindowPixel(Page* menuPage, POINT at)
    {
        const vivlet::DisplayHeadless::Surface surface = SurfaceOf(menuPage);
        if (at.x < 0 || at.y < 0 || at.x >= surface.width || at.y >= surface.height)
            return 0xFFFFFFFF;
        return surface.frame[size_t(at.y) * surface.width + at.x] & 0xFFFFFF;
    }
    // A point of the line 2 pixels above its lower edge, in the menu window's client area: the
    // window shows the menu page less its frame.
    static POINT AimAt(Page* menuPage, CommonObjectCollection* line)
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        menuPage->IsWinWinPage(&left, &top, &right, &bottom);
        const int y = line->GetPos().y + 2;
        return {5, menuPage->GetScreen()->GetSizeY() - 1 - y - top};
    }
    void MouseTo(Page* menuPage, POINT at)
    {
        vivlet::test::MoveMouse(menuPage->GetPageWindow(), at.x, at.y);
        Tick();
        Tick();
    }
    void ClickAt(Page* menuPage, POINT at)
    {
        MouseTo(menuPage, at);
        vivlet::test::PressMouse(menuPage->GetPageWindow(), at.x, at.y, SDL_BUTTON_LEFT, true);
        Tick();
        vivlet::test::PressMouse(menuPage->GetPageWindow(), at.x, at.y, SDL_BUTTON_LEFT, false);
        Tick();
    }
    bool IsChildPage(Page* child)
    {
        const std::list<Page*>& children = page->GetChildPages();
        return std::find(children.begin(), children.end(), child) != children.end();
    }
};

// The line under the mouse shows the highlight row unless its entry is disabled; a click runs the
// entry's sequence on the opening page, which here switches the menu off from inside the click.
TEST_F(DescribedMenusByMouse, AnEnabledLineHighlightsUnderTheMouseAndItsClickRunsItsSequence)
{
    struct Case {
        const char* entry;
        size_t line;
        bool enabled;
    } cases[] = {{"Close", 0, true}, {"Off", 2, false}, {"On", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Away();
        ActiveMenu* handler = page->MenuOn("File", nullptr);
        CommonObjectContext* menu = Menu(handler);
        ASSERT_NE(menu, nullptr);
        Page* menuPage = menu->GetMenuPage();
        ASSERT_NE(menuPage, nullptr);
        Tick();
        const POINT at = AimAt(menuPage, Lines(menu)[c.line]);
        EXPECT_EQ(WindowPixel(menuPage, at), kLineColour) << "before the mouse comes";
        MouseTo(menuPage, at);
        EXPECT_EQ(WindowPixel(menuPage, at), c.enabled ? kHighlightColour : kLineColour);

        const long handlerID = handler->GetID(), menuID = menu->GetID();
        ClickAt(menuPage, at);
        if (!c.enabled) {
            EXPECT_EQ(page->FindMenu("File"), handler);
            page->MenuOff("File");
            Tick();
            continue;
        }
        EXPECT_EQ(page->FindMenu("File"), nullptr);
        Tick();
        EXPECT_EQ(CommonObjectBase::FindObjectByID(handlerID), nullptr);
        EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr);
        page->Run();
        EXPECT_FALSE(IsChildPage(menuPage)) << "the menu page ended";
    }
}

// A menu the mouse stays in stays open past the first two seconds; once the mouse has left, it
// closes after its close delay (250 ms) and the opening page drops it from its menus.
TEST_F(DescribedMenusByMouse, LeavingTheMenuClosesItAfterItsDelay)
{
    ActiveMenu* handler = page->MenuOn("None", nullptr);
    Page* menuPage = MenuPageOf(handler);
    ASSERT_NE(menuPage, nullptr);
    Tick();
    MouseTo(menuPage, AimAt(menuPage, Lines(Menu(handler))[2]));
    Advance(3000);
    EXPECT_EQ(page->FindMenu("None"), handler);
    Away();
    Advance(249);
    EXPECT_EQ(page->FindMenu("None"), handler);
    Advance(2);
    EXPECT_EQ(page->FindMenu("None"), nullptr);
    Tick();
    page->Run();
    EXPECT_FALSE(IsChildPage(menuPage));
}

// With X = -1 the menu page's window goes to the mouse point P = (cursor x - 20, screen height -
// cursor y - 20), its lower edge 10 above P's y (the dynamic menu page's frame); Y = -2 takes the
// same y.
TEST_F(DescribedMenusByMouse, AMenuAtTheMouseOpensAtTheMousePoint)
{
    Move(60, 70);
    POINT cursor{};
    GetCursorPos(&cursor);
    ASSERT_EQ(cursor.x, 60);
    ASSERT_EQ(cursor.y, kScreenHeight - 1 - 70);
    const POINT p{60 - 20, 70 + 1 - 20};
    struct Case {
        const char* menu;
        int x, y;
    } cases[] = {{"Mouse", p.x, p.y + 10}, {"MouseY", 0, p.y + 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        Page* menuPage = MenuPageOf(page->MenuOn(c.menu, nullptr));
        ASSERT_NE(menuPage, nullptr);
        Tick();
        EXPECT_EQ(menuPage->GetX(), c.x);
        EXPECT_EQ(menuPage->GetY(), c.y);
        const RECT shown = SurfaceOf(menuPage).rect;
        EXPECT_EQ(shown.left, c.x);
        EXPECT_EQ(shown.bottom, kScreenHeight - c.y);
    }
}

// With fixed X and Y the current entry's lower edge lies on the opening page's origin on the
// screen: a child page at (30, 40) puts it 40 above the screen's bottom, 30 from its left.
TEST_F(DescribedMenusByMouse, TheCurrentEntrysLineLiesOnTheOpeningPagesOriginOnTheScreen)
{
    Page* inner = Inner(30, 40);
    ASSERT_NE(inner, nullptr);
    // The last line lies under the window's lower frame: its place is checked, not its pixels.
    struct Case {
        const char* menu;
        size_t current;
        bool shown;
    } cases[] = {{"ByName", 2, true}, {"TwoFlags", 3, true}, {"NameThenFlag", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        ActiveMenu* handler = inner->MenuOn(c.menu, nullptr);
        Page* menuPage = MenuPageOf(handler);
        ASSERT_NE(menuPage, nullptr);
        Tick();
        int left = 0, top = 0, right = 0, bottom = 0;
        menuPage->IsWinWinPage(&left, &top, &right, &bottom);
        const RECT shown = SurfaceOf(menuPage).rect;
        // The window's lower edge shows the menu page's row `bottom`.
        const int lowerEdge = shown.bottom - (Lines(Menu(handler))[c.current]->GetPos().y - bottom);
        EXPECT_EQ(shown.left, 30);
        EXPECT_EQ(lowerEdge, kScreenHeight - 40);
        if (c.shown) {
            EXPECT_EQ(WindowPixel(menuPage, AimAt(menuPage, Lines(Menu(handler))[c.current])), kLineColour);
        }
    }
}

// A sub-menu of a described menu lives in its menu's page: parked off it while closed, opened by
// the mouse over its line without moving the menu's window, its own lines answering the mouse.
TEST_F(DescribedMenusByMouse, HoveringASubMenuLineOpensItInsideTheMenusPage)
{
    CommonObjectContext* menu = Menu(page->MenuOn("File", nullptr));
    ASSERT_NE(menu, nullptr);
    Page* menuPage = menu->GetMenuPage();
    Tick();
    const RECT before = SurfaceOf(menuPage).rect;
    CommonObjectContext* recent = menu->GetChildContext()->GetSiblingContext();
    ASSERT_NE(recent, nullptr);
    EXPECT_GT(recent->GetPos().x, 5000) << "parked while closed";
    // The entry lines Close, Off, On, UseKnob and Recent (the last line lies under the window's frame).
    const std::vector<CommonObjectCollection*> own = Lines(menu);
    for (size_t line : {0, 2, 3, 4, 5})
        EXPECT_EQ(WindowPixel(menuPage, AimAt(menuPage, own[line])), kLineColour) << "no closed sub-menu covers line " << line;

    MouseTo(menuPage, AimAt(menuPage, own[5]));
    ASSERT_TRUE(recent->IsOpen());
    const RECT after = SurfaceOf(menuPage).rect;
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_GE(recent->GetPos().x, 0);
    EXPECT_LE(recent->GetPos().x + recent->GetWidth(), menuPage->GetScreen()->GetSizeX());

    std::vector<CommonObjectCollection*> lines = Lines(recent);
    ASSERT_EQ(lines.size(), 3u) << "E1, E2 and Loop";
    const POINT first = AimAt(menuPage, lines[0]);
    EXPECT_EQ(WindowPixel(menuPage, first), kLineColour);
    MouseTo(menuPage, first);
    EXPECT_TRUE(recent->IsOpen());
    EXPECT_EQ(WindowPixel(menuPage, first), kHighlightColour);
}

// A menu opened on a child page drawn into its mother's window answers the mouse in its own window
// as one opened on the top page does.
TEST_F(DescribedMenusByMouse, AMenuOpenedOnAChildPageAnswersTheMouse)
{
    Page* inner = Inner(30, 40);
    ASSERT_NE(inner, nullptr);
    ActiveMenu* handler = inner->MenuOn("File", nullptr);
    Page* menuPage = MenuPageOf(handler);
    ASSERT_NE(menuPage, nullptr);
    Tick();
    const POINT at = AimAt(menuPage, Lines(Menu(handler))[0]);
    EXPECT_EQ(WindowPixel(menuPage, at), kLineColour);
    MouseTo(menuPage, at);
    EXPECT_EQ(WindowPixel(menuPage, at), kHighlightColour);
    ClickAt(menuPage, at);
    EXPECT_EQ(inner->FindMenu("File"), nullptr) << "the line's sequence switched the menu off";
    Tick();
}

} // namespace
