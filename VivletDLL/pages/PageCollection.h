// The root of a page's widget tree: an ordinary collection that also runs a page button's key
// sequences when the button's widget triggers them through the event bus.
#pragma once

#include "commonobject/CommonObjectCollection.h"

class PageCollection : public CommonObjectCollection {
public:
    explicit PageCollection(CommonObjectEventManager* manager);
    ~PageCollection() override;

    // EVT_PAGE_BUTTON_KEY and EVT_PAGE_BUTTON_RKEY run the down or right-down sequence of the
    // button description in the event's data on the collection's page; everything else is
    // handled as by every collection.
    bool HandleEvent(COEvent* event) override;
};
