// The descriptions of the lines of page menus: an entry is one clickable line (a text, a picture,
// or a page button of its own), a sub-menu a line that opens a menu of its own items. Menus find
// them by name in the page description, so one entry may appear in several menus.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DescriptionParts.h"
#include "pages/DynaElement.h"
#include "pages/DynaMenu.h"

#include "mfc/CString.h"

#include <cstdint>
#include <vector>

class ActiveMenu;
class CommonObjectContext;
class DynaSeq;
class Font;
class Page;
class Picture;
class SimpString;

class DynaMenuEntry : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaMenuEntry)
public:
    DynaMenuEntry() = default;
    // Keeps a copy of the name.
    explicit DynaMenuEntry(const char* name);

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }
    const char* GetName() const { return m_name; }

    // Adds the entry's line to the menu, for the page: nothing when its text is empty.
    void Activate(Page* page, CommonObjectContext* menu, ActiveMenu* handler);
    // A line on the page's button of ButtonName, or on a click button of its own whose clicks
    // the handler turns into the entry's click sequence on the page.
    virtual void AddLine(CommonObjectContext* menu, Page* page, ActiveMenu* handler, Picture* picture, int pictureX,
                         int pictureY, Font* font, const char* text, int colour, int textX, int textY,
                         int rightMargin, bool enabled, int wrap);

    DynaSeq* GetClickSeq() const { return m_clickSeq; }
    // In the packed form of common-object texts.
    int32_t GetColour() const { return m_colour; }
    int32_t GetDisabledColour() const { return m_disabledColour; }
    int32_t GetTextX() const { return m_textX; }
    int32_t GetTextY() const { return m_textY; }
    int32_t GetWrap() const { return m_wrap; }
    int32_t GetPictureX() const { return m_pictureX; }
    int32_t GetPictureY() const { return m_pictureY; }
    bool GetReserved() const { return m_reserved; }
    bool GetEnabled() const { return m_enabled; }
    int32_t GetRightMargin() const { return m_rightMargin; }
    const char* GetPictureFunc() const { return m_pictureFunc; }
    const char* GetEnableFunc() const { return m_enableFunc; }
    // Evaluated for the page; empty for none.
    CString GetButtonName(Page* page) const;
    CString GetText(Page* page) const;
    CString GetFontName(Page* page) const;
    CString GetPictureName(Page* page) const;
    bool HasButtonName() const { return m_buttonName != nullptr; }
    bool HasPictureName() const { return m_pictureName != nullptr; }
    bool HasFontName() const { return m_fontName != nullptr; }
    CString GetPictureFuncArg(Page* page) const;
    CString GetEnableFuncArg(Page* page) const;

    static short s_schema;

protected:
    DescriptionParts m_parts;

private:
    static SchemaVersionRegistry s_schemaRegistry;

    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    SimpString* m_buttonName = nullptr;
    SimpString* m_text = nullptr;
    SimpString* m_fontName = nullptr;
    int32_t m_colour = 0;
    int32_t m_disabledColour = 0;
    int32_t m_textX = 0;
    int32_t m_textY = 0;
    int32_t m_wrap = -1;
    SimpString* m_pictureName = nullptr;
    int32_t m_pictureX = 0;
    int32_t m_pictureY = 0;
    bool m_reserved = true; // read, not used
    bool m_enabled = true;
    int32_t m_rightMargin = 0;
    DynaSeq* m_clickSeq = nullptr;
    const char* m_pictureFunc = nullptr; // pooled
    SimpString* m_pictureFuncArg = nullptr;
    const char* m_enableFunc = nullptr; // pooled
    SimpString* m_enableFuncArg = nullptr;
};

class DynaSubmenu : public DynaMenuEntry {
    DECLARE_ARCHIVED(DynaSubmenu)
public:
    DynaSubmenu() = default;
    explicit DynaSubmenu(const char* name) : DynaMenuEntry(name) {}

    void Serialize(CArchive& ar) override;

    // A sub-menu line; each time its sub-menu opens, it gets the lines of SubItems as a menu gets
    // its items (their enable and picture functions are asked then).
    void AddLine(CommonObjectContext* menu, Page* page, ActiveMenu* handler, Picture* picture, int pictureX,
                 int pictureY, Font* font, const char* text, int colour, int textX, int textY, int rightMargin,
                 bool enabled, int wrap) override;

    int32_t GetArrowRightMargin() const { return m_arrowRightMargin; }
    int32_t GetArrowY() const { return m_arrowY; }
    bool GetArrowYGiven() const { return m_arrowYGiven; }
    CString GetArrowPictureName(Page* page) const;
    bool HasArrowPictureName() const { return m_arrowPictureName != nullptr; }
    CString GetSubHelpText(Page* page) const;
    const std::vector<MenuItem>& GetSubItems() const { return m_subItems; }

    static short s_schema;

private:
    static SchemaVersionRegistry s_schemaRegistry;

    SimpString* m_arrowPictureName = nullptr;
    int32_t m_arrowRightMargin = 15;
    int32_t m_arrowY = 0;
    bool m_arrowYGiven = false;
    SimpString* m_subHelpText = nullptr;
    std::vector<MenuItem> m_subItems;
};
