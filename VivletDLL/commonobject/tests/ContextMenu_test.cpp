/*
 * Checks pop-up menus on a live page: tests build menus, add lines, move and press the mouse, let
 * time pass, then read positions, sizes and drawn pixels back. The fixture adds a glyph font to
 * the base page so that drawn text can be read as characters. Coordinates grow upward, so a menu's
 * position is its bottom-left corner and its top edge has the larger y. MakeMenu without arguments
 * puts the top-left corner at (20, 120). A test that deletes a menu passed to Keep also pops it
 * from widgets, while a menu given to an ActiveMenu goes with that handler.
 */
#include "ContextMenuPage.h"
#include "GlyphFont.h"
#include "PageElementRecords.h"
#include "ScreenDataFiles.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectButton.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/OnButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The page also has the button "Entry" and the text style "Item" in the glyph font.
class ContextMenus : public ContextMenuPage {
protected:
    std::vector<ButtonAt> Buttons() override { return {{"Entry", 0, 0}}; }
    void Describe(DynaPageSpec& description) override
    {
        description.baseObjects = {"Glyphs"};
        // Both writers capture this and use glyphFont when they are run, so the fixture has to
        // outlive the description.
        description.texts = [this](ArchiveWriter& w) {
            DynaTextSpec item;
            item.name = "Item";
            item.font = [this](ArchiveWriter& w) { glyphFont.WriteFont(w); };
            WriteDynaText(w, item);
        };
    }
    void DescribeProject(ProjectSpec& spec) override
    {
        spec.spriteSets = [this](ArchiveWriter& w) { glyphFont.WriteSpriteSet(w); };
    }
    void BeforePage() override
    {
        // A single raw record carries the font's rows, and the count given to Kwc is the number of
        // those rows.
        ScreenDataFiles::KwcRecord raw;
        raw.raw = glyphFont.rows;
        Write(ScreenDataFiles::Kwc(static_cast<uint32_t>(glyphFont.rows.size()), {raw}), "glyphs.KWC");
    }
    // Needs the page to exist with the "Item" style from Describe, since neither step of the
    // lookup is checked for null.
    Font* ItemFont() { return page->GetDynaPage()->SearchText("Item")->GetFont(); }
    // The characters drawn on row y between x0 and x1.
    std::string TextOn(int y, int x0, int x1)
    {
        // A glyph pixel holds the character code in its first byte and kGlyphGreen in its second.
        // A character is therefore added once for each matching pixel, so callers compare with the
        // empty string instead of the exact text. Both x0 and x1 are included.
        std::string text;
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* p = page->GetScreen()->GetPicture()->GetDataRow(y, x);
            if (p && p[1] == kGlyphGreen)
                text += char(p[0]);
        }
        return text;
    }

    GlyphFont glyphFont;

    // Reads from y0 up to y1, so the string starts with the bottom cap and ends with the top cap.
    std::string ColumnOf(int x, int y0, int y1)
    {
        return Column(x, y0, y1, {{'t', kTop}, {'l', kLine}, {'h', kLit}, {'b', kBottom}, {'s', kSeparator}, {'i', kIcon}});
    }
    // Caps and separators have no letter here, so this is meant for rows that cross a line.
    std::string RowOf(int y, int x0, int x1)
    {
        return Row(y, x0, x1, {{'l', kLine}, {'h', kLit}, {'i', kIcon}});
    }
    // The events of one code the object saw, by their data words.
    static std::vector<long> Seen(const RecordingObject* object, unsigned code)
    {
        // Keeps the order of arrival, so comparing with a one-element vector also proves that the
        // event came exactly once.
        std::vector<long> data;
        for (const SeenEvent& e : object->seen)
            if (e.code == code)
                data.push_back(long(e.data));
        return data;
    }
    // A sub-menu line showing "icon" at (5, 2) with the arrow, and one line in the sub-menu.
    CommonObjectContext* AddSubMenuWithLine(CommonObjectContext* menu)
    {
        // The result is null when the menu has no line picture, and then no line is added to the
        // sub-menu either.
        CommonObjectContext* sub = menu->AddSubMenu(Pic("icon"), 5, 2, nullptr, nullptr, 0, 0, 0, Pic("arrow"), 4, 0,
                                                    false, 5, true, -1, "");
        if (sub)
            AddIconLine(sub);
        return sub;
    }
};

TEST_F(ContextMenus, NegativeCoordinatesPlaceTheTopLeftCornerAgainstTheMouse)
{
    // With the mouse at (100, 80), x = -1 gives 100 - 15 = 85. For y, -1 puts the top edge 15 px
    // above the mouse, at 95, and -2 puts it 10 px below, at 70. Positive values are used as they
    // are.
    struct Case {
        int x, y, left, top;
    } cases[] = {{-1, -1, 85, 95}, {-1, -2, 85, 70}, {30, 60, 30, 60}};
    Move(100, 80);
    for (const Case& c : cases) {
        CommonObjectContext* menu = Keep(MakeMenu({.x = c.x, .y = c.y}));
        EXPECT_EQ(menu->GetPos().x, c.left) << c.x << "," << c.y;
        EXPECT_EQ(Top(menu), c.top) << c.x << "," << c.y;
        EXPECT_TRUE(menu->IsOpen());
    }
}

TEST_F(ContextMenus, LinesStackDownwardBetweenTheCapsOnTheirRowPictures)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    CommonObjectCollection* first = AddIconLine(menu);
    CommonObjectCollection* second = AddIconLine(menu);
    ASSERT_TRUE(first && second);
    // The children run from the bottom cap upward through the lines, newest first. Other tests
    // rely on this order to reach the newest line as the first child's sibling.
    EXPECT_EQ(menu->GetChild()->GetSibling(), second) << "the newest line sits right behind the bottom cap";
    EXPECT_EQ(Top(menu), 120) << "the top edge stays where it was asked for";
    EXPECT_EQ(menu->GetHeight(), 2 * kCap + 2 * kLineHeight);
    // The first line's bottom is at 120 - 3 - 10 = 107 and the second's at 97, so the menu grows
    // downward while its top stays fixed.
    EXPECT_GT(first->GetPos().y, second->GetPos().y);
    Tick();
    const int bottom = 120 - menu->GetHeight();
    // Column 21 passes left of the icons, which start at 20 + 5 = 25, so it shows just the
    // backgrounds. Column 30 cuts through the icons.
    EXPECT_EQ(ColumnOf(21, bottom, 119), "bbb" + std::string(2 * kLineHeight, 'l') + "ttt");
    // Per line, from the bottom: 2 px of background, the 6 px icon, then 2 px of background.
    // Between the two icons the gaps meet as 4 px.
    EXPECT_EQ(ColumnOf(30, bottom, 119), "bbblliiiiiilllliiiiiillttt") << "each line shows its picture 2 px up";
}

TEST_F(ContextMenus, AWiderLineWidensEveryRowPictureAndSoEveryLine)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    AddIconLine(menu);
    // The width is the picture's offset, its width and the right margin: 5 + 20 + 5 = 30, and 70
    // for the 60 px picture.
    EXPECT_EQ(menu->GetMenuWidth(), 5 + 20 + 5);
    AddIconLine(menu, "wide");
    EXPECT_EQ(menu->GetMenuWidth(), 5 + 60 + 5);
    // Pressed and highlighted pictures must widen too, or a line would change its width when its
    // state changes.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(menu->GetRowPicture(row)->GetXSize(), 70) << "row " << row;
    EXPECT_EQ(menu->GetWidth(), 70);
    Tick();
    // The first line, its row 1 px above its bottom, below the icon.
    const int firstLine = 120 - kCap - kLineHeight;
    // The row covers x 20 to 90, which is 71 pixels. The last one lies just past the 70 px menu
    // and shows as a dot.
    EXPECT_EQ(RowOf(firstLine + 1, 20, 90), std::string(70, 'l') + ".");
}

TEST_F(ContextMenus, ASeparatorNeverFollowsASeparator)
{
    CommonObjectContext* plain = Keep(MakeMenu());
    AddIconLine(plain);
    // A separator is refused until SetSeparatorPic has been called, even when there is a line
    // above it.
    EXPECT_EQ(plain->AddSeparator(), nullptr) << "no separator picture";

    CommonObjectContext* menu = Keep(MakeMenu());
    menu->SetSeparatorPic("sep_l", "sep_m", "sep_r");
    AddIconLine(menu);
    const int height = menu->GetHeight();
    EXPECT_NE(menu->AddSeparator(), nullptr);
    EXPECT_EQ(menu->GetHeight(), height + kSeparatorHeight);
    // The refused call returns null and leaves no second strip, which the column below confirms.
    EXPECT_EQ(menu->AddSeparator(), nullptr) << "right after another";
    AddIconLine(menu);
    EXPECT_NE(menu->AddSeparator(), nullptr) << "a line in between allows it";
    EXPECT_EQ(Top(menu), 120);
    Tick();
    const int bottom = 120 - menu->GetHeight();
    // From the bottom: cap, second separator, second line, first separator, first line, cap. The
    // height is 3 + 2 + 10 + 2 + 10 + 3 = 30.
    EXPECT_EQ(ColumnOf(21, bottom, 119), "bbbss" + std::string(kLineHeight, 'l') + "ss" +
                                             std::string(kLineHeight, 'l') + "ttt");
}

TEST_F(ContextMenus, WithoutALinePictureNothingIsAddedButTheCapsShow)
{
    // The name "missing" matches no picture, so the line rows cannot be made. A valid separator
    // picture is set anyway, to show that separators depend on the line picture as well.
    CommonObjectContext* menu = Keep(MakeMenu({.line = "missing"}));
    menu->SetSeparatorPic("sep_l", "sep_m", "sep_r");
    EXPECT_EQ(menu->GetRowPicture(1), nullptr);
    EXPECT_EQ(AddIconLine(menu), nullptr);
    EXPECT_EQ(menu->AddContext("Entry", Pic("icon"), 5, 2, 5, true), nullptr);
    EXPECT_EQ(AddSubMenuWithLine(menu), nullptr);
    EXPECT_EQ(menu->AddSeparator(), nullptr);
    EXPECT_EQ(menu->GetChildContext(), nullptr);
    Tick();
    // Two caps of 3 px make a menu 6 px high, so it reaches from 114 to 119.
    EXPECT_EQ(ColumnOf(21, 114, 119), "bbbttt");
}

TEST_F(ContextMenus, TextLinesWidenTheMenuByTheirTextOnTheLinesBaseline)
{
    // "AAAAAA" is 23 px wide, "Ai" 5 px.
    struct Case {
        const char* form;
        // The width is the text's offset, the text's width and the right margin. In the last case
        // the text needs 7 + 23 + 5 = 35, more than the 30 its icon needs, so the text decides.
        int width;
    } cases[] = {{"style", 5 + 23 + 5}, {"style and picture", 5 + 23 + 5}, {"font", 5 + 23 + 5},
                 {"sub-menu by style", 5 + 5 + 5}, {"sub-menu by font", 7 + 23 + 5}};
    for (const Case& c : cases) {
        CommonObjectContext* menu = Keep(MakeMenu());
        const std::string form = c.form;
        void* made = nullptr;
        if (form == "style")
            made = menu->AddContext("Entry", "Item", "AAAAAA", 5, 2, 5, true, -1);
        else if (form == "style and picture")
            made = menu->AddContext("Entry", Pic("arrow"), 5, 2, "Item", "AAAAAA", 5, 2, 5, true, -1);
        else if (form == "font")
            made = menu->AddContext(LiveButton(), nullptr, 0, 0, ItemFont(), "AAAAAA", 0, 5, 2, 5, true, -1);
        else if (form == "sub-menu by style")
            made = menu->AddSubMenu("arrow", "Item", "Ai", 5, 2, 5, "");
        else
            made = menu->AddSubMenu(Pic("icon"), 5, 2, ItemFont(), "AAAAAA", 0, 7, 2, Pic("arrow"), 4, 0, false, 5,
                                    true, -1, "");
        ASSERT_NE(made, nullptr) << form;
        EXPECT_EQ(menu->GetMenuWidth(), c.width) << form;
        Tick();
        // The line's bottom at 107, the text 2 px up and lifted by the font's descent of 1.
        EXPECT_NE(TextOn(107 + 2 + 1, 20, 20 + c.width), "") << form;
        // One row lower must be empty. Together with the check above, this pins the text's lowest
        // row at 110 instead of merely finding text somewhere in the line.
        EXPECT_EQ(TextOn(107 + 2, 20, 20 + c.width), "") << form;
        delete menu;
        // The menu just deleted was the last one kept, so its entry is the one to drop.
        widgets.pop_back();
        Tick();
    }
}

TEST_F(ContextMenus, AFontLinesColourIsTheTextWidgetsPackedForm)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    // The three upper bytes, 0x32, 0x64 and 0xC8, turn up in that order in the pixel; the low byte
    // 0x01 does not. The text starts at x = 20 + 5 = 25, with its lowest row at 107 + 3 = 110.
    menu->AddContext(LiveButton(), nullptr, 0, 0, ItemFont(), "i", 0x3264C801, 5, 2, 5, true, -1);
    Tick();
    const uint8_t* p = page->GetScreen()->GetPicture()->GetDataRow(107 + 3, 25);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{0x32, 0x64, 0xC8}));
}

TEST_F(ContextMenus, ClosingParksTheMenuAndOpeningAtZeroBringsItBackExactly)
{
    CommonObjectContext* menu = Keep(MakeMenu({.x = 33, .y = 101}));
    AddIconLine(menu);
    const POINT before = menu->GetPos();
    // Closing moves the menu by kParkOffset on both axes instead of destroying it, so it can still
    // take lines and be opened again.
    menu->Close(false);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(menu->GetPos().x, before.x + CommonObjectContext::kParkOffset);
    EXPECT_EQ(menu->GetPos().y, before.y + CommonObjectContext::kParkOffset);
    AddIconLine(menu, "wide");
    const int height = menu->GetHeight();
    // Here (0, 0) means the place where the menu was before it was parked, not the page's corner.
    // The line added meanwhile made the menu 26 px high, so its bottom is now 101 - 26 = 75 while
    // the top edge is still at 101.
    menu->Open(0, 0);
    EXPECT_EQ(menu->GetPos().x, before.x) << "a line added while closed keeps it parked";
    EXPECT_EQ(menu->GetPos().y, 101 - height);
}

TEST_F(ContextMenus, AMenuNeverEnteredClosesAfterTwoSecondsAndTellsItsNotifier)
{
    auto* notifier = Keep(new RecordingObject);
    // The mouse is put well away from the menu first, so the menu counts as never entered.
    Move(150, 20);
    CommonObjectContext* menu = Keep(MakeMenu({.notifier = notifier->GetID()}));
    AddIconLine(menu);
    Advance(1999);
    EXPECT_TRUE(menu->IsOpen());
    // This brings the total to 2001 ms, just past the limit that 1999 ms stayed below.
    Advance(2);
    EXPECT_FALSE(menu->IsOpen());
    // The event's data word is the ID of the menu that closed, so one notifier can tell several
    // menus apart.
    EXPECT_EQ(Seen(notifier, EVT_CO_MENU_CLOSED), std::vector<long>{menu->GetID()});
    EXPECT_GT(menu->GetPos().x, 5000);

    CommonObjectContext* kept = Keep(MakeMenu());
    kept->SetCloseDeadline(CommonObjectContext::kNeverClose);
    Advance(10000);
    EXPECT_TRUE(kept->IsOpen()) << "a menu told never to close stays";
}

TEST_F(ContextMenus, AMenuTheMouseLeftClosesAfterItsDelay)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    AddIconLine(menu);
    // With one line the menu covers y 104 to 120 and x 20 to 50, so (30, 110) is inside. Being
    // inside removes the deadline altogether, which is why 5000 ms may pass.
    Move(30, 110);
    Advance(5000);
    EXPECT_TRUE(menu->IsOpen()) << "the mouse is inside";
    EXPECT_EQ(menu->GetCloseDeadline(), CommonObjectContext::kNoDeadline);
    // One pixel above the top edge is already outside and starts a delay of 250 ms, checked here
    // from both sides at 249 and 251.
    Move(20, 121);
    Advance(249);
    EXPECT_TRUE(menu->IsOpen());
    Advance(2);
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(ContextMenus, ASubMenuOpensBesideItsLineAndKeepsItsParentOpen)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    CommonObjectContext* sub = AddSubMenuWithLine(menu);
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->IsOpen());
    EXPECT_EQ(menu->GetChildContext(), sub);
    EXPECT_EQ(sub->GetParentContext(), menu);
    const int lineTop = 120 - kCap;
    // The line covers y 107 to 117, so y = 112 is its middle. Hovering is enough to open the
    // sub-menu; no press is needed.
    Move(30, lineTop - 5);
    Tick();
    ASSERT_TRUE(sub->IsOpen());
    EXPECT_EQ(menu->GetActiveChildContext(), sub);
    // The parent's right edge is at 50, so the sub-menu starts at 35 and overlaps its parent by 15
    // px.
    EXPECT_EQ(sub->GetPos().x, 20 + 30 - 15) << "15 px left of the line's right edge";
    EXPECT_EQ(Top(sub), lineTop + 8) << "8 px above the line's top";
    EXPECT_EQ(menu->GetContextIDFromMaskID(menu->GetActiveMaskID()), sub->GetID());
    EXPECT_EQ(RowOf(lineTop - 1, 20, 23), "hhhh") << "the hovered line shows row 3";
    Advance(1000);
    EXPECT_EQ(sub->GetCloseDeadline(), CommonObjectContext::kNoDeadline) << "the line counts as inside the sub-menu";

    // Into the part of the sub-menu beside the parent.
    Move(60, lineTop + 2);
    Tick();
    EXPECT_EQ(menu->GetActiveMaskID(), 0);
    EXPECT_EQ(RowOf(lineTop - 1, 20, 23), "llll");
    Advance(1000);
    EXPECT_TRUE(sub->IsOpen());
    EXPECT_EQ(sub->GetCloseDeadline(), CommonObjectContext::kNoDeadline);
    EXPECT_TRUE(menu->IsOpen()) << "its time has passed, but a sub-menu is open";

    Move(150, 20);
    // The first step uses up the sub-menu's 250 ms. The second gives the parent a further step,
    // since an open sub-menu holds it open.
    Advance(251);
    Advance(1);
    EXPECT_FALSE(sub->IsOpen());
    EXPECT_FALSE(menu->IsOpen());
}

TEST_F(ContextMenus, TheSubMenuIDOfAMaskIsFoundThroughItsLineOnly)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    CommonObjectCollection* line = AddIconLine(menu);
    CommonObjectContext* sub = AddSubMenuWithLine(menu);
    ASSERT_TRUE(line && sub);
    auto* subLine = dynamic_cast<CommonObjectCollection*>(menu->GetChild()->GetSibling());
    ASSERT_NE(subLine, nullptr);
    ICommonObject* mask = subLine->GetChild();
    // The mask is the last child of the sub-menu's line, so the loop runs to the end of the
    // sibling chain.
    while (mask->GetSibling())
        mask = mask->GetSibling();
    const struct {
        long id;
        long expected;
    } cases[] = {{0, 0}, {999999, 0}, {menu->GetChild()->GetID(), 0}, {line->GetChild()->GetID(), 0},
                 {mask->GetID(), sub->GetID()}};
    for (const auto& c : cases)
        EXPECT_EQ(menu->GetContextIDFromMaskID(c.id), c.expected) << c.id;
}

TEST_F(ContextMenus, AMenuIsKeptInsideItsPage)
{
    struct Case {
        // With one line the menu is 30 by 16. The first case is pushed back from the right and top
        // edges. In the second the bottom would be 10 - 16 = -6 and is raised to 0. The third fits
        // and stays at 120 - 16 = 104.
        int x, y, left, bottom;
    } cases[] = {{190, 160, W - 30, H - 16}, {5, 10, 5, 0}, {20, 120, 20, 104}};
    for (const Case& c : cases) {
        CommonObjectContext* menu = Keep(MakeMenu({.x = c.x, .y = c.y}));
        AddIconLine(menu);
        EXPECT_EQ(menu->GetPos().x, c.left) << c.x << "," << c.y;
        EXPECT_EQ(menu->GetPos().y, c.bottom) << c.x << "," << c.y;
    }
}

TEST_F(ContextMenus, ASubMenuWithoutRoomOnTheRightOpensOnItsParentsLeft)
{
    // The menu's right edge is at W - 5, so a sub-menu on the right would reach from W - 20 to W +
    // 10, beyond the page. On the left it keeps the same 15 px overlap and starts at W - 50.
    CommonObjectContext* menu = Keep(MakeMenu({.x = W - 35}));
    CommonObjectContext* sub = AddSubMenuWithLine(menu);
    ASSERT_NE(sub, nullptr);
    Move(W - 20, 112);
    Tick();
    ASSERT_TRUE(sub->IsOpen());
    EXPECT_EQ(sub->GetPos().x, W - 35 - 30 + 15);
}

TEST_F(ContextMenus, TheMenuShowsItsHelpTopicWhileOpenAndPutsBackTheOneItDisplaced)
{
    // The empty topic is tried as well, because putting back "no topic" must work like putting
    // back a named one.
    for (const char* before : {"", "PageTopic"}) {
        ContextHelpManager::SetOverrideHelp(before);
        CommonObjectContext* menu = Keep(MakeMenu({.help = "MenuTopic"}));
        EXPECT_STREQ(ContextHelpManager::GetOverrideHelp(), "MenuTopic");
        menu->Close(true);
        EXPECT_STREQ(ContextHelpManager::GetOverrideHelp(), before);
        menu->Open(0, 0);
        EXPECT_STREQ(ContextHelpManager::GetOverrideHelp(), "MenuTopic");
        // The menu is open again at this point, so the destructor itself has to restore the topic.
        delete menu;
        widgets.pop_back();
        EXPECT_STREQ(ContextHelpManager::GetOverrideHelp(), before) << "destruction puts it back too";
    }
}

TEST_F(ContextMenus, ADisabledLineNeitherHighlightsNorClicks)
{
    auto* receiver = Keep(new RecordingObject);
    CommonObjectContext* menu = Keep(MakeMenu());
    AddIconLine(menu, "icon", receiver->GetID(), false);
    Move(22, 110);
    Press(22, 110, true);
    Press(22, 110, false);
    // Both the press and the release land on the line, so a click would have been reported had the
    // line been enabled.
    EXPECT_TRUE(Seen(receiver, EVT_CO_CLICKED).empty());
    EXPECT_EQ(RowOf(108, 20, 23), "llll");
}

TEST_F(ContextMenus, ALineReplacedFromItsOwnClickStaysInPlace)
{
    auto* receiver = Keep(new RecordingObject);
    CommonObjectContext* menu = Keep(MakeMenu());
    CommonObjectCollection* line = AddIconLine(menu, "icon", receiver->GetID());
    AddIconLine(menu);
    const POINT at = line->GetPos();
    CommonObjectCollection* replaced = nullptr;
    receiver->handler = [&](COEvent* e) {
        // The replacement happens while the line's own click is still being delivered, so the line
        // object must survive it. That is why the same pointer is expected back, with new
        // contents.
        if (e->code == EVT_CO_CLICKED)
            replaced = menu->ReplaceActiveLine("Entry", Pic("wide"), 5, 2, "", nullptr, 0, 0, 5);
        return true;
    };
    Move(22, 110);
    Press(22, 110, true);
    Press(22, 110, false);
    EXPECT_EQ(replaced, line);
    EXPECT_EQ(line->GetPos().x, at.x);
    EXPECT_EQ(line->GetPos().y, at.y);
    EXPECT_EQ(menu->GetMenuWidth(), 70);
    auto* background = dynamic_cast<CommonObjectButton*>(line->GetChild());
    ASSERT_NE(background, nullptr);
    // The line's background now works with the page's own "Entry" button instead of the one the
    // line was built with.
    EXPECT_EQ(background->GetOnButton(), page->GetOnButton("Entry"));
    Tick();
    // A line is active just while it is being clicked, so after the release there is nothing left
    // to replace.
    EXPECT_EQ(menu->FindActiveLine(), nullptr);
    EXPECT_EQ(menu->ReplaceActiveLine("Entry", "", "x", 0, 0, 0), nullptr) << "no line is active";
}

TEST_F(ContextMenus, TheLineBeingClickedIsFoundAndReplacedInTheOpenSubMenu)
{
    CommonObjectContext* menu = Keep(MakeMenu());
    CommonObjectContext* sub = AddSubMenuWithLine(menu);
    ASSERT_NE(sub, nullptr);
    // The first move opens the sub-menu from its line. The second enters the sub-menu's own line,
    // which covers y 112 to 122.
    Move(30, 112);
    Move(60, 115);
    ASSERT_TRUE(sub->IsOpen());
    // Hovering does not make a line active; the press below does.
    EXPECT_EQ(menu->FindActiveLine(), nullptr);
    Press(60, 115, true);
    CommonObjectCollection* pressed = sub->FindActiveLine();
    ASSERT_NE(pressed, nullptr);
    // The parent's search continues into its open sub-menu, so callers can start at the outermost
    // menu. FindFocusLine on the parent still finds nothing.
    EXPECT_EQ(menu->FindActiveLine(), pressed);
    EXPECT_EQ(menu->FindFocusLine(), nullptr);
    EXPECT_EQ(menu->ReplaceActiveLine("Entry", Pic("wide"), 5, 2, "", nullptr, 0, 0, 5), pressed);
    // The replacement widens the menu that holds the line to 5 + 60 + 5 = 70 and leaves the parent
    // at 30.
    EXPECT_EQ(sub->GetMenuWidth(), 70);
    EXPECT_EQ(menu->GetMenuWidth(), 30);
    Press(60, 115, false);
    Tick();
}

// A made-up address that stands for a menu entry. The entry runner below ignores its argument, so
// the pointer must never be followed.
DynaMenuEntry* const kEntry = reinterpret_cast<DynaMenuEntry*>(static_cast<intptr_t>(0x1000));

TEST_F(ContextMenus, AMenuSwitchedOffFromItsLinesClickGoesWithItsHandler)
{
    ActiveMenu::SetEntryRunner([](DynaMenuEntry*, Page* on) { on->MenuOff("File"); });
    auto* handler = new ActiveMenu(page, "File");
    // Neither menu nor handler goes through Keep, because switching the menu off destroys them and
    // the fixture must not hold them as well.
    CommonObjectContext* menu = MakeMenu({.notifier = handler->GetID()});
    const long menuID = menu->GetID();
    handler->SetContextMenu(menu);
    OnButtonWithClick* button = LiveButton(handler->GetID());
    CommonObjectCollection* line =
        menu->AddContext(button, Pic("icon"), 5, 2, nullptr, nullptr, 0, 0, 0, 5, true, -1);
    ASSERT_NE(line, nullptr);
    // The button reports the line's ID as the sender, and AddEntryHandler files the entry under
    // the same ID. The two must match for the click to reach the runner.
    button->SetSender(line->GetID());
    handler->AddEntryHandler(int(line->GetID()), kEntry, page);
    page->MenuOn("File", handler);
    Move(22, 110);
    Press(22, 110, true);
    Press(22, 110, false);
    // The runner is static and would otherwise stay in place for later tests.
    ActiveMenu::SetEntryRunner(nullptr);
    EXPECT_EQ(page->FindMenu("File"), nullptr);
    // The page forgets the menu at once, but the objects may still be in use by the click, so they
    // are looked up after a tick.
    Tick();
    EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr) << "gone with its handler";
}

TEST_F(ContextMenus, AMenuThatClosesByItselfIsSwitchedOffWithItsHandler)
{
    auto* handler = new ActiveMenu(page, "File");
    CommonObjectContext* menu = MakeMenu({.notifier = handler->GetID()});
    const long menuID = menu->GetID(), handlerID = handler->GetID();
    handler->SetContextMenu(menu);
    AddIconLine(menu);
    page->MenuOn("File", handler);
    Move(150, 20);
    // Just past the 2000 ms allowed to a menu that was never entered. The handler is the menu's
    // notifier, so the closing event is what makes it switch itself off.
    Advance(2001);
    EXPECT_EQ(page->FindMenu("File"), nullptr);
    Tick();
    EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr);
    EXPECT_EQ(CommonObjectBase::FindObjectByID(handlerID), nullptr);
}

} // namespace
