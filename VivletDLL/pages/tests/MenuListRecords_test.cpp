// Menu, menu-entry, sub-menu and scroll-list descriptions as the archive gives them.
#include "core/SimpString.h"
#include "pages/DynaMenu.h"
#include "pages/DynaMenuEntry.h"
#include "pages/DynaScrollList.h"

#include "DescriptionLoad.h"
#include "MenuListRecords.h"
#include "TextSourceRecords.h"

#include <climits>
#include <cstring>
#include <functional>

namespace {

using MenuListRecords = DescriptionLoad;

// Name and text are the same so that a test can recognise an entry by either one.
DynaMenuEntrySpec Entry(const char* name)
{
    DynaMenuEntrySpec e;
    e.name = name;
    e.text = name;
    return e;
}

TEST_F(MenuListRecords, MenuRecordWithItemsOfEveryKind)
{
    DynaMenuSpec spec;
    spec.name = "File";
    // The list in the spec counts from 0 while GetPictureName counts from 1, so index 3 is read
    // back as picture 4 and index 15 as picture 16.
    spec.pictureNames = {"top-l", "top-m", "top-r", "line-l"};
    // Fills up to the 18 pictures of a menu with null names, which read back as empty strings.
    spec.pictureNames.resize(18, nullptr);
    spec.pictureNames[15] = "sep-l";
    spec.pictureNames[17] = "sep-r";
    spec.x = -1;
    spec.y = 40;
    spec.currentEntryName = "Save";
    spec.zOrder = 7;
    spec.closeDelay = 500;
    spec.helpText = "file-help";
    // Each item gives its kind (0 entry, 1 separator, 2 sub-menu), name, current flag, current
    // function and that function's argument. Whatever is left out takes the spec's default, so the
    // separator is its kind alone.
    spec.items = {{0, "Open", false, "IsOpen", "arg"}, {1}, {2, "Recent"}, {0, "Save", true}};
    ArchiveWriter w;
    WriteDynaMenu(w, spec);
    auto* menu = Read<DynaMenu>(w);
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->GetName(), "File");
    EXPECT_STREQ(menu->GetElementName(), "File");
    EXPECT_EQ(menu->GetPictureName(1, nullptr), "top-l");
    EXPECT_EQ(menu->GetPictureName(4, nullptr), "line-l");
    EXPECT_EQ(menu->GetPictureName(5, nullptr), "");
    EXPECT_EQ(menu->GetPictureName(16, nullptr), "sep-l");
    EXPECT_EQ(menu->GetPictureName(18, nullptr), "sep-r");
    // One past the last picture: an index out of range gives an empty name and must not read
    // beyond the array.
    EXPECT_EQ(menu->GetPictureName(19, nullptr), "");
    EXPECT_EQ(menu->GetX(), -1);
    EXPECT_EQ(menu->GetY(), 40);
    EXPECT_EQ(menu->GetCurrentEntryName(nullptr), "Save");
    EXPECT_EQ(menu->GetZOrder(), 7);
    EXPECT_EQ(menu->GetCloseDelay(), 500);
    EXPECT_EQ(menu->GetHelpText(nullptr), "file-help");
    const auto& items = menu->GetItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Kind, MenuItem::Entry);
    EXPECT_EQ(SimpString::Char(items[0].ItemName, nullptr, nullptr), "Open");
    EXPECT_STREQ(items[0].CurrentFunc, "IsOpen");
    EXPECT_EQ(SimpString::Char(items[0].CurrentFuncArg, nullptr, nullptr), "arg");
    EXPECT_EQ(items[1].Kind, MenuItem::Separator);
    // A separator has no name object at all, so code that walks the items has to look at the kind
    // or test for null before it uses ItemName.
    EXPECT_EQ(items[1].ItemName, nullptr);
    EXPECT_EQ(items[2].Kind, MenuItem::Submenu);
    EXPECT_EQ(SimpString::Char(items[2].ItemName, nullptr, nullptr), "Recent");
    EXPECT_FALSE(items[2].IsCurrent);
    EXPECT_TRUE(items[3].IsCurrent);
    // A function that was not given is a null pointer, not an empty string.
    EXPECT_EQ(items[3].CurrentFunc, nullptr);
}

TEST_F(MenuListRecords, EntryAndSubmenuRecords)
{
    DynaMenuEntrySpec entry = Entry("Open");
    entry.clickSeq = WriteEmptySequence;
    entry.pictureFunc = "ShowPic";
    entry.pictureFuncArg = "p";
    entry.enableFunc = "CanOpen";
    entry.enableFuncArg = "e";
    entry.buttonName = "OpenButton";
    entry.fontName = "Arial";
    entry.colour = 0x00FF0000;
    entry.disabledColour = 0x00808080;
    entry.textX = 3;
    entry.textY = 4;
    entry.pictureName = "icon";
    entry.pictureX = 5;
    entry.pictureY = 6;
    // Both flags are set to 0 because a spec left alone gives an enabled entry, as the sub-menu
    // below shows; a reader that skipped the field would otherwise go unnoticed.
    entry.reserved = 0;
    entry.enabled = 0;
    entry.rightMargin = 9;
    DynaSubmenuSpec sub;
    sub.entry = Entry("Recent");
    sub.subHelpText = "recent-help";
    sub.arrowPictureName = "arrow";
    sub.arrowRightMargin = 20;
    // The flag decides whether the y value is in the record at all, so the two have to be set
    // together.
    sub.arrowYGiven = 1;
    sub.arrowY = 2;
    sub.items = {{0, "One", true}, {1}, {2, "More"}};
    ArchiveWriter w;
    // Both records go into one stream and must be read back in this order: Read opens it and takes
    // the first object, Next carries on from where that one ended.
    WriteDynaMenuEntry(w, entry);
    WriteDynaSubmenu(w, sub);
    auto* e = Read<DynaMenuEntry>(w);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetName(), "Open");
    EXPECT_NE(e->GetClickSeq(), nullptr);
    EXPECT_STREQ(e->GetPictureFunc(), "ShowPic");
    EXPECT_EQ(e->GetPictureFuncArg(nullptr), "p");
    EXPECT_STREQ(e->GetEnableFunc(), "CanOpen");
    EXPECT_EQ(e->GetEnableFuncArg(nullptr), "e");
    EXPECT_EQ(e->GetButtonName(nullptr), "OpenButton");
    EXPECT_EQ(e->GetText(nullptr), "Open");
    EXPECT_EQ(e->GetFontName(nullptr), "Arial");
    EXPECT_EQ(e->GetColour(), 0x00FF0000);
    EXPECT_EQ(e->GetDisabledColour(), 0x00808080);
    EXPECT_EQ(e->GetTextX(), 3);
    EXPECT_EQ(e->GetTextY(), 4);
    // The spec above sets no wrap, so this is the value an entry has when none is given.
    EXPECT_EQ(e->GetWrap(), -1);
    EXPECT_EQ(e->GetPictureName(nullptr), "icon");
    EXPECT_EQ(e->GetPictureX(), 5);
    EXPECT_EQ(e->GetPictureY(), 6);
    EXPECT_FALSE(e->GetReserved());
    EXPECT_FALSE(e->GetEnabled());
    EXPECT_EQ(e->GetRightMargin(), 9);

    auto* s = Next<DynaSubmenu>();
    ASSERT_NE(s, nullptr);
    // A sub-menu's record contains a whole entry record, so the name, text and enabled flag asked
    // for here come from the entry part and the rest from the sub-menu's own fields.
    EXPECT_STREQ(s->GetElementName(), "Recent");
    EXPECT_EQ(s->GetText(nullptr), "Recent");
    EXPECT_TRUE(s->GetEnabled());
    EXPECT_EQ(s->GetSubHelpText(nullptr), "recent-help");
    EXPECT_EQ(s->GetArrowPictureName(nullptr), "arrow");
    EXPECT_EQ(s->GetArrowRightMargin(), 20);
    EXPECT_TRUE(s->GetArrowYGiven());
    EXPECT_EQ(s->GetArrowY(), 2);
    const auto& items = s->GetSubItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].IsCurrent);
    EXPECT_EQ(items[0].CurrentFunc, nullptr) << "sub-menu items carry no current function";
    EXPECT_EQ(items[1].Kind, MenuItem::Separator);
    EXPECT_EQ(SimpString::Char(items[2].ItemName, nullptr, nullptr), "More");
}

// The entry class's word governs the entry record inside a sub-menu, so whichever comes first
// carries it, and each class's word appears once per load.
TEST_F(MenuListRecords, SchemaWordsOncePerLoadInEitherOrder)
{
    for (bool submenuFirst : {false, true}) {
        // Each pass stands for a load of its own. Without the reset the registry would still know
        // the versions from the pass before, and the words at the start of this stream would be
        // read as data.
        SchemaVersionRegistry::ResetAll();
        DynaSubmenuSpec sub;
        sub.entry = Entry("Sub");
        sub.arrowYGiven = 0;
        sub.arrowY = 77; // not written
        sub.items = {{0, "Leaf"}};
        // The second sub-menu and the second entry come when both classes are already known, so
        // their records carry no schema word. A reader that expected one would eat the first bytes
        // of their fields.
        DynaSubmenuSpec sub2 = sub;
        sub2.entry = Entry("Sub2");
        ArchiveWriter w;
        // The stream is Sub, A, Sub2, B in one pass and A, Sub, Sub2, B in the other. Only the
        // first two change places, which is why the index choices further down concern 0 and 1
        // alone.
        if (submenuFirst) {
            WriteDynaSubmenu(w, sub);
            WriteDynaMenuEntry(w, Entry("A"));
        } else {
            WriteDynaMenuEntry(w, Entry("A"));
            WriteDynaSubmenu(w, sub);
        }
        WriteDynaSubmenu(w, sub2);
        WriteDynaMenuEntry(w, Entry("B"));
        // Two menus at the end check their own class's word, on the first but not on the second,
        // and also that the four records before them were read to their exact length: a byte too
        // many or too few would shift everything after it.
        DynaMenuSpec menu;
        WriteDynaMenu(w, menu);
        WriteDynaMenu(w, menu);
        Open(w);
        std::vector<const char*> names;
        std::vector<DynaMenuEntry*> read;
        for (int i = 0; i < 4; ++i) {
            // Asking for the entry class accepts sub-menus as well, since DynaSubmenu derives from
            // it; the cast below then proves that the object really was created as a sub-menu.
            auto* e = Next<DynaMenuEntry>();
            ASSERT_NE(e, nullptr) << submenuFirst << " " << i;
            names.push_back(e->GetName());
            read.push_back(e);
        }
        EXPECT_STREQ(names[submenuFirst ? 0 : 1], "Sub");
        EXPECT_STREQ(names[submenuFirst ? 1 : 0], "A");
        EXPECT_STREQ(names[2], "Sub2");
        EXPECT_STREQ(names[3], "B");
        auto* sub1 = dynamic_cast<DynaSubmenu*>(read[submenuFirst ? 0 : 1]);
        ASSERT_NE(sub1, nullptr);
        // The 77 in the spec never reached the stream. Were it read regardless of the flag, the
        // value would come from the bytes of the next field.
        EXPECT_EQ(sub1->GetArrowY(), 0) << "no arrow y without its flag";
        EXPECT_NE(Next<DynaMenu>(), nullptr);
        EXPECT_NE(Next<DynaMenu>(), nullptr);
    }
}

TEST_F(MenuListRecords, SchemasOtherThanOneAreRefused)
{
    for (const char* cls : {"DynaMenu", "DynaMenuEntry", "DynaSubmenu", "DynaScrollList"}) {
        // The scroll list knows several schemas, with fields that start at version 2, so 2 is no
        // refusal case for it. 0 and 8 lie on either side of its range from 1 to 7.
        for (short version : {0, 2, 8}) {
            if (version == 2 && std::strcmp(cls, "DynaScrollList") == 0)
                continue;
            SchemaVersionRegistry::ResetAll();
            ArchiveWriter w;
            // Nothing follows the schema word, so the refusal has to come from the word itself. A
            // reader that went on to the fields would run into the end of the stream and fail with
            // an archive exception instead.
            w.Object(cls);
            w.Schema(cls, version, std::strcmp(cls, "DynaScrollList") == 0 ? 0 : -1);
            EXPECT_EQ(Fails(w), RUNTIME_CLASS(CNotSupportedException)) << cls << " " << version;
        }
    }
}

// Counts come from outside: a negative one is none, one the stream cannot hold is refused
// before anything is taken for it.
TEST_F(MenuListRecords, ItemCounts)
{
    // The count in the record and the number of items really written are separate, so a record can
    // claim more than it holds. With 4 against 3 the claim is one too many; INT32_MAX would ask
    // for a huge allocation if it were believed before the stream is checked. The negative counts
    // write no items, so the fields after them still line up.
    struct Case {
        int32_t count;
        size_t written;
        bool fails;
        size_t items;
    } cases[] = {{-1, 0, false, 0}, {INT32_MIN, 0, false, 0}, {0, 0, false, 0}, {3, 3, false, 3},
                 {4, 3, true, 0}, {1000, 3, true, 0}, {INT32_MAX, 3, true, 0}};
    // Menus and sub-menus each hold an item list of their own, so every count is tried on both.
    for (bool submenu : {false, true}) {
        for (const Case& c : cases) {
            SchemaVersionRegistry::ResetAll();
            // Builds c.written copies of a separator, an item that needs no name.
            std::vector<MenuItemSpec> items(c.written, MenuItemSpec{1});
            ArchiveWriter w;
            if (submenu) {
                DynaSubmenuSpec s;
                s.items = items;
                s.count = c.count;
                WriteDynaSubmenu(w, s);
            } else {
                DynaMenuSpec m;
                m.items = items;
                m.count = c.count;
                WriteDynaMenu(w, m);
            }
            // Fails reads the record itself and reports the exception's class, so there is no
            // object left to examine in these cases.
            if (c.fails) {
                EXPECT_EQ(Fails(w), RUNTIME_CLASS(CArchiveException)) << submenu << " " << c.count;
                continue;
            }
            Open(w);
            if (submenu) {
                auto* s = Next<DynaSubmenu>();
                ASSERT_NE(s, nullptr) << c.count;
                EXPECT_EQ(s->GetSubItems().size(), c.items) << c.count;
            } else {
                auto* m = Next<DynaMenu>();
                ASSERT_NE(m, nullptr) << c.count;
                EXPECT_EQ(m->GetItems().size(), c.items) << c.count;
            }
        }
    }
}

TEST_F(MenuListRecords, ScrollListSchemas)
{
    // Fields were added at versions 2 to 7. The steps at 2 and 6 are covered by the neighbours: 1
    // lacks what 3 has, and 5 lacks the icon spacing that 7 has.
    for (short version : {1, 3, 4, 5, 7}) {
        SchemaVersionRegistry::ResetAll();
        DynaScrollListSpec spec;
        // The values below are the same for each version. Those that a version's record has no
        // place for must come back as the defaults the expectations name, for example an icon
        // spacing of 32 before version 6.
        spec.version = version;
        spec.name = "Files";
        spec.treeList = 1;
        spec.iconSpacing = 20;
        spec.bubbleBackColor = 0x112233;
        spec.bubbleFrameColor = 0x445566;
        spec.scrollerMargins[0] = 1;
        spec.scrollerMargins[3] = 4;
        spec.nextEntryField = "Next";
        spec.prevEntryField = "Prev";
        spec.multipleSelection = 1;
        spec.enterSeq = WriteEmptySequence;
        spec.scrollerAlign = 0;
        spec.linespacing = 3;
        spec.textName = "ListText";
        spec.scrollerButtonName = "Scroller";
        spec.width = 200;
        spec.height = 120;
        spec.x = -5;
        // Before version 4 the position is stored in 16 bits, so 70000 comes back as 70000 - 65536
        // = 4464. From version 4 on it is kept whole.
        spec.y = 70000; // beyond 16 bits
        spec.margins[1] = 6;
        spec.margins[2] = 7;
        spec.buttons = {"Up", "Down"};
        // The three values are the inactive, active and focus colour, in that order, so the active
        // colour of the grayed set is 8. The pictures of the tile below follow the same order.
        spec.normal = std::vector<uint32_t>{0xFF000000, 1, 0x80FFFFFF};
        spec.grayed = std::vector<uint32_t>{7, 8, 9};
        spec.tile = ScrollerPicsSpec{"tile-i", nullptr, "tile-f"};
        ArchiveWriter w;
        WriteDynaScrollList(w, spec);
        auto* list = Read<DynaScrollList>(w);
        ASSERT_NE(list, nullptr) << version;
        EXPECT_STREQ(list->GetName(), "Files");
        EXPECT_TRUE(list->IsNamed("Files"));
        // Names are compared with regard to case.
        EXPECT_FALSE(list->IsNamed("files"));
        EXPECT_TRUE(list->IsFormatted());
        EXPECT_EQ(list->GetTreeList(), version >= 7) << version;
        EXPECT_EQ(list->GetIconSpacing(), version >= 6 ? 20 : 32) << version;
        EXPECT_EQ(list->GetBubblebackColor(), version >= 5 ? 0x112233 : -1) << version;
        EXPECT_EQ(list->GetBubbleframeColor(), version >= 5 ? 0x445566 : -1) << version;
        EXPECT_EQ(list->GetScrollerYMargins()[0], version >= 3 ? 1 : 0) << version;
        EXPECT_EQ(list->GetScrollerYMargins()[3], version >= 3 ? 4 : 0) << version;
        EXPECT_EQ(list->GetNextEntryField(nullptr), version >= 2 ? "Next" : "") << version;
        EXPECT_EQ(list->GetPrevEntryField(nullptr), version >= 2 ? "Prev" : "") << version;
        EXPECT_EQ(list->GetMultipleSelection(), version >= 2) << version;
        EXPECT_EQ(list->GetEnterSeq() != nullptr, version >= 2) << version;
        EXPECT_EQ(list->GetScrollerYAlign(), DynaScrollList::Left);
        EXPECT_EQ(list->GetLinespacing(), 3);
        EXPECT_EQ(list->GetTextName(nullptr), "ListText");
        EXPECT_EQ(list->GetScrollerYButtonName(nullptr), "Scroller");
        EXPECT_EQ(list->GetWidth(), 200);
        EXPECT_EQ(list->GetHeight(), 120);
        EXPECT_EQ(list->GetX(), -5) << "sign-extended in the 16-bit form";
        EXPECT_EQ(list->GetY(), version >= 4 ? 70000 : SHORT(70000)) << version;
        EXPECT_EQ(list->GetMargins()[1], 6);
        EXPECT_EQ(list->GetMargins()[2], 7);
        EXPECT_EQ(list->GetButtonNames(nullptr), (std::vector<CString>{"Up", "Down"}));
        ASSERT_NE(list->GetNormalColors(), nullptr);
        EXPECT_EQ(list->GetNormalColors()->GetInactColor(), 0xFF000000u);
        EXPECT_EQ(list->GetNormalColors()->GetFocusColor(), 0x80FFFFFFu);
        // A colour or picture set missing from the spec is a null pointer, while a single picture
        // missing inside a set that is there reads as an empty name. Callers have to test the set
        // before they ask it for anything.
        EXPECT_EQ(list->GetPressedColors(), nullptr);
        ASSERT_NE(list->GetGrayedColors(), nullptr);
        EXPECT_EQ(list->GetGrayedColors()->GetActColor(), 8u);
        EXPECT_EQ(list->GetScrollerYTopPics(), nullptr);
        ASSERT_NE(list->GetScrollerYTilePics(), nullptr);
        EXPECT_EQ(list->GetScrollerYTilePics()->GetInactPic(nullptr), "tile-i");
        EXPECT_EQ(list->GetScrollerYTilePics()->GetActPic(nullptr), "");
        EXPECT_EQ(list->GetScrollerYTilePics()->GetFocusPic(nullptr), "tile-f");
        EXPECT_EQ(list->GetScrollerYBottomPics(), nullptr);
    }
}

TEST_F(MenuListRecords, ScrollListAlignmentAndSetters)
{
    // Only 0 means left, as the schema test shows; any other number, even one out of range such as
    // 2 or -1, is read as right.
    for (int32_t align : {1, 2, -1}) {
        SchemaVersionRegistry::ResetAll();
        DynaScrollListSpec spec;
        spec.scrollerAlign = align;
        ArchiveWriter w;
        WriteDynaScrollList(w, spec);
        auto* list = Read<DynaScrollList>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetScrollerYAlign(), DynaScrollList::Right) << align;
    }
    // A list made in code has the same icon spacing and bubble colour as one read from a schema
    // too old to hold them, so both kinds can be treated alike.
    DynaScrollList list("Made");
    EXPECT_STREQ(list.GetName(), "Made");
    EXPECT_EQ(list.GetScrollerYAlign(), DynaScrollList::Right);
    EXPECT_EQ(list.GetIconSpacing(), 32);
    EXPECT_EQ(list.GetBubblebackColor(), -1);
    // The objects are handed over with new and not deleted here, so the list owns them. Setting a
    // second one has to release the first and put the new one in its place.
    list.SetTextName(new SimpString("one"));
    list.SetTextName(new SimpString("two"));
    EXPECT_EQ(list.GetTextName(nullptr), "two");
    auto* pics = new DynaScrollList::ScrollerPics;
    pics->SetFocusPic(new SimpString("f1"));
    pics->SetFocusPic(new SimpString("f2"));
    list.SetScrollerYTopPics(pics);
    // The second set has no focus picture, so an empty name proves that the whole set was replaced
    // and not merged with the first.
    list.SetScrollerYTopPics(new DynaScrollList::ScrollerPics);
    EXPECT_EQ(list.GetScrollerYTopPics()->GetFocusPic(nullptr), "");
    list.SetNormalColors(new DynaScrollList::Colors(1, 2, 3));
    list.SetNormalColors(new DynaScrollList::Colors(4, 5, 6));
    EXPECT_EQ(list.GetNormalColors()->GetActColor(), 5u);
    list.AddButton(new SimpString("Up"));
    // Null is ignored and adds no name. In the archive a null reference is what ends the list of
    // names, so one kept in the middle would cut the list short there.
    list.AddButton(nullptr);
    EXPECT_EQ(list.GetButtonNames(nullptr).size(), 1u);
    list.SetSize(10, 20);
    list.SetPos(-3, 4);
    EXPECT_EQ(list.GetWidth(), 10);
    EXPECT_EQ(list.GetX(), -3);
}

// The button names end at the null reference; a stream that ends before it is refused.
TEST_F(MenuListRecords, ScrollButtonNamesEndAtTheNullReference)
{
    DynaScrollListSpec spec;
    // Three names make the list long enough for the cut below to fall inside it.
    spec.buttons = {"Up", "Down", "Left"};
    ArchiveWriter w;
    WriteDynaScrollList(w, spec);
    std::vector<BYTE> full = w.Bytes();
    // Cut inside the names: after the margins, which end 4 colour/picture presence bytes and a
    // null reference (2 bytes) before the end.
    ArchiveWriter cut;
    // The bytes are copied raw and not written as a new record, so the stream is an exact
    // beginning of a valid one. With the closing null reference gone, the loop over the names has
    // to stop at the end of the stream with an exception and must not return a shortened list.
    cut.Ar().Write(full.data(), UINT(full.size() - 10));
    EXPECT_EQ(Fails(cut), RUNTIME_CLASS(CArchiveException));
}

} // namespace
