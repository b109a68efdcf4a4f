// The description of a named set of mouse cursors: the default cursor sprite that follows the
// mouse, with its offset, and the pictures shown over buttons. The project keeps the list.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"

#include <cstdint>

class Page;

class DynaCursor : public CObject, public DObject {
    DECLARE_ARCHIVED(DynaCursor)
public:
    DynaCursor() = default;
    // Keeps a copy of the name.
    explicit DynaCursor(const char* name);

    void Serialize(CArchive& ar) override;
    int IsNamed(const char* name) const;
    const char* GetName() const { return m_name; }
    const char* GetDefaultCursorName() const { return m_defaultCursorName; }

    // Installs the cursors on the page; kind picks the page's cursor variant.
    void Activate(Page* page, int kind);
    static void Kill(DynaCursor* cursor) { delete cursor; }

    static short s_schema;

private:
    static SchemaVersionRegistry s_schemaRegistry;
    CString m_ownName;
    // Pooled strings, each may be null.
    const char* m_name = nullptr;
    const char* m_defaultCursorName = nullptr;
    const char* m_buttonCursor = nullptr;
    const char* m_rButtonCursor = nullptr;
    const char* m_rlButtonCursor = nullptr;
    const char* m_focusCursor = nullptr;
    int32_t m_hotX = 0;
    int32_t m_hotY = 0;
};
