/*
 * Loads a radio group and keeps its buttons' pressed state in step on a page. The group holds only
 * button names: each operation looks the descriptions up in the page's description and works on
 * the buttons of the page it is given, so one group can serve several pages. Activate creates the
 * buttons and presses the selected one, Select moves the pressed state, and Deactivate removes
 * them.
 */
#include "pages/DynaRadio.h"

#include "core/SimpString.h"
#include "mfc/CArchive.h"
#include "pages/DynaButton.h"
#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/Page.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaRadio, CObject, 1)

short DynaRadio::s_schema = -1;
SchemaVersionRegistry DynaRadio::s_schemaRegistry(&DynaRadio::s_schema);

DynaRadio::DynaRadio(const char* name) : m_ownName(name)
{
    // m_name points into m_ownName's text, so m_ownName must stay unchanged while the name is in
    // use; a null name stays null.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaRadio::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = SimpString::LoadPooled(ar);
    m_selectedName = m_parts.ReadSource(ar);
    // A null name ends the list.
    while (const char* name = SimpString::LoadPooled(ar))
        m_buttonNames.push_back(name);
}

int DynaRadio::IsNamed(const char* name) const
{
    return name && m_name && std::strcmp(name, m_name) == 0;
}

void DynaRadio::Activate(Page* page)
{
    DynaPage* pageDescription = page->GetDynaPage();
    if (!pageDescription)
        return;
    const CString selected = SimpString::Char(m_selectedName, page, nullptr);
    for (const char* name : m_buttonNames) {
        DynaButton* description = pageDescription->SearchButton(name);
        if (!description)
            continue;
        OnButton* button = description->Activate(page);
        if (!button)
            continue;
        button->SetDynaRadio(this);
        if (std::strcmp(description->GetName(), selected) == 0)
            button->SetPressed(1);
    }
}

void DynaRadio::Deactivate(Page* page)
{
    for (const char* name : m_buttonNames)
        page->RemoveButton(name);
}

void DynaRadio::Select(Page* page, DynaButton* clicked)
{
    DynaPage* pageDescription = page ? page->GetDynaPage() : nullptr;
    if (!pageDescription)
        return;
    // Every button found is set, not just the clicked one, so a clicked description outside the
    // group, or null, releases them all.
    for (const char* name : m_buttonNames)
        if (DynaButton* description = pageDescription->SearchButton(name))
            if (OnButton* button = page->GetOnButton(description->GetName()))
                button->SetPressed(description == clicked);
}
