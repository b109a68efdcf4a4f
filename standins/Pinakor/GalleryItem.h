// An item of the gallery library's data: a value, and sub-items by name.
#pragma once

#include "PinakorExport.h"
#include "mfc/CString.h"

#include <map>
#include <memory>
#include <string>

class PINAKOR_EXPORT GalleryItem {
public:
    GalleryItem() = default;
    explicit GalleryItem(const char* value) : m_value(value) {}
    virtual ~GalleryItem() = default;
    GalleryItem(const GalleryItem&) = delete;
    GalleryItem& operator=(const GalleryItem&) = delete;

    virtual CString GetValueText() { return m_value; }
    // Null for a name the item does not hold. The sub-item belongs to this item.
    virtual GalleryItem* GetSubItem(const char* name);
    // Replaces a sub-item of that name.
    GalleryItem* SetSubItem(const char* name, const char* value);

private:
    CString m_value;
    std::map<std::string, std::unique_ptr<GalleryItem>> m_items;
};
