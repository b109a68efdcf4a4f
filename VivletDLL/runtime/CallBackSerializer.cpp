/*
 * Splits a callback into a cheap mark and a later call. A node hit reaches the static NodeHit with
 * the serializer as its context, which calls SetPending; CallIfPending later takes the mark and
 * runs Call, which invokes the page's member function. Hits that arrive before that pass merge
 * into one call.
 */
#include "runtime/CallBackSerializer.h"

#include "pages/Page.h"

#include "win32/Messages.h"
#include "win32/Thread.h"

// The constructing thread is remembered as the one to wake, so a serializer has to be made on the
// thread that runs its page.
CallBackSerializer::CallBackSerializer(Page* page) : m_page(page), m_thread(GetCurrentThreadId())
{
}

void CallBackSerializer::CallIfPending()
{
    // Testing and clearing in one exchange keeps a mark set by another thread in between from
    // being lost.
    if (m_pending.exchange(0, std::memory_order_acq_rel))
        Call();
}

void CallBackSerializer::SetPending()
{
    // The mark comes before the page's flag, so a pass started by that flag finds this record
    // pending.
    m_pending.store(1, std::memory_order_release);
    if (m_page)
        m_page->SetCallbacksPending();
    // WM_NULL carries no work; its arrival alone ends a wait for messages.
    if (GetCurrentThreadId() != m_thread)
        PostThreadMessage(m_thread, WM_NULL, 0, 0);
}

void DeleteCallBackSerializer(CallBackSerializer* serializer)
{
    delete serializer;
}

NodeCallBackSerializer::NodeCallBackSerializer(Function function, const char* nodeName, Page* page)
    : CallBackSerializer(page), m_function(function), m_nodeName(nodeName)
{
    if (page)
        page->SetNodeCallback(m_nodeName, &NodeHit, this);
}

NodeCallBackSerializer::~NodeCallBackSerializer()
{
    // The page was given a raw pointer to this object, so the registration must not outlive it.
    if (Page* page = GetPage())
        page->SetNodeCallback(m_nodeName, nullptr, nullptr);
}

void NodeCallBackSerializer::NodeHit(void* self, short value)
{
    auto* serializer = static_cast<NodeCallBackSerializer*>(self);
    // The latest value wins: hits with 3 and then 5 before the pass give one call with 5.
    serializer->m_value = value;
    serializer->SetPending();
}

void NodeCallBackSerializer::Call()
{
    Page* page = GetPage();
    // The function runs on the object that GetCallbackThis names, which need not be the page
    // pointer itself.
    if (page && m_function)
        (static_cast<Page*>(page->GetCallbackThis())->*m_function)(m_value);
}

NodeCallBackSerializer2::NodeCallBackSerializer2(Function function, const char* nodeName, void* data, Page* page)
    : CallBackSerializer(page), m_function(function), m_nodeName(nodeName), m_data(data)
{
    if (page)
        page->SetNodeCallback(m_nodeName, &NodeHit, this);
}

NodeCallBackSerializer2::~NodeCallBackSerializer2()
{
    if (Page* page = GetPage())
        page->SetNodeCallback(m_nodeName, nullptr, nullptr);
}

void NodeCallBackSerializer2::NodeHit(void* self, short)
{
    static_cast<NodeCallBackSerializer2*>(self)->SetPending();
}

void NodeCallBackSerializer2::Call()
{
    Page* page = GetPage();
    if (page && m_function)
        (static_cast<Page*>(page->GetCallbackThis())->*m_function)(m_data);
}
