/*
 * Carries a named value from an archive or a constructor call to a page, which gets only pointers
 * when the element is activated.
 */
#include "pages/DynaValue.h"

#include "core/ArchiveOwnership.h"
#include "core/SimpString.h"
#include "pages/Page.h"
#include "runtime/Value.h"

#include "mfc/CArchive.h"

IMPLEMENT_ARCHIVED(DynaValue, CObject, 1)

short DynaValue::s_schema = -1;
SchemaVersionRegistry DynaValue::s_schemaRegistry(&DynaValue::s_schema);

DynaValue::DynaValue() = default;

DynaValue::DynaValue(const char* name, Value* value) : m_ownName(name), m_value(value)
{
    // A null name stays null here, although m_ownName turns it into an empty string.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

DynaValue::~DynaValue()
{
    delete m_value;
}

void DynaValue::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 3);
    m_name = SimpString::LoadPooled(ar);
    m_value = static_cast<Value*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(Value)));
}

void DynaValue::Activate(Page* page)
{
    // The page stores what this object deletes, so the object must outlive the page's use of the
    // value.
    page->SetValue(m_name, m_value, 0);
}
