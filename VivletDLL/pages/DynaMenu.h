// The description of a page menu that scripts open: its row pictures, position rules, depth,
// close delay, help text, which entry is the current one, and its items (entries, separators and
// sub-menus) that name entry and sub-menu descriptions of the page description. Activating it
// opens a menu page, builds the menu there with one line per item and places it so that the
// current entry lies over the opening page, or near the mouse.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DescriptionParts.h"
#include "pages/DynaElement.h"

#include "mfc/CString.h"

#include <cstdint>
#include <functional>
#include <vector>

class CArchive;
class Page;
class SimpString;

// One item of a menu or sub-menu.
struct MenuItem {
    enum Kind : int32_t { Entry = 0, Separator = 1, Submenu = 2 };

    int32_t Kind = Entry;
    SimpString* ItemName = nullptr;  // not for separators
    bool IsCurrent = false;          // entries only
    const char* CurrentFunc = nullptr; // pooled; entries of menus only
    SimpString* CurrentFuncArg = nullptr;
};

// Item counts, outside input, as the menu records give them: a negative count reads as none; a
// count the rest of the stream cannot hold (4 bytes an item at least) raises the archive
// exception. withCurrentFunc reads a menu's items, which carry the current function.
void ReadMenuItems(CArchive& ar, DescriptionParts& parts, std::vector<MenuItem>& items, bool withCurrentFunc);

class ActiveMenu;
class CommonObjectContext;

// Adds the lines of one popup's items in order: a separator, or the line of the page description's
// entry or sub-menu that an item names (nothing when it names none). A sub-menu's own lines come
// when it opens. The popup takes at most kMenuLines lines from its items: the items past them are
// cut, and the cut is written to the trace log. each is called for every item not cut.
constexpr int kMenuLines = 1024;
void AddMenuItems(Page* page, CommonObjectContext* menu, ActiveMenu* handler, const std::vector<MenuItem>& items,
                  const char* menuName, const std::function<void(const MenuItem&)>& each = {});

class DynaMenu : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaMenu)
public:
    enum { kPictureNames = 18 };

    DynaMenu() = default;
    // Keeps a copy of the name.
    explicit DynaMenu(const char* name);

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }
    const char* GetName() const { return m_name; }

    // Opens a menu page on the page and builds the menu in it, one line per item, placed so that
    // the current entry lies over the page (or near the mouse). Returns the handler (the one given
    // or a new one), or null when no menu was built: then the menu page ends and a handler made
    // here is gone.
    ActiveMenu* Activate(Page* page, ActiveMenu* handler);

    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int16_t GetZOrder() const { return m_zOrder; }
    int32_t GetCloseDelay() const { return m_closeDelay; }
    const std::vector<MenuItem>& GetItems() const { return m_items; }
    // Picture name 1 to 18 evaluated for the page; empty for none.
    CString GetPictureName(int number, Page* page) const;
    CString GetHelpText(Page* page) const;
    CString GetCurrentEntryName(Page* page) const;

    static short s_schema;

private:
    static SchemaVersionRegistry s_schemaRegistry;

    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    SimpString* m_pictureNames[kPictureNames] = {};
    int32_t m_x = 0;
    int32_t m_y = 0;
    int16_t m_zOrder = 0;
    int32_t m_closeDelay = 250;
    SimpString* m_helpText = nullptr;
    SimpString* m_currentEntryName = nullptr;
    std::vector<MenuItem> m_items;
    DescriptionParts m_parts;
};
