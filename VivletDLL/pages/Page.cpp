#include "pages/Page.h"

#include "pages/PageClass.h"

const PageClass Page::s_basePageClass{};

Page::~Page() = default;

const PageClass* Page::GetPageClass()
{
    return &s_basePageClass;
}

void* Page::GetCallbackThis()
{
    return this;
}

// A page has no runnables until its COM face registers some, so no call is answered.
int Page::COMFunktionsAufruf(const char*, const char*, char**)
{
    return -1;
}

int Page::COMFunktionsAufruf(const char*, const char*, int*)
{
    return -1;
}

void Page::SetNodeCallback(const char* name, NodeCallback function, void* data)
{
    m_nodeCallbacks[name ? name : ""] = NodeCallbackRecord{function, data};
}

void Page::CallNodeCallback(const char* name, short value)
{
    auto it = m_nodeCallbacks.find(name ? name : "");
    if (it != m_nodeCallbacks.end() && it->second.function)
        it->second.function(it->second.data, value);
}
