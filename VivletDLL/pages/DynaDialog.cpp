/*
 * Opens and closes a group of page elements known by name. Activate looks the names up in the
 * page's description and activates what it finds; Deactivate removes the same names from the page
 * itself. The two calls belong together, since the first disables the page's buttons and the
 * second enables them.
 */
#include "pages/DynaDialog.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"
#include "pages/DynaButton.h"
#include "pages/DynaObject.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaDialog, CObject, 1)

short DynaDialog::s_schema = -1;
SchemaVersionRegistry DynaDialog::s_schemaRegistry(&DynaDialog::s_schema);

DynaDialog::DynaDialog(const char* name) : m_ownName(name)
{
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaDialog::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = SimpString::LoadPooled(ar);
    // Both lists end with a null string instead of starting with a count. The strings "ok",
    // "cancel", null, "frame", null give two buttons and one object.
    while (const char* name = SimpString::LoadPooled(ar))
        m_buttonNames.push_back(name);
    while (const char* name = SimpString::LoadPooled(ar))
        m_objectNames.push_back(name);
}

int DynaDialog::IsNamed(const char* name) const
{
    return name && m_name && std::strcmp(name, m_name) == 0;
}

void DynaDialog::Activate(Page* page)
{
    // Must come before the dialog's own buttons are activated, or it would disable them too.
    page->DisableAllButtons();
    DynaPage* description = page->GetDynaPage();
    if (!description)
        return;
    for (const char* name : m_objectNames)
        if (DynaObject* object = description->SearchObject(name))
            object->Activate(page);
    for (const char* name : m_buttonNames)
        if (DynaButton* button = description->SearchButton(name))
            button->Activate(page);
}

void DynaDialog::Deactivate(Page* page)
{
    for (const char* name : m_objectNames)
        page->RemoveObject(name);
    for (const char* name : m_buttonNames)
        page->RemoveButton(name);
    page->EnableAllButtons();
}
