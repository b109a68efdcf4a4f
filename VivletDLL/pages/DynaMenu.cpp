/*
 * Reads a menu description from an archive and evaluates its texts for a page on request.
 * Serialize must take the fields in exactly this order, as each read starts where the last one
 * ended. Texts are held as sources, so each getter call evaluates them afresh.
 */
#include "pages/DynaMenu.h"

#include "core/SimpString.h"
#include "pages/DescriptionFields.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"

IMPLEMENT_ARCHIVED(DynaMenu, CObject, 1)

short DynaMenu::s_schema = -1;
SchemaVersionRegistry DynaMenu::s_schemaRegistry(&DynaMenu::s_schema);

void ReadMenuItems(CArchive& ar, DescriptionParts& parts, std::vector<MenuItem>& items, bool withCurrentFunc)
{
    int32_t count = 0;
    ar >> count;
    // The sign is tested first because a negative count would turn huge when widened. The product
    // is 64-bit and cannot wrap: a count of 3 needs 12 bytes left.
    if (count > 0 && !ar.RemainingAtLeast(ULONGLONG(count) * 4))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    for (int32_t i = 0; i < count; ++i) {
        MenuItem& item = items.emplace_back();
        ar >> item.Kind;
        if (item.Kind == MenuItem::Separator)
            continue;
        item.ItemName = parts.ReadSource(ar);
        // A sub-menu item ends after its name; reading on would consume the next item's bytes.
        if (item.Kind != MenuItem::Entry)
            continue;
        item.IsCurrent = ReadFlagField(ar);
        if (withCurrentFunc) {
            item.CurrentFunc = SimpString::LoadPooled(ar);
            item.CurrentFuncArg = parts.ReadSource(ar);
        }
    }
}

DynaMenu::DynaMenu(const char* name) : m_ownName(name)
{
    // A null name stays null here, whereas m_ownName alone could not tell it from an empty one.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaMenu::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    SchemaVersionRegistry::Read(ar, s_schema, -1, 1, 1);
    for (SimpString*& name : m_pictureNames)
        name = m_parts.ReadSource(ar);
    ar >> m_x >> m_y;
    m_name = SimpString::LoadPooled(ar);
    m_currentEntryName = m_parts.ReadSource(ar);
    ar >> m_zOrder >> m_closeDelay;
    m_helpText = m_parts.ReadSource(ar);
    ReadMenuItems(ar, m_parts, m_items, true);
}

CString DynaMenu::GetPictureName(int number, Page* page) const
{
    if (number < 1 || number > kPictureNames)
        return CString();
    return SimpString::Char(m_pictureNames[number - 1], page, nullptr);
}

CString DynaMenu::GetHelpText(Page* page) const { return SimpString::Char(m_helpText, page, nullptr); }
CString DynaMenu::GetCurrentEntryName(Page* page) const { return SimpString::Char(m_currentEntryName, page, nullptr); }
