// The description of a radio group of a page: named buttons of which exactly the clicked one is
// shown pressed (its pressed picture set).
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"
#include "pages/DescriptionParts.h"
#include "pages/DynaElement.h"

#include <vector>

class DynaButton;
class DynaPage;
class Page;
class SimpString;

class DynaRadio : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaRadio)
public:
    DynaRadio() = default;
    // Keeps a copy of the name.
    explicit DynaRadio(const char* name);

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }
    int IsNamed(const char* name) const;

    // Shows the group's buttons on the page, the selected one pressed.
    void Activate(Page* page);
    // Removes the group's buttons from the page.
    void Deactivate(Page* page);
    // Shows clicked pressed and every other button of the group released, on the page of the
    // click: a description shared by pages of the same kind has a button on each.
    void Select(Page* page, DynaButton* clicked);

    const std::vector<const char*>& GetButtonNames() const { return m_buttonNames; }

    static short s_schema;

private:
    static SchemaVersionRegistry s_schemaRegistry;
    const char* m_name = nullptr;
    SimpString* m_selectedName = nullptr;
    // Pooled names.
    std::vector<const char*> m_buttonNames;
    CString m_ownName;
    DescriptionParts m_parts;
};
