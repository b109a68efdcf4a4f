#include "imaging/Palette.h"

#include "core/BfxMessageBox.h"

#include "mfc/CException.h"
#include "mfc/CFile.h"
#include "win32/MessageBox.h"

void Palette::Load(CFile* stream)
{
    unsigned char header[4];
    auto* bytes = reinterpret_cast<unsigned char*>(m_entries);
    static_assert(sizeof(m_entries) == 1024);
    if (stream->Read(header, 4) != 4 || stream->Read(bytes, 768) != 768) {
        BfxMessageBox("Palette - RGBTRIPLE - premature EOF", MB_OK, 0);
        AfxThrowUserException();
    }
    // Triplets to quads in place, from the last entry down, so no byte is overwritten unread.
    for (int i = 255; i >= 0; --i) {
        unsigned char b = bytes[3 * i], g = bytes[3 * i + 1], r = bytes[3 * i + 2];
        m_entries[i] = {b, g, r, 0};
    }
}
