/*
 * Fires a page callback, or its destroy function from the destructor if Call never ran; without a
 * page neither runs.
 */
#include "runtime/MemberCallBackSerializer.h"

#include "pages/Page.h"

MemberCallBackSerializer::MemberCallBackSerializer(Page* page, Function callback, Function destroy, void* data)
    : CallBackSerializer(page), m_callback(callback), m_destroy(destroy), m_data(data)
{
}

MemberCallBackSerializer::~MemberCallBackSerializer()
{
    Page* page = GetPage();
    if (m_destroy && page)
        (static_cast<Page*>(page->GetCallbackThis())->*m_destroy)(m_data);
}

void MemberCallBackSerializer::Call()
{
    // Cleared first, so the destructor cannot also run it.
    m_destroy = nullptr;
    Page* page = GetPage();
    if (!page)
        return;
    if (m_callback)
        (static_cast<Page*>(page->GetCallbackThis())->*m_callback)(m_data);
    // Must stay last, as the page may delete this object here.
    page->ClearCallback(this);
}
