// Record writers of menu, menu-entry, sub-menu and scroll-list descriptions, on top of
// ArchiveWriter. Texts are written as plain text sources (null: the null reference); sequences by
// their writers (empty: the null reference).
#pragma once

#include "ArchiveWriter.h"
#include "ButtonRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

struct MenuItemSpec {
    int32_t kind = 0; // 0 entry, 1 separator, 2 sub-menu
    const char* name = nullptr;
    bool isCurrent = false;
    // Items of menus only.
    const char* currentFunc = nullptr;
    const char* currentFuncArg = nullptr;
};

struct DynaMenuSpec {
    const char* name = "Menu";
    // Picture names 1 to 18 in order; missing ones are null.
    std::vector<const char*> pictureNames;
    int32_t x = 0, y = 0;
    const char* currentEntryName = nullptr;
    int16_t zOrder = 0;
    int32_t closeDelay = 250;
    const char* helpText = nullptr;
    std::vector<MenuItemSpec> items;
    // Written in place of the item count when set; the items follow as given.
    std::optional<int32_t> count;
};
void WriteDynaMenu(ArchiveWriter& w, const DynaMenuSpec& spec);

struct DynaMenuEntrySpec {
    const char* name = "Entry";
    RecordWriter clickSeq;
    const char* pictureFunc = nullptr;
    const char* pictureFuncArg = nullptr;
    const char* enableFunc = nullptr;
    const char* enableFuncArg = nullptr;
    const char* buttonName = nullptr;
    const char* text = nullptr;
    const char* fontName = nullptr;
    int32_t colour = 0, disabledColour = 0, textX = 0, textY = 0, wrap = -1;
    const char* pictureName = nullptr;
    int32_t pictureX = 0, pictureY = 0;
    uint8_t reserved = 1, enabled = 1;
    int32_t rightMargin = 0;
};
void WriteDynaMenuEntry(ArchiveWriter& w, const DynaMenuEntrySpec& spec);

struct DynaSubmenuSpec {
    DynaMenuEntrySpec entry;
    const char* subHelpText = nullptr;
    const char* arrowPictureName = nullptr;
    int32_t arrowRightMargin = 15;
    uint8_t arrowYGiven = 0;
    int32_t arrowY = 0;
    std::vector<MenuItemSpec> items;
    std::optional<int32_t> count;
};
void WriteDynaSubmenu(ArchiveWriter& w, const DynaSubmenuSpec& spec);

struct ScrollerPicsSpec {
    const char* inactive = nullptr;
    const char* active = nullptr;
    const char* focus = nullptr;
};

struct DynaScrollListSpec {
    short version = 7;
    const char* name = "List";
    uint8_t treeList = 0;
    int32_t iconSpacing = 32;
    int32_t bubbleBackColor = -1, bubbleFrameColor = -1;
    int32_t scrollerMargins[4] = {}; // top, bottom, left, right
    const char* nextEntryField = nullptr;
    const char* prevEntryField = nullptr;
    uint8_t multipleSelection = 0;
    RecordWriter enterSeq;
    int32_t scrollerAlign = 1;
    int32_t linespacing = 0;
    const char* textName = nullptr;
    const char* scrollerButtonName = nullptr;
    // 16-bit up to version 3.
    int32_t width = 100, height = 100, x = 0, y = 0;
    int32_t margins[4] = {}; // top, bottom, left, right
    std::vector<const char*> buttons;
    // Inactive, active, focus colours.
    std::optional<std::vector<uint32_t>> normal, pressed, grayed;
    std::optional<ScrollerPicsSpec> top, tile, bottom;
};
void WriteDynaScrollList(ArchiveWriter& w, const DynaScrollListSpec& spec);
