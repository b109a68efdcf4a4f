/*
 * Writes menu, entry, sub-menu and scroll-list records field by field to an ArchiveWriter, so the
 * order of the calls is the order in the archive. A public writer opens the object, writes its
 * schema word and then the fields; helpers write the parts that several records share. Optional
 * parts are announced by a flag byte, a count or the schema version.
 */
#include "MenuListRecords.h"

#include "TextSourceRecords.h"

namespace {

const auto Source = WriteSourceOrNull;
const auto Field = WriteOrNull;

// How much of an item follows depends on its kind: a separator stops after the kind, a sub-menu
// after its name, and an entry goes on to its current flag. The two function fields follow for
// entries of a menu, not of a sub-menu.
void Items(ArchiveWriter& w, const std::vector<MenuItemSpec>& items, std::optional<int32_t> count, bool menu)
{
    // The given count does not change the loop: count 5 with two items writes 5, then two items.
    w.Int(count ? *count : int32_t(items.size()));
    for (const MenuItemSpec& item : items) {
        w.Int(item.kind);
        if (item.kind == 1)
            continue;
        Source(w, item.name);
        if (item.kind != 0)
            continue;
        w.Byte(item.isCurrent);
        if (menu) {
            w.Pooled(item.currentFunc);
            Source(w, item.currentFuncArg);
        }
    }
}

// Shared by entries and sub-menus; the caller opens the object first, because the class name
// differs.
void EntryFields(ArchiveWriter& w, const DynaMenuEntrySpec& s)
{
    w.Schema("DynaMenuEntry", 1, -1);
    Field(w, s.clickSeq);
    w.Pooled(s.name);
    w.Pooled(s.pictureFunc);
    Source(w, s.pictureFuncArg);
    w.Pooled(s.enableFunc);
    for (const char* text : {s.enableFuncArg, s.buttonName, s.text, s.fontName})
        Source(w, text);
    w.Int(s.colour).Int(s.disabledColour).Int(s.textX).Int(s.textY).Int(s.wrap);
    Source(w, s.pictureName);
    w.Int(s.pictureX).Int(s.pictureY).Byte(s.reserved).Byte(s.enabled).Int(s.rightMargin);
}

// No colour count is written, so the vector must hold exactly as many colours as the record
// expects.
void Colours(ArchiveWriter& w, const std::optional<std::vector<uint32_t>>& colours)
{
    w.Byte(colours ? 1 : 0);
    if (colours)
        for (uint32_t c : *colours)
            w.Dword(c);
}

void Pics(ArchiveWriter& w, const std::optional<ScrollerPicsSpec>& pics)
{
    w.Byte(pics ? 1 : 0);
    if (pics)
        for (const char* name : {pics->inactive, pics->active, pics->focus})
            Source(w, name);
}

} // namespace

void WriteDynaMenu(ArchiveWriter& w, const DynaMenuSpec& s)
{
    w.Object("DynaMenu");
    w.Schema("DynaMenu", 1, -1);
    // The record has 18 fixed slots: two names fill slots 0 and 1, slots 2 to 17 become null, and
    // names past the 18th are not written.
    for (size_t i = 0; i < 18; ++i)
        Source(w, i < s.pictureNames.size() ? s.pictureNames[i] : nullptr);
    w.Int(s.x).Int(s.y);
    w.Pooled(s.name);
    Source(w, s.currentEntryName);
    w.Short(s.zOrder).Int(s.closeDelay);
    Source(w, s.helpText);
    Items(w, s.items, s.count, true);
}

void WriteDynaMenuEntry(ArchiveWriter& w, const DynaMenuEntrySpec& s)
{
    w.Object("DynaMenuEntry");
    EntryFields(w, s);
}

void WriteDynaSubmenu(ArchiveWriter& w, const DynaSubmenuSpec& s)
{
    w.Object("DynaSubmenu");
    EntryFields(w, s.entry);
    w.Schema("DynaSubmenu", 1, -1);
    Source(w, s.subHelpText);
    Source(w, s.arrowPictureName);
    w.Int(s.arrowRightMargin).Byte(s.arrowYGiven);
    if (s.arrowYGiven)
        w.Int(s.arrowY);
    Items(w, s.items, s.count, false);
}

void WriteDynaScrollList(ArchiveWriter& w, const DynaScrollListSpec& s)
{
    w.Object("DynaScrollList");
    w.Schema("DynaScrollList", s.version, 0);
    // Newer fields come first. Version 5, for example, starts with the bubble colours, then goes
    // on to the margins.
    if (s.version >= 7)
        w.Byte(s.treeList);
    if (s.version >= 6)
        w.Int(s.iconSpacing);
    if (s.version >= 5)
        w.Int(s.bubbleBackColor).Int(s.bubbleFrameColor);
    if (s.version >= 3)
        for (int32_t m : s.scrollerMargins)
            w.Int(m);
    if (s.version >= 2) {
        Source(w, s.nextEntryField);
        Source(w, s.prevEntryField);
        w.Byte(s.multipleSelection);
        Field(w, s.enterSeq);
    }
    w.Pooled(s.name);
    w.Int(s.scrollerAlign).Int(s.linespacing);
    Source(w, s.textName);
    Source(w, s.scrollerButtonName);
    for (int32_t v : {s.width, s.height, s.x, s.y}) {
        if (s.version >= 4)
            w.Int(v);
        else
            w.Short(SHORT(v));
    }
    for (int32_t m : s.margins)
        w.Int(m);
    for (const char* name : s.buttons)
        Source(w, name);
    // Ends the button names, which have no count in front; a null name inside the list would write
    // the same null reference.
    w.Null();
    Colours(w, s.normal);
    Colours(w, s.pressed);
    Colours(w, s.grayed);
    Pics(w, s.top);
    Pics(w, s.tile);
    Pics(w, s.bottom);
}
