/*
 * Loads a page description from the archive, checks it, and answers lookups by name along the
 * super-page chain. Serialize files elements into name maps or lists through ReadMap and ReadList,
 * which refuse an object without the DynaElement face; the lookups then use that face without
 * testing it again. The super-page chain is checked before it is stored, because the later walks
 * along it have no limit of their own. The destructor frees what was read as owned and leaves
 * references alone.
 */
#include "pages/DynaPage.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"
#include "pages/DynaButton.h"
#include "pages/DynaEdit.h"
#include "pages/DynaElement.h"
#include "pages/DynaFormattedText.h"
#include "pages/DynaGroup.h"
#include "pages/DynaMenu.h"
#include "pages/DynaMenuEntry.h"
#include "pages/DynaObject.h"
#include "pages/DynaScrollList.h"
#include "pages/DynaSeq.h"
#include "pages/DynaText.h"
#include "runtime/Project.h"

#include "TraceLogStd.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"

#include <cstring>

IMPLEMENT_ARCHIVED(DynaPage, CObject, 1)

short DynaPage::s_schema = -1;

namespace {

const SchemaVersionRegistry g_schema(&DynaPage::s_schema);

// GetNext moves pos on before f runs, so f may delete the element it is given. The cast is
// unchecked: T must be the type that was put into the list.
template <class T, class F>
void ForEach(const CObList& list, F f)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        f(static_cast<T*>(list.GetNext(pos)));
}

void DeleteAll(CObList& list)
{
    ForEach<CObject>(list, [](CObject* ob) { delete ob; });
    list.RemoveAll();
}

void DeleteAll(DynaPage::ElementMap& map)
{
    for (auto& [name, ob] : map)
        delete ob;
    map.clear();
}

// Text sources are given back through SimpString::Release, so m_baseObjects must not go through
// DeleteAll, which uses plain delete.
void ReleaseSources(CObList& list)
{
    ForEach<SimpString>(list, [](SimpString* s) { SimpString::Release(s); });
    list.RemoveAll();
}

DynaElement* ElementOf(CObject* ob)
{
    return dynamic_cast<DynaElement*>(ob);
}

// Needs an element that passed the check in ReadList, since the result of ElementOf is used
// without a null test. An element whose own name is null matches nothing.
bool HasName(CObject* ob, const char* name)
{
    const char* own = ElementOf(ob)->GetElementName();
    return own && std::strcmp(own, name) == 0;
}

DynaSeq* ReadSequence(CArchive& ar)
{
    return static_cast<DynaSeq*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(DynaSeq)));
}

} // namespace

DynaPage::DynaPage(const char* name) : m_name(name ? name : "")
{
}

DynaPage::~DynaPage()
{
    // The super page, project and cursor were read as references and are not freed here.
    // m_shadowed is freed with the other lists, as its elements are in no map.
    for (ElementMap* map : {&m_objects, &m_buttons, &m_texts, &m_formattedTexts, &m_edits, &m_menus,
                            &m_menuEntries, &m_submenus})
        DeleteAll(*map);
    for (CObList* list : {&m_shadowed, &m_values, &m_dialogs, &m_callbackSeqs, &m_keySeqs, &m_radios, &m_bubbles,
                          &m_groups, &m_scrollLists})
        DeleteAll(*list);
    for (DynaSeq* seq : {m_initSeq, m_postInitSeq, m_reinitSeq, m_focusSeq, m_noFocusSeq, m_clickSeq,
                         m_rClickSeq, m_cancelClickSeq, m_cancelRClickSeq, m_doubleClickSeq,
                         m_rDoubleClickSeq, m_keySeq})
        delete seq;
    SimpString::Release(m_screenFileName);
    SimpString::Release(m_contextHelp);
    ReleaseSources(m_baseObjects);
}

// Every element is filed as soon as it is read, so a record that fails part-way leaves nothing
// that the description's destructor does not free.
void DynaPage::ReadList(CArchive& ar, const char* className, CObList& list)
{
    // A null object ends the list, so no count is stored ahead of it.
    while (CObject* ob = ArchiveOwnership::ReadOwned(ar, className)) {
        // The refused object is in no list yet, so it has to be deleted here before the throw.
        if (!ElementOf(ob)) {
            delete ob;
            TraceLog(0).Format(0, "DynaPage %s: a %s without an element name refused", m_name.GetString(), className);
            AfxThrowArchiveException(CArchiveException::badClass);
        }
        list.AddTail(ob);
    }
}

void DynaPage::ReadMap(CArchive& ar, const char* className, ElementMap& map)
{
    // Elements wait in a local list until the whole run is read. If reading fails, the map does
    // not hold them yet and the list does not delete its elements, so the catch block does.
    CObList read;
    try {
        ReadList(ar, className, read);
    } catch (...) {
        DeleteAll(read);
        throw;
    }
    ForEach<CObject>(read, [&](CObject* ob) {
        const char* name = ElementOf(ob)->GetElementName();
        // An element without a name is filed under "". When the name is already taken, emplace
        // changes nothing and reports false, so the first element stays in the map and the later
        // one goes to m_shadowed, which keeps it owned.
        if (!map.emplace(name ? name : "", ob).second)
            m_shadowed.AddTail(ob); // never found, but others may refer to it
    });
}

void DynaPage::CheckSuperPage(DynaPage* superPage) const
{
    int depth = 0;
    // The depth limit also ends a loop further up that never reaches this page. With the limit at
    // 64, a chain of 64 super pages passes and the 65th makes depth 65 and throws.
    for (const DynaPage* p = superPage; p; p = p->m_superPage) {
        if (p == this || ++depth > kMaxSuperPageDepth) {
            TraceLog(0).Format(0, "DynaPage %s: super-page chain %s refused", m_name.GetString(),
                               p == this ? "that comes back to the page" : "too deep");
            AfxThrowArchiveException(CArchiveException::generic);
        }
    }
}

void DynaPage::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 12, 16, 28);
    // Later additions stand at the front of the record, newest first, so the tests run downwards
    // and their order must stay as it is. A schema 20 record begins with m_cancelClickSeq, then
    // goes on with the colour mode, the groups and the double-click sequence.
    if (schema >= 28) {
        ReadMap(ar, "DynaMenu", m_menus);
        ReadMap(ar, "DynaMenuEntry", m_menuEntries);
        ReadMap(ar, "DynaSubmenu", m_submenus);
    }
    if (schema >= 27) {
        BYTE ignore = 0;
        ar >> ignore;
        m_ignoreKeyboard = ignore != 0;
    }
    if (schema >= 26)
        ReadList(ar, "DynaScrollList", m_scrollLists);
    if (schema >= 25)
        m_contextHelp = SimpString::ReadSource(ar);
    if (schema >= 24)
        ReadMap(ar, "DynaFormattedText", m_formattedTexts);
    if (schema >= 23) {
        m_noFocusSeq = ReadSequence(ar);
        m_focusSeq = ReadSequence(ar);
    }
    if (schema >= 22) {
        m_rClickSeq = ReadSequence(ar);
        m_cancelRClickSeq = ReadSequence(ar);
        m_rDoubleClickSeq = ReadSequence(ar);
    }
    if (schema >= 21) {
        CString component;
        ar >> component;
        m_componentName = static_cast<const char*>(component);
    }
    if (schema >= 20)
        m_cancelClickSeq = ReadSequence(ar);
    if (schema >= 19) {
        SHORT mode = 0;
        ar >> mode;
        m_colorMode = static_cast<ColorMode>(mode);
    }
    if (schema >= 18)
        ReadList(ar, "DynaGroup", m_groups);
    if (schema >= 17)
        m_doubleClickSeq = ReadSequence(ar);

    // The base-object names run up to a null source. That null is consumed here, and the next
    // source is the screen file name.
    while (SimpString* name = SimpString::ReadSource(ar))
        m_baseObjects.AddTail(name);
    m_screenFileName = SimpString::ReadSource(ar);
    ar >> m_xSize >> m_ySize;
    ar >> m_reserved[0] >> m_reserved[1] >> m_reserved[2];
    m_postInitSeq = ReadSequence(ar);
    ReadList(ar, "DynaBubble", m_bubbles);
    auto* superPage = static_cast<DynaPage*>(ArchiveOwnership::ReadReference(ar, "DynaPage"));
    // Runs before m_superPage is set, so a refused chain is never stored in this description.
    CheckSuperPage(superPage);
    m_superPage = superPage;
    ReadMap(ar, "DynaEdit", m_edits);
    ReadList(ar, "DynaRadio", m_radios);
    ar >> m_keySet;
    m_clickSeq = ReadSequence(ar);
    m_keySeq = ReadSequence(ar);
    // These two lists bypass ReadList and its check for the element face, so SearchList is not
    // meant for them.
    ArchiveOwnership::ReadOwnedList(ar, "DynaNamedSeq", m_keySeqs);
    ArchiveOwnership::ReadOwnedList(ar, "DynaNamedSeq", m_callbackSeqs);
    m_initSeq = ReadSequence(ar);
    m_reinitSeq = ReadSequence(ar);
    ReadList(ar, "DynaDialog", m_dialogs);
    ar >> m_className;
    m_project = static_cast<Project*>(ArchiveOwnership::ReadReference(ar, "Project"));
    ar >> m_name;
    m_cursor = ArchiveOwnership::ReadReference(ar, "DynaCursor");
    ReadMap(ar, "DynaObject", m_objects);
    ReadMap(ar, "DynaButton", m_buttons);
    ReadMap(ar, "DynaText", m_texts);
    ReadList(ar, "DynaValue", m_values);
    // Comes last, when both the groups and the super page that SearchGroup goes through are in
    // place.
    CheckGroups();
}

int DynaPage::IsNamed(const char* name) const
{
    return name && std::strcmp(m_name, name) == 0;
}

const char* DynaPage::GetClassNameA() const
{
    // The returned text belongs to the description it was found in, which may be a super page.
    for (const DynaPage* p = this; p; p = p->m_superPage)
        if (!p->m_className.IsEmpty())
            return p->m_className;
    return "";
}

void DynaPage::SetSize(short x, short y)
{
    m_xSize = x;
    m_ySize = y;
}

CString DynaPage::GetContexthelp(Page* page)
{
    return SimpString::Char(m_contextHelp, page, nullptr);
}

CObject* DynaPage::SearchMap(MapMember map, const char* name) const
{
    if (!name)
        return nullptr;
    // The nearest description wins: a name defined here hides the same name in a super page.
    // Elements in m_shadowed are not looked at.
    for (const DynaPage* p = this; p; p = p->m_superPage) {
        auto it = (p->*map).find(name);
        if (it != (p->*map).end())
            return it->second;
    }
    return nullptr;
}

CObject* DynaPage::SearchList(ListMember list, const char* name) const
{
    if (!name)
        return nullptr;
    // Lists keep elements with equal names, and the first in archive order is the one found. The
    // list here is searched to its end before the super page's list.
    for (const DynaPage* p = this; p; p = p->m_superPage)
        for (POSITION pos = (p->*list).GetHeadPosition(); pos;) {
            CObject* ob = (p->*list).GetNext(pos);
            if (HasName(ob, name))
                return ob;
        }
    return nullptr;
}

DynaObject* DynaPage::SearchObject(const char* name) const { return static_cast<DynaObject*>(SearchMap(&DynaPage::m_objects, name)); }
DynaButton* DynaPage::SearchButton(const char* name) const { return static_cast<DynaButton*>(SearchMap(&DynaPage::m_buttons, name)); }
DynaText* DynaPage::SearchText(const char* name) const { return static_cast<DynaText*>(SearchMap(&DynaPage::m_texts, name)); }
DynaFormattedText* DynaPage::SearchFormattedText(const char* name) const { return static_cast<DynaFormattedText*>(SearchMap(&DynaPage::m_formattedTexts, name)); }
DynaEdit* DynaPage::SearchEdit(const char* name) const { return static_cast<DynaEdit*>(SearchMap(&DynaPage::m_edits, name)); }
DynaMenu* DynaPage::SearchMenu(const char* name) const { return static_cast<DynaMenu*>(SearchMap(&DynaPage::m_menus, name)); }
DynaMenuEntry* DynaPage::SearchMenuEntry(const char* name) const { return static_cast<DynaMenuEntry*>(SearchMap(&DynaPage::m_menuEntries, name)); }
DynaSubmenu* DynaPage::SearchSubmenu(const char* name) const { return static_cast<DynaSubmenu*>(SearchMap(&DynaPage::m_submenus, name)); }
CObject* DynaPage::SearchDialog(const char* name) const { return SearchList(&DynaPage::m_dialogs, name); }
CObject* DynaPage::SearchRadio(const char* name) const { return SearchList(&DynaPage::m_radios, name); }
CObject* DynaPage::SearchBubble(const char* name) const { return SearchList(&DynaPage::m_bubbles, name); }
DynaGroup* DynaPage::SearchGroup(const char* name) const { return static_cast<DynaGroup*>(SearchList(&DynaPage::m_groups, name)); }
DynaScrollList* DynaPage::SearchScrollList(const char* name) const { return static_cast<DynaScrollList*>(SearchList(&DynaPage::m_scrollLists, name)); }

void DynaPage::ActivateValuesAndTexts(Page* page)
{
    // With page B on super page A, the order is A's values, A's texts, B's values, B's texts.
    // Texts run in name order, not archive order, and one that went to m_shadowed is not
    // activated.
    if (m_superPage)
        m_superPage->ActivateValuesAndTexts(page);
    ForEach<CObject>(m_values, [&](CObject* value) { ElementOf(value)->ActivateElement(page); });
    for (auto& [name, text] : m_texts)
        ElementOf(text)->ActivateElement(page);
}
