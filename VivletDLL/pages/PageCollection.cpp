#include "pages/PageCollection.h"

#include "commonobject/COEvent.h"

#include "TraceLogStd.h"

PageCollection::PageCollection(CommonObjectEventManager* manager) : CommonObjectCollection(manager)
{
}

PageCollection::~PageCollection() = default;

bool PageCollection::HandleEvent(COEvent* event)
{
    if (event && (event->code == EVT_PAGE_BUTTON_KEY || event->code == EVT_PAGE_BUTTON_RKEY)) {
        // Button descriptions and their sequences come with the script interpreter.
        TraceLog(9).Format(9, "PageCollection: key sequence of button %p not run yet", event->Pointer());
        return true;
    }
    return CommonObject::HandleEvent(event);
}
