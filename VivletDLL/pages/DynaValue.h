// The description of a named value of a page, which the page holds from its start on.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaElement.h"

#include "mfc/CString.h"

class Page;
class Value;

class DynaValue : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaValue)
public:
    DynaValue();
    // Keeps a copy of the name and owns value.
    DynaValue(const char* name, Value* value);
    ~DynaValue() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }
    void ActivateElement(Page* page) override { Activate(page); }

    const char* GetValueName() const { return m_name; }
    Value* GetValue() const { return m_value; }
    // The page takes the value under the name, without owning it.
    void Activate(Page* page);

    static short s_schema;

private:
    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    Value* m_value = nullptr;

    static SchemaVersionRegistry s_schemaRegistry;
};
