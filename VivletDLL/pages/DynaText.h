// The description of a named text of a page: its font and field table, position, alignment,
// group, the sprite it follows, multi-line parameters, colour and direction. The page's text
// object of the same name shows it.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaElement.h"
#include "text/TextObjectNS.h"

#include "mfc/CPoint.h"
#include "mfc/CString.h"

#include <cstdint>

class Font;
class Page;
class SimpString;
class TextField;
class TextObject;

class DynaText : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaText)
public:
    DynaText();
    // Keeps a copy of the name.
    explicit DynaText(const char* name);
    ~DynaText() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }

    const char* GetTextName() const { return m_name; }
    Font* GetFont() const { return m_font; }
    TextField* GetTextField() const { return m_textField; }
    // The low 16 bits of each coordinate, sign-extended.
    CPoint GetPosition() const;
    // Values an archive holds outside the three alignments give left.
    TextObjectNS::Alignment GetAligment() const;
    // The alignment as the archive holds it, sign-extended.
    int GetAlignmentValue() const { return m_alignment; }
    short GetZOrder() const { return m_zOrder; }
    short GetMaxwidth() const { return m_maxwidth; }
    short GetMaxlines() const { return m_maxlines; }
    short GetLinespacing() const { return m_linespacing; }
    int GetRotate() const { return m_rotate; }
    void SetRotate(int rotate) { m_rotate = rotate; }
    CString GetGroupName(Page* page);
    CString GetFormat(Page* page);
    CString GetRelativeName(Page* page);
    void SetColor(bool hasColor, BYTE red, BYTE green, BYTE blue);
    // The has-colour flag; the bytes are filled only when it is set.
    bool GetColor(BYTE& red, BYTE& green, BYTE& blue) const;

    // The page's text object of this name, with the description's parameters.
    TextObject* Activate(Page* page);
    void ActivateElement(Page* page) override { Activate(page); }
    // Shows the text, making the text object first when the page has none.
    void SetText(Page* page, const char* text);

    static short s_schema;

private:
    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    SimpString* m_groupName = nullptr;
    SimpString* m_format = nullptr;
    SimpString* m_relativeName = nullptr;
    Font* m_font = nullptr;          // the project's
    TextField* m_textField = nullptr; // the project's
    int32_t m_x = 0;
    int32_t m_y = 0;
    int m_alignment = TextObjectNS::Left;
    int16_t m_zOrder = 0;
    int16_t m_maxwidth = 0;
    int16_t m_maxlines = 0;
    int16_t m_linespacing = 0;
    BYTE m_colour[4] = {}; // has-colour flag, red, green, blue
    int32_t m_rotate = 0;

    static SchemaVersionRegistry s_schemaRegistry;
};
