// The 256 colours at the start of an 8-bit screen data file.
#pragma once

#include "win32/Gdi.h"

class CFile;

// The block: 4 bytes not used, then 256 colours of 3 bytes (blue, green, red). In memory each
// entry is blue, green, red, 0.
class Palette {
public:
    Palette() {}
    ~Palette() {}

    // A short block shows the engine's message box and throws the MFC user exception.
    void Load(CFile* stream);
    const RGBQUAD* GetColors() const { return m_entries; }

private:
    RGBQUAD m_entries[256];
};
