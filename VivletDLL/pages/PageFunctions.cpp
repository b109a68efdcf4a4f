// The forms of a named call to the page's runnables that scripts use.
#include "pages/Page.h"

// A page has no runnables until its COM face registers some, so no call is answered.
int Page::COMFunktionsAufruf(const char*, const char*, long* result)
{
    *result = -1;
    return -1;
}

int Page::COMFunktionsAufruf(const char*, const char*, PageWaitFlag*)
{
    return -1;
}
