// The page's radio groups: the description's groups shown and removed by name.
#include "pages/Page.h"

#include "pages/DynaPage.h"
#include "pages/DynaRadio.h"

namespace {
DynaRadio* FindRadio(Page* page, const char* name)
{
    DynaPage* description = page->GetDynaPage();
    return description ? static_cast<DynaRadio*>(description->SearchRadio(name)) : nullptr;
}
}

void Page::Radio(const char* name)
{
    if (DynaRadio* radio = FindRadio(this, name))
        radio->Activate(this);
}

void Page::KillRadio(const char* name)
{
    if (DynaRadio* radio = FindRadio(this, name))
        radio->Deactivate(this);
}
