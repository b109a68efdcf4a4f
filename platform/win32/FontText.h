// Internal: what the font functions and the text drawing share.
#pragma once

#include "backends/FontBackend.h"
#include "win32/GdiObjects.h"

#include <string_view>

namespace vivlet {

// The character an 8-bit code stands for in a face: the code itself in a symbol face, else its
// Windows-1252 code point.
char32_t CharOf(const FontFace& face, BYTE code);
// The glyph of a code, from the backend's cache, valid until the next call into the backend.
// Measuring and drawing both use it.
const GlyphImage& GlyphOf(FontFace& face, BYTE code);
// The glyph's box and advance, without drawing it.
GlyphBox BoxOf(FontFace& face, BYTE code);
int AdvanceOf(FontFace& face, BYTE code);
int ExtentOf(FontFace& face, std::string_view text);
// Whether a face has the letters (0xC0 to 0xFF) of a character set of a code page other than
// Windows-1252; false for that page and the symbol set.
bool HoldsLettersOf(FontFace& face, BYTE charSet);
void TextMetricsOf(FontFace& face, const LOGFONTA& logFont, TEXTMETRICA& tm);

} // namespace vivlet
