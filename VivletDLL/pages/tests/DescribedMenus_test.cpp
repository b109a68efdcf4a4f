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

#include "TraceLogStd.h"

#include "backends/headless/DisplayHeadless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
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

constexpr int32_t kExtremeValues[] = {INT32_MIN, INT32_MAX, 0, -1};

// An entry in the glyph font with a picture, whose offsets and right margin are all `value`.
DynaMenuEntrySpec ExtremeEntry(const char* name, int32_t value)
{
    DynaMenuEntrySpec e = Entry(name, "i");
    e.fontName = "Plain";
    e.pictureName = "arrow";
    e.textX = e.textY = e.pictureX = e.pictureY = e.rightMargin = value;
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
        DynaMenuSpec host;
        host.name = "Host";
        host.pictureNames = Pictures();
        host.items = {{MenuItem::Submenu, "Asking"}};
        menus.push_back(host);
        // A missing page button, then more lines than one popup takes, then the current entry.
        DynaMenuSpec tall;
        tall.name = "Tall";
        tall.pictureNames = Pictures();
        tall.items.push_back(Item("NoButton"));
        tall.items.insert(tall.items.end(), kMenuLines, Item("E1"));
        tall.items.push_back(Item("E2", true));
        menus.push_back(tall);
        DynaMenuSpec extreme;
        extreme.name = "Extreme";
        extreme.pictureNames = Pictures();
        for (const char* name : {"X0", "X1", "X2", "X3"})
            extreme.items.push_back(Item(name));
        for (const char* name : {"Y0", "Y1", "Y2", "Y3"})
            extreme.items.push_back({MenuItem::Submenu, name});
        menus.push_back(extreme);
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
        // Text and picture offsets and the right margin at INT_MIN, INT_MAX, 0 and -1.
        static const char* const kExtremes[] = {"X0", "X1", "X2", "X3"};
        for (int i = 0; i < 4; ++i)
            WriteDynaMenuEntry(w, ExtremeEntry(kExtremes[i], kExtremeValues[i]));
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
        // The same, and the arrow's margin and y.
        static const char* const kExtremeSubmenus[] = {"Y0", "Y1", "Y2", "Y3"};
        static const char* const kExtremeEntries[] = {"X0", "X1", "X2", "X3"};
        for (int i = 0; i < 4; ++i) {
            DynaSubmenuSpec extreme;
            extreme.entry = ExtremeEntry(kExtremeSubmenus[i], kExtremeValues[i]);
            extreme.arrowPictureName = "arrow";
            extreme.arrowRightMargin = kExtremeValues[i];
            extreme.arrowYGiven = 1;
            extreme.arrowY = kExtremeValues[i];
            extreme.items = {{MenuItem::Entry, kExtremeEntries[i]}};
            WriteDynaSubmenu(w, extreme);
        }
        DynaSubmenuSpec asking;
        asking.entry = Entry("Asking", "asking");
        asking.items = {{MenuItem::Entry, "On"}, {MenuItem::Submenu, "Loop"}};
        WriteDynaSubmenu(w, asking);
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

// The page's value functions, with what a host does when one is asked.
class HookedRunnable : public RecordingRunnable {
public:
    using RecordingRunnable::RecordingRunnable;
    HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char* argument, void* data, int size,
                                           int* result) override
    {
        if (onCall)
            onCall(function);
        return RecordingRunnable::CallFunction(function, argument, data, size, result);
    }
    std::function<void(const char*)> onCall;
};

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
    HookedRunnable values{log, "values", "IsCurrent Enabled"};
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

TEST_F(DescribedMenus, SubMenusShowTheLinesOfTheirItemsWhenTheyOpen)
{
    CommonObjectContext* menu = Menu(page->MenuOn("File", nullptr));
    ASSERT_NE(menu, nullptr);
    // The newest sub-menu comes first: Loop, then Recent.
    CommonObjectContext* loop = menu->GetChildContext();
    ASSERT_NE(loop, nullptr);
    CommonObjectContext* recent = loop->GetSiblingContext();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(Lines(recent).size(), 0u) << "closed";
    EXPECT_EQ(Lines(Opened(recent)).size(), 3u) << "E1, E2 and Loop";
    EXPECT_EQ(Lines(Opened(recent->GetChildContext())).size(), 2u) << "Loop inside Recent: E1 and Loop";

    // Loop holds itself: each Loop opened inside the last shows E1 and Loop again.
    CommonObjectContext* level = loop;
    for (int depth = 1; depth <= 12; ++depth) {
        ASSERT_NE(level, nullptr) << depth;
        ASSERT_EQ(Lines(Opened(level)).size(), 2u) << depth;
        level = level->GetChildContext();
    }
}

// A chain of sub-menus opens to its end, ten levels deep, where C10 holds E1.
TEST_F(DescribedMenus, AChainOfSubMenusOpensToItsEnd)
{
    CommonObjectContext* level = Menu(page->MenuOn("Chain", nullptr));
    ASSERT_NE(level, nullptr);
    int opened = 0;
    for (level = level->GetChildContext(); level; level = level->GetChildContext()) {
        ASSERT_EQ(Lines(Opened(level)).size(), 1u) << opened;
        ++opened;
    }
    EXPECT_EQ(opened, 10);
}

// Lines a host adds to a sub-menu stay, before or after the sub-menu's own, and the lines close
// up when the sub-menu's own lines come anew; the own lines' enable functions are asked each time
// the sub-menu opens, not when the menu opens, and the sub-menus they held go.
TEST_F(DescribedMenus, EachOpeningBringsTheSubMenusOwnLinesAnewAndHostLinesStay)
{
    ActiveMenu* handler = page->MenuOn("Host", nullptr);
    ASSERT_NE(Menu(handler), nullptr);
    CommonObjectContext* asking = Menu(handler)->GetChildContext();
    ASSERT_NE(asking, nullptr);
    auto asked = [this] { return std::count_if(log.begin(), log.end(), [](const std::string& line) {
                              return line.find("Enabled") != std::string::npos;
                          }); };
    EXPECT_EQ(asked(), 0);
    ASSERT_NE(asking->AddContext("", nullptr, 0, 0, 0, true), nullptr) << "a host line before the first opening";
    long loopID = 0;
    int onY = 0;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        std::vector<CommonObjectCollection*> lines = Lines(Opened(asking));
        EXPECT_EQ(asked(), opening);
        // The host's lines, then On and Loop.
        const size_t hostLines = opening == 1 ? 1 : 2;
        ASSERT_EQ(lines.size(), hostLines + 2);
        EXPECT_NE(ButtonOf(lines[hostLines]), nullptr) << "On";
        // On and Loop stand one line apart, and the second host line's place is taken again.
        EXPECT_EQ(lines[hostLines]->GetPos().y - lines[hostLines + 1]->GetPos().y, kLine);
        if (onY && opening == 3) {
            EXPECT_EQ(lines[hostLines]->GetPos().y, onY) << "the lines closed up";
        }
        onY = lines[hostLines]->GetPos().y;
        ASSERT_NE(asking->GetChildContext(), nullptr);
        EXPECT_EQ(asking->GetChildContext()->GetSiblingContext(), nullptr) << "one Loop";
        if (loopID) {
            EXPECT_EQ(CommonObjectBase::FindObjectByID(loopID), nullptr) << "the Loop of the last opening went";
        }
        loopID = asking->GetChildContext()->GetID();
        if (opening == 1) {
            ASSERT_NE(asking->AddContext("", nullptr, 0, 0, 0, true), nullptr) << "a host line while it is open";
        }
        asking->Close(true);
    }
}

// A line the host adds from a value function while a sub-menu fills is the host's: it stays at
// the next opening, as host lines do, and only the sub-menu's own lines come anew.
TEST_F(DescribedMenus, AHostLineAddedWhileASubMenuFillsStays)
{
    ActiveMenu* handler = page->MenuOn("Host", nullptr);
    ASSERT_NE(Menu(handler), nullptr);
    CommonObjectContext* asking = Menu(handler)->GetChildContext();
    ASSERT_NE(asking, nullptr);
    CommonObjectCollection* hostLine = nullptr;
    values.onCall = [&](const char* function) {
        if (std::string(function) == "Enabled" && !hostLine)
            hostLine = asking->AddContext("", nullptr, 0, 0, 0, true);
    };
    ASSERT_EQ(Lines(Opened(asking)).size(), 3u) << "the host's line, On and Loop";
    asking->Close(true);
    std::vector<CommonObjectCollection*> lines = Lines(Opened(asking));
    values.onCall = nullptr;
    ASSERT_NE(hostLine, nullptr);
    ASSERT_EQ(lines.size(), 3u) << "the host's line stayed";
    EXPECT_EQ(lines[0], hostLine);
    EXPECT_NE(ButtonOf(lines[1]), nullptr) << "On";
}

// A host opens a sub-menu directly and a value function its filling asks ends it: the filling
// stops there and nothing touches the sub-menu afterwards.
TEST_F(DescribedMenus, ASubMenuEndedByAValueFunctionWhileItFillsIsLeftAlone)
{
    ActiveMenu* handler = page->MenuOn("Host", nullptr);
    ASSERT_NE(Menu(handler), nullptr);
    CommonObjectContext* asking = Menu(handler)->GetChildContext();
    ASSERT_NE(asking, nullptr);
    values.onCall = [&](const char* function) {
        if (asking && std::string(function) == "Enabled") {
            CommonObjectContext* going = asking;
            asking = nullptr;
            delete going;
        }
    };
    CommonObjectContext* opened = Menu(handler)->GetChildContext();
    opened->Open(100, 100);
    values.onCall = nullptr;
    EXPECT_EQ(asking, nullptr);
    EXPECT_EQ(Menu(handler)->GetChildContext(), nullptr) << "the sub-menu left its menu";
    EXPECT_NE(Menu(handler), nullptr) << "the menu itself stays";
}

// More lines than one popup takes: the first kMenuLines lines show (a missing page button takes
// none), the cut is written to the trace log, and a current entry that was cut places nothing.
TEST_F(DescribedMenus, APopupTakesItsLinesUpToItsBudgetAndLogsTheCut)
{
    Page* inner = Inner();
    ASSERT_NE(inner, nullptr);
    ActiveMenu* none = inner->MenuOn("None", nullptr);
    ASSERT_FALSE(Lines(Menu(none)).empty());
    const int origin = Corner(none, Lines(Menu(none))[0]).y + kLine;

    ActiveMenu* tall = inner->MenuOn("Tall", nullptr);
    std::vector<CommonObjectCollection*> lines = Lines(Menu(tall));
    ASSERT_EQ(lines.size(), size_t(kMenuLines));
    EXPECT_EQ(Corner(tall, lines[0]).y + kLine, origin) << "placed as without a current entry";
    EXPECT_NE(std::string(TraceLog::GetLastLogEntry()).find("DynaMenu Tall: more than 1024 lines"), std::string::npos)
        << TraceLog::GetLastLogEntry();
}

// Offsets and margins of entries and sub-menus at INT_MIN, INT_MAX, 0 and -1: each part of a line
// lies within a menu's reach of its line, and the menus' widths stay within it.
TEST_F(DescribedMenus, ExtremeOffsetsAndMarginsAreHeldToTheCoordinateRange)
{
    CommonObjectContext* menu = Menu(page->MenuOn("Extreme", nullptr));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Lines(menu).size(), 8u);
    std::vector<CommonObjectContext*> popups{menu};
    for (CommonObjectContext* sub = menu->GetChildContext(); sub; sub = sub->GetSiblingContext())
        popups.push_back(Opened(sub));
    ASSERT_EQ(popups.size(), 5u);
    for (CommonObjectContext* popup : popups) {
        EXPECT_GT(popup->GetMenuWidth(), 0);
        EXPECT_LE(popup->GetMenuWidth(), 4096);
        for (CommonObjectCollection* line : Lines(popup)) {
            const POINT at = line->GetPos();
            for (ICommonObject* part = line->GetChild(); part; part = part->GetSibling()) {
                const POINT p = part->GetPos();
                EXPECT_LE(std::abs(int64_t(p.x) - at.x), 8192) << p.x;
                EXPECT_LE(std::abs(int64_t(p.y) - at.y), 8192) << p.y;
            }
        }
    }
}

// Sub-menus that each name the next four times: MenuOn builds one line and its sub-menu; each
// sub-menu opened gets its four lines; MenuOff, like the end of the opening page, deletes every
// sub-menu that was built.
TEST_F(DescribedMenus, AFanOfSubMenusFillsOnePopupAtATimeAndGoesWhole)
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
        CommonObjectContext* menu = Menu(opener->MenuOn("Fan", nullptr));
        ASSERT_NE(menu, nullptr);
        Built opened;
        opened.Walk(menu);
        EXPECT_EQ(opened.lines, 1u);
        EXPECT_EQ(opened.submenus.size(), 1u);
        // Down the first line of each level to the eighth, whose lines are E1.
        CommonObjectContext* level = menu->GetChildContext();
        for (int depth = 1; depth <= 8; ++depth) {
            ASSERT_NE(level, nullptr) << depth;
            EXPECT_EQ(Lines(Opened(level)).size(), 4u) << depth;
            level = level->GetChildContext();
        }
        EXPECT_EQ(level, nullptr);
        Built built;
        built.Walk(menu);
        EXPECT_EQ(built.lines, 1u + 8 * 4);
        EXPECT_EQ(built.submenus.size(), 1u + 7 * 4);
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

// A menu of a real application's size: 30 sub-menus of 40 distinct entries each, then "Quit", whose
// click switches the menu off: 1,231 lines from 1,231 records.
class LargeDescribedMenu : public DescribedMenus {
protected:
    static constexpr int kSubmenus = 30, kEntries = 40;
    static std::string Name(int submenu, int entry = 0)
    {
        return "S" + std::to_string(submenu) + (entry ? "." + std::to_string(entry) : "");
    }
    void Describe(DynaPageSpec& page) override
    {
        DescribedMenus::Describe(page);
        auto menus = page.menus, entries = page.menuEntries, submenus = page.submenus;
        page.menus = [menus](ArchiveWriter& w) {
            menus(w);
            std::vector<std::string> names;
            for (int i = 1; i <= kSubmenus; ++i)
                names.push_back(Name(i));
            DynaMenuSpec large;
            large.name = "Large";
            large.pictureNames = Pictures();
            for (const std::string& name : names)
                large.items.push_back({MenuItem::Submenu, name.c_str()});
            large.items.push_back(Item("Quit"));
            WriteDynaMenu(w, large);
        };
        page.menuEntries = [entries](ArchiveWriter& w) {
            entries(w);
            for (int i = 1; i <= kSubmenus; ++i)
                for (int j = 1; j <= kEntries; ++j) {
                    const std::string name = Name(i, j);
                    WriteDynaMenuEntry(w, Entry(name.c_str(), name.c_str()));
                }
            WriteDynaMenuEntry(w, Closing("Quit", "Large"));
        };
        page.submenus = [submenus](ArchiveWriter& w) {
            submenus(w);
            for (int i = 1; i <= kSubmenus; ++i) {
                std::vector<std::string> names;
                for (int j = 1; j <= kEntries; ++j)
                    names.push_back(Name(i, j));
                const std::string name = Name(i);
                DynaSubmenuSpec submenu;
                submenu.entry = Entry(name.c_str(), name.c_str());
                for (const std::string& entry : names)
                    submenu.items.push_back({MenuItem::Entry, entry.c_str()});
                WriteDynaSubmenu(w, submenu);
            }
        };
    }
};

TEST_F(LargeDescribedMenu, KeepsEveryLineAndEverySubMenuShowsItsOwnWhenItOpens)
{
    CommonObjectContext* menu = Menu(page->MenuOn("Large", nullptr));
    ASSERT_NE(menu, nullptr);
    std::vector<CommonObjectCollection*> lines = Lines(menu);
    ASSERT_EQ(lines.size(), size_t(kSubmenus + 1));
    int submenus = 0;
    for (CommonObjectContext* sub = menu->GetChildContext(); sub; sub = sub->GetSiblingContext()) {
        EXPECT_EQ(Lines(Opened(sub)).size(), size_t(kEntries)) << submenus;
        ++submenus;
    }
    EXPECT_EQ(submenus, kSubmenus);
    ASSERT_NE(ButtonOf(lines.back()), nullptr);
    ButtonOf(lines.back())->Click();
    EXPECT_EQ(page->FindMenu("Large"), nullptr) << "the last line is Quit";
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
