// The description of a formatted text of a page: position, z-order, width, alignments, font and
// style, RTF or plain, wrapping, and the sprite it follows.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaElement.h"

#include "mfc/CPoint.h"
#include "mfc/CString.h"

#include <cstdint>

class FormattedTextPicture;
class Page;
class SimpString;

class DynaFormattedText : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaFormattedText)
public:
    DynaFormattedText();
    explicit DynaFormattedText(const char* name);
    ~DynaFormattedText() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }

    // Creates the page's picture of this text, shown by a sprite at the description's place, and
    // registers it under the name.
    FormattedTextPicture* Activate(Page* page);
    // Puts a text into the page's picture (made first when the page has none): RTF, or plain in
    // the description's font.
    void SetText(Page* page, const char* text);

    const char* GetTextName() const { return m_name; }
    // The low 16 bits of each coordinate, sign-extended.
    CPoint GetPosition() const;
    void SetPos(int x, int y);
    short GetZOrder() const { return m_zOrder; }
    void SetZOrder(short z) { m_zOrder = z; }
    short GetMaxwidth() const { return m_maxwidth; }
    void SetMaxwidth(short width) { m_maxwidth = width; }
    // The text sources evaluated for the page; the setters put plain texts in their place.
    CString GetGroupName(Page* page);
    void SetGroupName(const char* name);
    CString GetFontName(Page* page);
    void SetFontName(const char* name);
    CString GetRelativeName(Page* page);
    void SetRelativeName(const char* name);
    int GetVAlignment() const { return m_vAlignment; }
    void SetVAlignment(int alignment) { m_vAlignment = alignment; }
    int GetHAlignment() const { return m_hAlignment; }
    void SetHAlignment(int alignment) { m_hAlignment = alignment; }
    bool GetBold() const { return m_bold; }
    void SetBold(bool on) { m_bold = on; }
    bool GetItalic() const { return m_italic; }
    void SetItalic(bool on) { m_italic = on; }
    bool GetUnderline() const { return m_underline; }
    void SetUnderline(bool on) { m_underline = on; }
    bool GetStrikeout() const { return m_strikeout; }
    void SetStrikeout(bool on) { m_strikeout = on; }
    int GetSize() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool GetRTF() const { return m_rtf; }
    void SetRTF(bool on) { m_rtf = on; }
    bool GetNoWrap() const { return m_noWrap; }
    void SetNoWrap(bool on) { m_noWrap = on; }
    // The whole colour word, as the text's font receives it.
    DWORD GetColorWord() const { return m_colour; }
    void GetColor(BYTE& red, BYTE& green, BYTE& blue) const;
    void SetColor(BYTE red, BYTE green, BYTE blue);

    static short s_schema;

private:
    CString m_name;
    SimpString* m_groupName = nullptr;
    SimpString* m_relativeName = nullptr;
    SimpString* m_fontName = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int16_t m_zOrder = 0;
    int16_t m_maxwidth = 0;
    int m_vAlignment = 0;
    int m_hAlignment = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeout = false;
    int32_t m_size = 12;
    bool m_rtf = false;
    bool m_noWrap = false;
    DWORD m_colour = 0;

    static SchemaVersionRegistry s_schemaRegistry;
};
