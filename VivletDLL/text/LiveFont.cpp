#include "text/LiveFont.h"

#include "TraceLogStd.h"

void LiveFont::FlushCache()
{
    TraceLog(9).Format(9, "LiveFont::FlushCache: no glyph-outline fonts are cached yet");
}
