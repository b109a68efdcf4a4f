/*
 * Turns characters into sprite frames through one pointer table, and uses the frames' widths to
 * measure and shorten text. The table is filled either by frame name from a picture map or from an
 * archive. Its size and indexing both depend on m_subpixel, so that flag has to be settled before
 * the table is allocated. Measuring looks each character up with GetGlyph, and the shortening
 * methods measure again after every cut.
 */
#include "imaging/Font.h"

#include "imaging/ImagingServices.h"
#include "imaging/ObjectPicture.h"

#include "core/ArchiveOwnership.h"
#include "core/KwString.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"

#include "mfc/CMap.h"
#include "win32/NoCase.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_ARCHIVED(Font, CObject, 1)

short Font::s_schema = -1;
static SchemaVersionRegistry s_registerFont(&Font::s_schema);

namespace {

// The cast is unchecked, so the map must hold ObjectPicture objects under the names asked for; an
// absent name gives null.
ObjectPicture* Frame(CMapStringToOb* pictures, const std::string& name)
{
    CObject* found = nullptr;
    return pictures->Lookup(name.c_str(), found) ? static_cast<ObjectPicture*>(found) : nullptr;
}

} // namespace

Font::Font() = default;

Font::Font(BaseObject* spriteSet, const char* name, const char* glyphPrefix, short upperCase, short ascent,
    short descent, short lineSpacing)
    : Font(spriteSet ? ImagingServices::Get().GetPictureMap(spriteSet) : nullptr, name, glyphPrefix, upperCase, ascent, descent,
          lineSpacing)
{
}

Font::Font(CMapStringToOb* pictures, const char* name, const char* glyphPrefix, short upperCase, short ascent,
    short descent, short lineSpacing)
    : m_upperCase(upperCase), m_ascent(ascent), m_descent(descent), m_lineSpacing(lineSpacing)
{
    // The metrics are already stored here, but m_glyphs stays null, so GetGlyph finds nothing and
    // GetLength gives 0.
    if (!pictures)
        return;
    if (name) {
        // strdup allocates with malloc, which is why the destructor uses free; m_ownsName tells
        // this copy from a pooled name.
        m_name = strdup(name);
        m_ownsName = true;
    }
    const std::string prefix = glyphPrefix ? glyphPrefix : "";
    // Hex 20 is the space, so its phase 0 frame decides the kind of font. This must precede
    // SlotCount, which reads the flag.
    m_subpixel = Frame(pictures, prefix + "200") != nullptr;
    m_glyphs = new ObjectPicture*[size_t(SlotCount())]();
    for (int i = 0; i < SlotCount(); ++i) {
        if (m_subpixel) {
            char suffix[8];
            // Slot 262 is character 65 in phase 2, so its suffix is "412".
            std::snprintf(suffix, sizeof suffix, "%02x%d", i / 4, i % 4);
            m_glyphs[i] = Frame(pictures, prefix + suffix);
        } else if (i != 0) {
            // Character 0 would end the name: its frame has the prefix alone.
            m_glyphs[i] = Frame(pictures, prefix + char(i));
        } else {
            m_glyphs[i] = Frame(pictures, prefix);
        }
    }
}

Font::~Font()
{
    // Only the pointer table goes; the frames belong to the sprite set.
    delete[] m_glyphs;
    if (m_ownsName)
        std::free(const_cast<char*>(m_name));
}

void Font::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 3, 1, 6);
    if (schema >= 6)
        ar >> m_ascent >> m_descent >> m_lineSpacing;
    // The flag is read before the table is made because it sets the slot count; an older record
    // leaves it as it was.
    if (schema >= 5) {
        BYTE subpixel;
        ar >> subpixel;
        m_subpixel = subpixel != 0;
    }
    if (schema >= 2)
        ar >> m_upperCase;
    delete[] m_glyphs;
    m_glyphs = new ObjectPicture*[size_t(SlotCount())]();
    // An upper-case font stores only the slots the upper-case map leaves in place; in a
    // sub-pixel font the record compares the map of i / 4 with i itself.
    for (int i = 0; i < SlotCount(); ++i) {
        // In an ordinary upper-case font slot 97 ('a') maps to 65, so nothing is read and it stays
        // null; slot 65 is read. One read too many or too few would shift the rest of the archive.
        int c = m_subpixel ? i / 4 : i;
        // A glyph is the sprite set's frame; one met first here is left to the load to free.
        if (m_upperCase == 0 || Upper1252(static_cast<unsigned char>(c)) == i)
            m_glyphs[i] = static_cast<ObjectPicture*>(ArchiveOwnership::ReadReference(ar, "ObjectPicture"));
    }
    m_name = SimpString::LoadPooled(ar);
}

bool Font::IsNamed(const char* name) const
{
    return m_name && name && std::strcmp(m_name, name) == 0;
}

unsigned char Font::Mapped(unsigned char c) const
{
    return m_upperCase ? Upper1252(c) : c;
}

ObjectPicture* Font::GetGlyph(unsigned character, int phase)
{
    if (!m_glyphs)
        return nullptr;
    unsigned char c = Mapped(static_cast<unsigned char>(character & 0xFF));
    // 'A' in phase 2 is slot 65 * 4 + 2 = 262. The mask keeps any phase inside the character's
    // four slots.
    ObjectPicture* glyph = m_glyphs[m_subpixel ? c * 4 + (phase & 3) : c];
    return glyph && glyph->IsLoaded() ? glyph : nullptr;
}

int Font::GetLength(const char* text)
{
    if (!text)
        return 0;
    long long sum = 0;
    for (const char* p = text; *p; ++p)
        if (ObjectPicture* glyph = GetGlyph(static_cast<unsigned char>(*p), 0))
            sum += glyph->GetOrigXSize();
    // Quarter-pixel widths 21 and 18 add up to 39, which gives (39 + 3) / 4 = 10 pixels.
    return static_cast<int>(m_subpixel ? (sum + 3) / 4 : sum);
}

bool Font::Fits(const std::string& text, int maxWidth)
{
    return GetLength(text.c_str()) <= maxWidth;
}

bool Font::Shorten(std::string& text, int maxWidth)
{
    if (Fits(text, maxWidth))
        return false;
    text += "...";
    // Each pass drops the dots and one character: "Sets..." becomes "Set...". At four characters
    // it stops, so one character and the dots remain even if still too wide.
    while (!Fits(text, maxWidth) && text.size() >= 5)
        text = text.substr(0, text.size() - 4) + "...";
    return true;
}

bool Font::ShortenPath(std::string& text, int maxWidth)
{
    if (Fits(text, maxWidth))
        return false;
    const size_t first = text.find_first_of("\\/");
    const size_t last = text.find_last_of("\\/");
    if (first == std::string::npos)
        return Shorten(text, maxWidth);
    // A doubled separator at the head (a network path) stays whole.
    size_t pos = first + 1 < text.size() && text[first + 1] == text[first] ? first + 1 : first;
    const std::string head = text.substr(0, pos + 1);
    std::string copy = text;
    // "C:\Games\Maps\a.txt" becomes "C:\...\Maps\a.txt", then "C:\...\a.txt". While pos is before
    // last, the search finds a separator.
    while (!Fits(copy, maxWidth) && pos < last) {
        pos = text.find_first_of("\\/", pos + 1);
        copy = head + "..." + text.substr(pos);
    }
    if (!Fits(copy, maxWidth))
        copy = "..." + text.substr(last);
    // A path that ends in a separator has no file name, so the copy becomes empty here.
    if (!Fits(copy, maxWidth))
        copy = text.substr(last + 1);
    Shorten(copy, maxWidth);
    text = copy;
    return true;
}

template <class S> bool Font::ShortenText(S& text, int maxWidth, bool asPath)
{
    std::string s(static_cast<const char*>(text));
    if (!(asPath ? ShortenPath(s, maxWidth) : Shorten(s, maxWidth)))
        return false;
    text = s.c_str();
    return true;
}

bool Font::ShortenWithEllipsis(CString& text, int maxWidth)
{
    return ShortenText(text, maxWidth, false);
}

bool Font::ShortenWithEllipsis(KwString& text, int maxWidth)
{
    return ShortenText(text, maxWidth, false);
}

bool Font::ShortenWithEllipsisAsPath(CString& text, int maxWidth)
{
    return ShortenText(text, maxWidth, true);
}

bool Font::ShortenWithEllipsisAsPath(KwString& text, int maxWidth)
{
    return ShortenText(text, maxWidth, true);
}
