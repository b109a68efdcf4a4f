// The page's edit fields and the keyboard focus of the window.
#include "pages/Page.h"

#include "pages/ChildPageOnButton.h"
#include "pages/DynaEdit.h"
#include "pages/DynaPage.h"
#include "pages/DynaScrollList.h"
#include "pages/DynaSeq.h"
#include "pages/PageElementState.h"
#include "text/TextEdit.h"

#include "QXDebugMonitor.h"

#include <algorithm>
#include <cstdint>

namespace {

// One SetEditText at a time, for all pages, also from the sequences it triggers.
bool g_settingEditText = false;

// The value that clears the active page without running a sequence.
Page* const kClearActivePage = reinterpret_cast<Page*>(static_cast<uintptr_t>(0xDEADBABE));

// Texts are read and written in edit fields only, never in scroll lists.
DynaEdit* FindPlainEditDescription(Page* page, const char* name)
{
    // Both the description and the name are tested first, so a page without a DynaPage or a call
    // with a null name simply finds nothing.
    DynaPage* description = page->GetDynaPage();
    return description && name ? description->SearchEdit(name) : nullptr;
}

} // namespace

// An edit field of the name, else a scroll list.
DynaEditField* Page::FindEditDescription(const char* name)
{
    DynaPage* description = GetDynaPage();
    if (!description || !name)
        return nullptr;
    // Edit fields win over scroll lists of the same name. SearchEdit, Edit and KillEdit resolve
    // names here, so all three settle on the same description.
    if (DynaEdit* edit = description->SearchEdit(name))
        return edit;
    return description->SearchScrollList(name);
}

TextEdit* Page::Edit(const char* name)
{
    // Opens the field if it has no editor yet, else reuses the listed one, then asks for the
    // keyboard. A null answer means no such field, a failed activation, or an editor that was
    // closed while it took the focus; the caller must not keep an earlier pointer then.
    DynaEditField* description = FindEditDescription(name);
    if (!description) {
        QXDebugMonitor("VivletDLL_Page", "Edit %s not found!", name ? name : "(null)");
        return nullptr;
    }
    PageElementState& state = Elements();
    TextEdit* editor = nullptr;
    for (auto& entry : state.edits)
        if (entry.description == description)
            editor = entry.editor;
    if (editor) {
        // The editor is activated here, which is why GiveKeyboardFocus gets false below: it would
        // otherwise activate it a second time.
        editor->SetActive();
        if (!ListsEditor(editor))
            return nullptr; // its listener closed it
    } else {
        editor = description->Activate(this);
        if (!editor)
            return nullptr;
        // The entry must be in the list before the focus call, because GiveKeyboardFocus takes an
        // editor missing from the list for a dead one.
        state.edits.push_back({description, editor});
    }
    return GiveKeyboardFocus(description, editor, false) ? editor : nullptr;
}

TextEdit* Page::Edit(TextEdit* editor)
{
    // Takes an editor directly. One the page does not know yet is listed without a description and
    // is not activated here; one already listed is activated by GiveKeyboardFocus.
    if (!editor)
        return nullptr;
    PageElementState& state = Elements();
    DynaEditField* description = nullptr;
    bool listed = false;
    for (auto& entry : state.edits)
        if (entry.editor == editor) {
            description = entry.description;
            listed = true;
        }
    if (!listed)
        state.edits.push_back({nullptr, editor});
    return GiveKeyboardFocus(description, editor, listed) ? editor : nullptr;
}

bool Page::ListsEditor(TextEdit* editor)
{
    // Compares addresses only and never touches the editor, so it may be asked about a pointer
    // whose editor has been deleted meanwhile.
    const auto& edits = Elements().edits;
    return std::any_of(edits.begin(), edits.end(), [editor](auto& e) { return e.editor == editor; });
}

// The no-focus sequences of the fields made inactive, the listeners told of the change and the
// page's focus sequences may kill the field on its way in: then it is left alone and the answer
// is false.
bool Page::GiveKeyboardFocus(DynaEditField* description, TextEdit* editor, bool activate)
{
    PageElementState& state = Elements();
    // The page notes its own focus before it looks at the window's. If another page is active, the
    // note stays and SetActivePage later uses it to hand the keyboard to this field.
    state.focusedEditor = editor;
    state.focusedDescription = description;
    state.hasFocus = true;
    Page* top = GetTopPage();
    PageElementState& keyboard = top->Elements();
    Page* active = top->GetActivePage();
    // Another page holds the window, so the field is listed and remembered but stays inactive, and
    // the keyboard fields of the top page are left alone.
    if (active && active != this) {
        editor->SetInactive();
        return ListsEditor(editor);
    }
    // The old field goes inactive before the new one is entered. That call can run code that kills
    // the new field, hence the check after it.
    if (TextEdit* old = keyboard.keyboardEditor; old && old != editor) {
        old->SetInactive();
        if (!ListsEditor(editor)) {
            // The new field is gone and the old one is inactive. The keyboard is cleared only if
            // it still names the old field, since the code that ran may have given it to a third
            // one.
            if (keyboard.keyboardEditor == old) {
                keyboard.keyboardEditor = nullptr;
                keyboard.keyboardDescription = nullptr;
                keyboard.keyboardHasFocus = false;
            }
            return false;
        }
    }
    if (activate) {
        editor->SetActive();
        if (!ListsEditor(editor))
            return false;
    }
    // Written only after the calls above have returned and the editor is known to be still listed,
    // so the top page does not end up naming a deleted editor.
    keyboard.keyboardDescription = description;
    keyboard.keyboardEditor = editor;
    keyboard.keyboardHasFocus = true;
    // With no active page this one takes the place. The field is set before the sequences run, so
    // they already find this page active; they may also kill the editor, so the list is asked once
    // more.
    if (!active) {
        top->SetActivePageField(this);
        RunFocusSequences(GetDynaPage());
        return ListsEditor(editor);
    }
    return true;
}

void Page::KillEdit(const char* name)
{
    // Resolves the name and leaves the work to the overload for editors. A known field with no
    // open editor is silently left as it is.
    DynaEditField* description = FindEditDescription(name);
    if (!description) {
        QXDebugMonitor("VivletDLL_Page", "Edit %s not found!", name ? name : "(null)");
        return;
    }
    for (auto& entry : Elements().edits)
        if (entry.description == description) {
            KillEdit(entry.editor);
            return;
        }
}

void Page::KillEdit(TextEdit* editor)
{
    // Takes the editor out of everything that points to it, the page's list and focus, the top
    // page's keyboard and the records of disabled buttons, and deletes it last.
    PageElementState& state = Elements();
    auto it = std::find_if(state.edits.begin(), state.edits.end(), [editor](auto& e) { return e.editor == editor; });
    if (!editor || it == state.edits.end())
        return;
    // Copied before the erase, which destroys the entry the iterator refers to.
    DynaEditField* description = it->description;
    state.edits.erase(it);
    if (state.focusedEditor == editor || (description && description == state.focusedDescription)) {
        state.focusedEditor = nullptr;
        state.focusedDescription = nullptr;
        state.hasFocus = false;
    }
    PageElementState& keyboard = GetTopPage()->Elements();
    if (keyboard.keyboardEditor == editor) {
        keyboard.keyboardEditor = nullptr;
        keyboard.keyboardDescription = nullptr;
        keyboard.keyboardHasFocus = false;
    }
    // Disabled buttons give the focus back when they are enabled, never to this field.
    GetTopPage()->ForEachDisabledRecord(nullptr, [editor](PageButtonLists::DisabledRecord& record) {
        if (record.editor == editor) {
            record.editor = nullptr;
            record.description = nullptr;
        }
    });
    // The page deletes only editors it owns, and only when DeleteWhenIdle answers false; on true
    // the deletion is not done here.
    if (editor->IsOwnedByPage() && !editor->DeleteWhenIdle())
        delete editor;
}

void Page::NoEditFocus()
{
    Page* top = GetTopPage();
    PageElementState& keyboard = top->Elements();
    // The page that owns this editor keeps it as its focusedEditor, so a later SetActivePage on
    // that page can bring the field back.
    if (keyboard.keyboardEditor)
        keyboard.keyboardEditor->SetInactive();
    keyboard.keyboardEditor = nullptr;
    keyboard.keyboardDescription = nullptr;
    keyboard.keyboardHasFocus = false;
    if (Page* active = top->GetActivePage()) {
        // Cleared before the sequences run, so they find no active page; the local copy is what
        // they still run on.
        top->SetActivePageField(nullptr);
        active->RunNoFocusSequences(active->GetDynaPage());
    }
}

TextEdit* Page::SearchEdit(const char* name)
{
    // Finds only fields that are open now. Null can mean an unknown name or a known field without
    // an editor.
    DynaEditField* description = FindEditDescription(name);
    if (!description)
        return nullptr;
    for (auto& entry : Elements().edits)
        if (entry.description == description)
            return entry.editor;
    return nullptr;
}

TextEdit* Page::GetFocusedEditor()
{
    // This is the page's own field, which need not be the window's: on a page that is not active
    // it is the field waiting for its turn.
    return Elements().focusedEditor;
}

bool Page::HasActiveTextEdit()
{
    // Asks the page's own state, not the top page's, so it is also true for a field noted while
    // another page was active.
    return Elements().hasFocus && Elements().focusedEditor;
}

TextEdit* Page::GetActiveTextEdit()
{
    return Elements().hasFocus ? Elements().focusedEditor : nullptr;
}

TextEdit* Page::GetKeyboardEditor()
{
    return GetTopPage()->Elements().keyboardEditor;
}

DynaEditField* Page::GetKeyboardDescription()
{
    return GetTopPage()->Elements().keyboardDescription;
}

CString Page::GetEditText(const char* name)
{
    DynaEdit* description = FindPlainEditDescription(this, name);
    if (!description)
        return CString();
    // An open editor has the latest text. Without one the answer comes from the page's text under
    // the name the description gives.
    if (TextEdit* editor = SearchEdit(name))
        return editor->GetText();
    return GetText(description->GetTextName(this));
}

void Page::SetEditText(const char* name, const char* text)
{
    DynaEdit* description = FindPlainEditDescription(this, name);
    // A call made while another is running is dropped, not queued, so a sequence that sets a field
    // in answer to this change cannot recurse.
    if (!description || g_settingEditText)
        return;
    g_settingEditText = true;
    if (TextEdit* editor = SearchEdit(name)) {
        // A null text compares as empty. An empty but non-null text counts as a change even over
        // an empty field: "" over "" gives true, null over "" gives false.
        const bool changed = editor->GetText() != (text ? text : "") || (text && !*text);
        // Read before Edit, which makes this editor the focused one and would hide whether it was
        // so before.
        const bool wasFocused = Elements().focusedEditor == editor;
        editor->SetText(text);
        editor->SetActive();
        if (Edit(name) && GetTopPage()->GetActivePage() == this && !wasFocused && changed)
            editor->SelectAll(true);
    } else {
        // With no open editor the text is written first, under the name GetEditText reads by, and
        // the field is opened afterwards.
        Text(description->GetTextName(this), text);
        Edit(name);
    }
    g_settingEditText = false;
}

void Page::SetActivePage(Page* page)
{
    Page* top = GetTopPage();
    // The marker is only compared, never dereferenced. This way out skips the no-focus sequences
    // and leaves the keyboard fields unchanged.
    if (page == kClearActivePage) {
        top->SetActivePageField(nullptr);
        return;
    }
    // A child page whose button takes no focus leaves the focus where it is.
    auto* shower = page ? dynamic_cast<ChildPageOnButton*>(page->GetMyOnButton()) : nullptr;
    const bool noFocus = shower && shower->GetNoFocus();
    PageElementState& keyboard = top->Elements();
    Page* old = top->GetActivePage();
    if (page != old) {
        if (old && !noFocus) {
            top->SetActivePageField(nullptr);
            old->RunNoFocusSequences(old->GetDynaPage());
        }
        // If the new page remembers a field of its own, nothing is done here: the Edit call
        // further down deactivates the old editor.
        if (old && (!page || !page->Elements().focusedEditor) && keyboard.keyboardEditor) {
            if (noFocus) {
                // The focus stays, so only the sequence runs and the keyboard fields keep naming
                // this editor.
                keyboard.keyboardEditor->RunNoFocusSequence();
            } else {
                keyboard.keyboardEditor->SetInactive();
                keyboard.keyboardEditor = nullptr;
                keyboard.keyboardDescription = nullptr;
            }
        }
        if (!noFocus) {
            top->SetActivePageField(page);
            if (page)
                page->RunFocusSequences(page->GetDynaPage());
        }
    }
    PageElementState& state = (page ? page : this)->Elements();
    if (page && state.focusedEditor) {
        // A disabled field keeps the focus where it is.
        if (state.focusedEditor->IsEnabled())
            page->Edit(state.focusedEditor);
        return;
    }
    if (page && noFocus)
        return;
    // Here the page has no field to restore, so its state, or this page's when page is null,
    // becomes the window's keyboard focus.
    keyboard.keyboardDescription = state.focusedDescription;
    keyboard.keyboardEditor = state.focusedEditor;
    keyboard.keyboardHasFocus = state.hasFocus;
}

void Page::DynaIntoEdit(void* data)
{
    // The pointer must come from a DynaEdit, since the cast is unchecked. The out sequence's timer
    // is dealt with before the in sequence starts; DynaOutofEdit does the same with the two
    // swapped.
    auto* description = static_cast<DynaEdit*>(data);
    KillTimerOnInto(description->GetOutSeq());
    if (DynaSeq* sequence = description->GetInSeq())
        sequence->Execute(this, nullptr, DynaSeq::SeqKindInto);
}

void Page::DynaOutofEdit(void* data)
{
    auto* description = static_cast<DynaEdit*>(data);
    KillTimerOnOutof(description->GetInSeq());
    if (DynaSeq* sequence = description->GetOutSeq())
        sequence->Execute(this, nullptr, DynaSeq::SeqKindOutOf);
}
