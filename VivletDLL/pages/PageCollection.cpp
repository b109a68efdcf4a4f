/*
 * Repeats a held page button's down sequence: the widget set up in Page::AddButton sends a key
 * event to this collection, which picks the left or right sequence and runs it on the current
 * page.
 */
#include "pages/PageCollection.h"

#include "pages/DynaButton.h"
#include "pages/DynaSeq.h"

#include "commonobject/COEvent.h"

PageCollection::PageCollection(CommonObjectEventManager* manager) : CommonObjectCollection(manager)
{
}

PageCollection::~PageCollection() = default;

bool PageCollection::HandleEvent(COEvent* event)
{
    if (event && (event->code == EVT_PAGE_BUTTON_KEY || event->code == EVT_PAGE_BUTTON_RKEY)) {
        // A held button's repeated down sequence: the event's data is its description.
        auto* description = static_cast<DynaButton*>(event->Pointer());
        DynaSeq* sequence = !description                       ? nullptr
                            : event->code == EVT_PAGE_BUTTON_KEY ? description->GetDownSeq()
                                                                 : description->GetRDownSeq();
        if (sequence && GetCurrentPage())
            sequence->Execute(GetCurrentPage(), description, DynaSeq::SeqKindGeneral);
        // Both key events count as handled even without a description, a sequence or a current
        // page.
        return true;
    }
    return CommonObject::HandleEvent(event);
}
