// The description of a dialog of a page: named buttons and sprites that open together while
// every other button of the page is disabled, and close together.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"
#include "pages/DynaElement.h"

#include <vector>

class Page;

class DynaDialog : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaDialog)
public:
    DynaDialog() = default;
    // Keeps a copy of the name.
    explicit DynaDialog(const char* name);

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }
    int IsNamed(const char* name) const;

    // Disables the page's buttons, then shows the dialog's sprites and buttons.
    void Activate(Page* page);
    // Removes the dialog's sprites and buttons, then enables the page's buttons again.
    void Deactivate(Page* page);

    static short s_schema;

private:
    static SchemaVersionRegistry s_schemaRegistry;
    CString m_ownName;
    const char* m_name = nullptr;
    // Pooled names.
    std::vector<const char*> m_buttonNames;
    std::vector<const char*> m_objectNames;
};
