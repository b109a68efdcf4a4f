// The page's dialogs and radio groups: the description's ones shown and removed by name.
#include "pages/Page.h"

#include "pages/DynaDialog.h"
#include "pages/DynaPage.h"
#include "pages/DynaRadio.h"

namespace {
// The element of that name the page's description finds with search; null without one.
template <class T> T* Find(Page* page, CObject* (DynaPage::*search)(const char*) const, const char* name)
{
    DynaPage* description = page->GetDynaPage();
    return description ? static_cast<T*>((description->*search)(name)) : nullptr;
}
}

void Page::Dialog(const char* name)
{
    if (auto* dialog = Find<DynaDialog>(this, &DynaPage::SearchDialog, name))
        dialog->Activate(this);
}

void Page::KillDialog(const char* name)
{
    if (auto* dialog = Find<DynaDialog>(this, &DynaPage::SearchDialog, name))
        dialog->Deactivate(this);
}

void Page::Radio(const char* name)
{
    if (auto* radio = Find<DynaRadio>(this, &DynaPage::SearchRadio, name))
        radio->Activate(this);
}

void Page::KillRadio(const char* name)
{
    if (auto* radio = Find<DynaRadio>(this, &DynaPage::SearchRadio, name))
        radio->Deactivate(this);
}
