// A scroll-list description activated on a page.
#include "pages/DynaScrollList.h"

#include "TraceLogStd.h"

TextEdit* DynaScrollList::Activate(Page*)
{
    TraceLog(9).Format(9, "DynaScrollList %s: lists are not built yet", m_name ? m_name : "");
    return nullptr;
}
