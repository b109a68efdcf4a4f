/*
 * Finds and replaces an item's named sub-items; replacing one destroys the old object, so earlier
 * pointers to it dangle.
 */
#include "GalleryItem.h"

GalleryItem* GalleryItem::GetSubItem(const char* name)
{
    auto found = m_items.find(name ? name : "");
    return found == m_items.end() ? nullptr : found->second.get();
}

GalleryItem* GalleryItem::SetSubItem(const char* name, const char* value)
{
    auto& slot = m_items[name];
    slot = std::make_unique<GalleryItem>(value);
    return slot.get();
}
