// The bitmap font of sprite texts: one sprite frame per character, or four per character (one for
// each quarter-pixel phase of the pen) in a sub-pixel font; an upper-case font shows letters
// through their capitals.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CString.h"

#include <string>

class BaseObject;
class CMapStringToOb;
class KwString;
class ObjectPicture;

class Font : public CObject, public DObject {
    DECLARE_ARCHIVED(Font)
public:
    // Empty, as the archive reader makes it.
    Font();
    // From the frames of a sprite set, by name in its picture map (BaseObject::Pic): when a frame prefix + "200"
    // exists the font is a sub-pixel font whose slot i is prefix + two hex digits of i / 4 + the
    // phase digit, else slot i is prefix + the character i. No map makes an empty font. The font
    // keeps a copy of the name.
    Font(BaseObject* spriteSet, const char* name, const char* glyphPrefix, short upperCase, short ascent,
        short descent, short lineSpacing);
    Font(CMapStringToOb* spriteSetPictures, const char* name, const char* glyphPrefix, short upperCase, short ascent,
        short descent, short lineSpacing);
    ~Font() override;

    void Serialize(CArchive& ar) override;

    const char* GetFontName() const { return m_name; }
    // Exact comparison; a font without a name matches nothing.
    bool IsNamed(const char* name) const;
    short GetAscent() const { return m_ascent; }
    short GetDescent() const { return m_descent; }
    short GetLinespacing() const { return m_lineSpacing; }
    bool IsSubpixelFont() const { return m_subpixel; }

    // The glyph of the character in the phase (0 to 3, sub-pixel fonts only), or null when its
    // slot is empty or its frame not loaded.
    ObjectPicture* GetGlyph(unsigned character, int phase);
    // Width in pixels: the glyphs' original widths (quarter pixels in a sub-pixel font, rounded
    // up to whole pixels); missing glyphs count 0.
    int GetLength(const char* text);

    // Shorten in place to the width with a trailing "..."; true when the text was too wide.
    bool ShortenWithEllipsis(CString& text, int maxWidth);
    bool ShortenWithEllipsis(KwString& text, int maxWidth);
    // The same for a path: folders after the head go behind "..." first, then the head, then the
    // separator; the file name is shortened last.
    bool ShortenWithEllipsisAsPath(CString& text, int maxWidth);
    bool ShortenWithEllipsisAsPath(KwString& text, int maxWidth);

    static void Kill(Font* font) { delete font; }

    static short s_schema;

private:
    int SlotCount() const { return m_subpixel ? 1024 : 256; }
    unsigned char Mapped(unsigned char c) const;
    bool Fits(const std::string& text, int maxWidth);
    bool Shorten(std::string& text, int maxWidth);
    bool ShortenPath(std::string& text, int maxWidth);
    template <class S> bool ShortenText(S& text, int maxWidth, bool asPath);

    ObjectPicture** m_glyphs = nullptr;
    const char* m_name = nullptr;
    short m_upperCase = 0;
    bool m_subpixel = false;
    short m_ascent = 0;
    short m_descent = 0;
    short m_lineSpacing = 0;
    bool m_ownsName = false;
};
