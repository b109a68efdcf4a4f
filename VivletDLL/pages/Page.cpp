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
