/*
 * Turns the sprite's position callback, which carries a plain void pointer, into a member call on
 * the page. The constructor registers the static function with this record as its argument, and
 * the destructor clears that same pair.
 */
#include "text/PosCallBackSerializer.h"

#include "pages/Page.h"
#include "runtime/ActiveObject.h"

PosCallBackSerializer::PosCallBackSerializer(Function function, ActiveObject* object, Page* page)
    : ActiveObjectCallBackSerializer(object, page), m_function(function)
{
    if (object)
        object->SetPoschangeCallback(PositionChanged, this);
}

PosCallBackSerializer::~PosCallBackSerializer()
{
    if (ActiveObject* object = GetActiveObject())
        object->ClearPoschangeCallback(PositionChanged, this);
}

void PosCallBackSerializer::PositionChanged(void* self, int x, int y)
{
    auto* record = static_cast<PosCallBackSerializer*>(self);
    if (!record)
        return;
    record->m_x = x;
    record->m_y = y;
    record->SetPending();
}

void PosCallBackSerializer::Call()
{
    Page* page = GetPage();
    ActiveObject* object = GetActiveObject();
    // The member is called on the pointer GetCallbackThis returns, not on page itself.
    if (page && object && m_function)
        (static_cast<Page*>(page->GetCallbackThis())->*m_function)(object, m_x, m_y);
}
