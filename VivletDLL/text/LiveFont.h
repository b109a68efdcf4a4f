// The process-wide cache of glyph-outline fonts. Only the flush the project's teardown runs is
// here so far; the fonts themselves come with the formatted-text layout.
#pragma once

class LiveFont {
public:
    // Deletes every cached font with its pictures.
    static void FlushCache();
};
