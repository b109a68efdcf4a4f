// The page's named sounds. Until sound output comes with the page's sound map, a sound is only
// written to the log.
#include "pages/Page.h"

#include "mfc/CString.h"

#include "TraceLogStd.h"

void Page::AddSound(CString name, short group, int loop)
{
    TraceLog(9).Format(9, "Page::AddSound: %s in group %d%s, nothing plays yet", (const char*)name, group,
        loop ? " looped" : "");
}

void Page::StopSound(CString name)
{
    TraceLog(9).Format(9, "Page::StopSound: %s, nothing plays yet", (const char*)name);
}
