// The compiled description of one page, read once from the project archive and kept by its
// project: the elements a running page shows (found by name), its sequences, screen data, size,
// colour mode, cursor, key set, context help and COM component. A description may name a super
// page; every lookup that fails here goes on along the super-page chain. It stays read-only
// after loading except for SetSize; what a running page makes of it lives in the page.
//
// Elements are read as the archive's objects of their classes and kept as CObject; each one
// answers the DynaElement face (pages/DynaElement.h). Lookups of kinds whose classes the engine
// does not have yet (dialogs, radios, bubbles, cursors) return the element as read, to be taken
// as the class the lookup names.
#pragma once

#include "core/ArchivedClass.h"
#include "core/CObString.h"
#include "core/DObject.h"
#include "mfc/CList.h"
#include "mfc/CString.h"

#include <map>
#include <string>

class BaseObject;
class CArchive;
class DynaButton;
class DynaEdit;
class DynaFormattedText;
class DynaGroup;
class DynaMenu;
class DynaMenuEntry;
class DynaObject;
class DynaScrollList;
class DynaSeq;
class DynaSubmenu;
class DynaText;
class Page;
class Project;
class SimpString;

class DynaPage : public CObject, public DObject {
    DECLARE_ARCHIVED(DynaPage)
public:
    enum ColorMode : int { ProjectDefault = 0, Palette = 1, TrueColor = 2 };

    // Elements by name, in ascending byte order of the names; the first element of a name wins.
    using ElementMap = std::map<std::string, CObject*>;

    // A super-page chain longer than this is refused at load.
    static constexpr int kMaxSuperPageDepth = 64;
    // So is a group built from groups nested deeper than this.
    static constexpr int kMaxGroupDepth = 32;

    explicit DynaPage(const char* name = nullptr);
    ~DynaPage() override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

    const char* GetPageName() const { return m_name; }
    int IsNamed(const char* name) const;
    // The class name of the first description along the super-page chain that has one; "".
    const char* GetClassNameA() const;
    const char* GetComponentName() const { return m_componentName; }
    long GetXSize() const { return m_xSize; }
    long GetYSize() const { return m_ySize; }
    void SetSize(short x, short y);
    ColorMode GetColorMode() const { return m_colorMode; }
    BYTE GetKeySet() const { return m_keySet; }
    bool GetIgnoreKeyboard() const { return m_ignoreKeyboard; }
    CObject* GetDynaCursor() const { return m_cursor; }
    DynaPage* GetSuperPage() const { return m_superPage; }
    Project* GetProject() const { return m_project; }
    const BYTE* GetReserved() const { return m_reserved; }

    // The sequences or null; none falls back to the super page.
    DynaSeq* GetInitSequence() const { return m_initSeq; }
    DynaSeq* GetPostInitSequence() const { return m_postInitSeq; }
    DynaSeq* GetReinitSequence() const { return m_reinitSeq; }
    DynaSeq* GetFocusSequence() const { return m_focusSeq; }
    DynaSeq* GetNoFocusSequence() const { return m_noFocusSeq; }
    DynaSeq* GetClickSequence() const { return m_clickSeq; }
    DynaSeq* GetRClickSequence() const { return m_rClickSeq; }
    DynaSeq* GetCancelClickSequence() const { return m_cancelClickSeq; }
    DynaSeq* GetCancelRClickSequence() const { return m_cancelRClickSeq; }
    DynaSeq* GetDoubleClickSequence() const { return m_doubleClickSeq; }
    DynaSeq* GetRDoubleClickSequence() const { return m_rDoubleClickSeq; }
    DynaSeq* GetKeySequence() const { return m_keySeq; }

    // The context-help topic resolved on the page; empty when the description has none.
    CString GetContexthelp(Page* page);
    SimpString* GetScreenFileName() const { return m_screenFileName; }

    // This description's own containers.
    ElementMap* QueryDynamicObjects() { return &m_objects; }
    ElementMap* QueryDynamicButtons() { return &m_buttons; }
    ElementMap* QueryDynamicTextFields() { return &m_texts; }
    ElementMap* QueryDynamicFormattedTextFields() { return &m_formattedTexts; }
    ElementMap* QueryDynamicEdits() { return &m_edits; }
    ElementMap* QueryDynamicMenus() { return &m_menus; }
    ElementMap* QueryDynamicMenuEntries() { return &m_menuEntries; }
    ElementMap* QueryDynamicSubmenus() { return &m_submenus; }
    CObList* QueryDynamicValues() { return &m_values; }
    CObList* QueryDynamicDialogs() { return &m_dialogs; }
    CObList* QueryDynamicRadios() { return &m_radios; }
    CObList* QueryDynamicCallbackSequences() { return &m_callbackSeqs; }
    CObList* QueryDynamicKeySequences() { return &m_keySeqs; }
    CObList* QueryDynamicBubbles() { return &m_bubbles; }
    CObList* QueryDynamicBaseObjects() { return &m_baseObjects; }
    CObList* QueryDynamicGroups() { return &m_groups; }
    CObList* QueryDynamicScrollLists() { return &m_scrollLists; }

    // Lookups here, then along the super-page chain; null when nothing has the name.
    DynaObject* SearchObject(const char* name) const;
    DynaButton* SearchButton(const char* name) const;
    DynaText* SearchText(const char* name) const;
    DynaFormattedText* SearchFormattedText(const char* name) const;
    DynaEdit* SearchEdit(const char* name) const;
    DynaMenu* SearchMenu(const char* name) const;
    DynaMenuEntry* SearchMenuEntry(const char* name) const;
    DynaSubmenu* SearchSubmenu(const char* name) const;
    CObject* SearchDialog(const char* name) const;
    CObject* SearchRadio(const char* name) const;
    CObject* SearchBubble(const char* name) const;
    DynaGroup* SearchGroup(const char* name) const;
    DynaScrollList* SearchScrollList(const char* name) const;

    // The sprite sets and the screen file name a page of this description shows: objects
    // receives the project's BaseObjects, fileName the name. Throws the not-supported exception
    // (after a log line and a message box) for a procedure string among the names and for a
    // file name that does not match the choice or language the names select.
    void QueryBaseObjectsAndFilename(CObList& objects, CString& fileName, Page* page);
    // Values and then texts of the topmost super page first, down to this description.
    void ActivateValuesAndTexts(Page* page);

private:
    using MapMember = ElementMap DynaPage::*;
    using ListMember = CObList DynaPage::*;

    CObject* SearchMap(MapMember map, const char* name) const;
    CObject* SearchList(ListMember list, const char* name) const;

    void ReadMap(CArchive& ar, const char* className, ElementMap& map);
    void ReadList(CArchive& ar, const char* className, CObList& list);
    // Refuses a super page whose chain comes back here or runs too deep.
    void CheckSuperPage(DynaPage* superPage) const;
    // Refuses groups, found from here, that are built from themselves or nest too deep.
    void CheckGroups() const;

    CString m_name;
    CString m_className;
    CObString m_componentName;
    Project* m_project = nullptr;
    ElementMap m_objects;
    ElementMap m_buttons;
    ElementMap m_texts;
    ElementMap m_formattedTexts;
    CObList m_values;
    CObList m_dialogs;
    CObList m_callbackSeqs;
    CObList m_keySeqs;
    CObList m_radios;
    ElementMap m_edits;
    CObList m_bubbles;
    CObList m_baseObjects;
    CObList m_groups;
    CObList m_scrollLists;
    DynaSeq* m_initSeq = nullptr;
    DynaSeq* m_postInitSeq = nullptr;
    DynaSeq* m_reinitSeq = nullptr;
    DynaSeq* m_focusSeq = nullptr;
    DynaSeq* m_noFocusSeq = nullptr;
    DynaSeq* m_clickSeq = nullptr;
    DynaSeq* m_rClickSeq = nullptr;
    DynaSeq* m_cancelClickSeq = nullptr;
    DynaSeq* m_cancelRClickSeq = nullptr;
    DynaSeq* m_doubleClickSeq = nullptr;
    DynaSeq* m_rDoubleClickSeq = nullptr;
    DynaSeq* m_keySeq = nullptr;
    CObject* m_cursor = nullptr;
    BYTE m_keySet = 255;
    BYTE m_reserved[3] = {};
    short m_xSize = 640;
    short m_ySize = 480;
    SimpString* m_screenFileName = nullptr;
    SimpString* m_contextHelp = nullptr;
    DynaPage* m_superPage = nullptr;
    ColorMode m_colorMode = ProjectDefault;
    bool m_ignoreKeyboard = false;
    ElementMap m_menus;
    ElementMap m_menuEntries;
    ElementMap m_submenus;
    // Elements filed under a name that an earlier element already had.
    CObList m_shadowed;
};
