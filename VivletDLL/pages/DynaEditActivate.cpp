// An edit-field description on its page: a plain editor over the page's text object, with its
// caret and edit-mark sprites, or a formatted editor over the page's formatted-text picture.
#include "pages/DynaEdit.h"

#include "pages/DynaFormattedText.h"
#include "pages/DynaObject.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "text/FormattedTextEdit.h"
#include "text/FormattedTextPicture.h"
#include "text/PlainTextEdit.h"

#include "QXDebugMonitor.h"

namespace {

// The sprite of an object description at (x, y) in its group; null with a log line when its
// picture does not exist.
ActiveObject* MakeSprite(Page* page, DynaObject* description, long x, long y, const char* what, const char* name)
{
    // The name is evaluated for this page, so the same description can give different pictures on
    // different pages.
    ActiveObject* sprite = page->CreateObjectOf(description->GetSeqName(page), x, y, description->GetZOrder());
    if (!sprite) {
        QXDebugMonitor("DynaEdit", "Activate - Image for %s %s not found!", what, name);
        return nullptr;
    }
    // The group is optional. If its matrix is missing, that is logged and the sprite is still
    // returned, without a transform.
    CString group = description->GetGroupName(page);
    if (!group.IsEmpty()) {
        if (TransformMatrix* matrix = page->GetTransformMatrix(group))
            sprite->SetTransformMatrix(matrix);
        else
            QXDebugMonitor("DynaEdit", "Activate - TransformMatrix %s not found!", static_cast<const char*>(group));
    }
    return sprite;
}

} // namespace

// A template because it calls the setters on the concrete editor type, PlainTextEdit or
// FormattedTextEdit. Unset members are skipped, which leaves the editor's own defaults. The
// sequences are passed as plain pointers and remain owned by this description, whose destructor
// deletes them.
template <class Editor>
void DynaEdit::ApplyChainAndSequences(Page* page, Editor* editor)
{
    if (m_nextEntryField)
        editor->SetNextField(GetNextEntryField(page));
    if (m_prevEntryField)
        editor->SetPrevField(GetPrevEntryField(page));
    if (m_changedSeq)
        editor->SetChangedSequence(m_changedSeq);
    if (m_nofocusSeq)
        editor->SetNofocusSequence(m_nofocusSeq);
}

TextEdit* DynaEdit::Activate(Page* page)
{
    if (m_formatted)
        return ActivateFormatted(page);
    DynaPage* pageDescription = page->GetDynaPage();
    // A plain editor needs a text name and a caret name; the formatted branch above does without
    // the caret.
    if (!m_textName || !m_caretName || !pageDescription)
        return nullptr;
    // Evaluated once and reused, so the description, the text object and the initial text are all
    // looked up under the same name.
    const CString textName = GetTextName(page);
    auto* text = static_cast<DynaText*>(pageDescription->SearchText(textName));
    auto* caret = static_cast<DynaObject*>(pageDescription->SearchObject(m_caretName));
    TextObject* textObject = page->FindTextA(textName);
    if (!text || !caret || !textObject)
        return nullptr;
    // Sprites are made after the last check that returns null, so a refused activation leaves none
    // behind on the page. The caret starts at 0, 0 because its described position goes to the
    // editor separately.
    ActiveObject* caretSprite = MakeSprite(page, caret, 0, 0, "Caret", m_caretName);
    ActiveObject* mark = nullptr;
    // The edit mark is optional: with no name, no description or no picture, the editor is built
    // without one.
    const CString markName = GetEditmark(page);
    if (!markName.IsEmpty())
        if (auto* markDescription = static_cast<DynaObject*>(pageDescription->SearchObject(markName)))
            mark = MakeSprite(page, markDescription, markDescription->GetPosition().x, markDescription->GetPosition().y,
                              "Editmark", markName);
    // The sign carries the scroll setting: a width of 120 is passed as -120 with automatic
    // scrolling and as 120 without.
    const int width = m_autoHScroll ? -m_maxwidth : m_maxwidth;
    auto* editor = new PlainTextEdit(textObject, text->GetPosition().x, text->GetPosition().y, width, caretSprite,
                                     caret->GetPosition().x, caret->GetPosition().y, page->GetText(textName), m_inSeq,
                                     m_outSeq, this);
    editor->SetRange(m_minRange, m_maxRange, true);
    editor->SetFlow(m_flow1, m_flow2);
    if (m_startWithInsert)
        editor->StartWithInsert();
    ApplyChainAndSequences(page, editor);
    if (mark)
        editor->SetEditmarkAO(mark);
    editor->SetMaxChars(m_maxChars);
    return editor;
}

TextEdit* DynaEdit::ActivateFormatted(Page* page)
{
    DynaPage* pageDescription = page->GetDynaPage();
    if (!m_textName || !pageDescription)
        return nullptr;
    // The text name is used here to find a formatted text in the description, not a plain page
    // text.
    DynaFormattedText* text = pageDescription->SearchFormattedText(GetTextName(page));
    if (!text)
        return nullptr;
    // A picture already on the page is reused, so the editor works on what is shown; the
    // description is activated only if there is none yet.
    FormattedTextPicture* picture = page->FindFormattedText(text->GetTextName());
    if (!picture)
        picture = text->Activate(page);
    if (!picture)
        return nullptr;
    const CPoint at = text->GetPosition();
    auto* editor = new FormattedTextEdit(page, picture, at.x, at.y, text->GetZOrder(), text->GetRTF());
    editor->SetActive();
    if (m_startWithInsert)
        editor->StartWithInsert();
    // Of the optional settings, this kind of editor receives the insert start, the field chain and
    // the changed and no-focus sequences. Range, flow, character limit, edit mark and the in and
    // out sequences are passed on by the plain branch alone.
    ApplyChainAndSequences(page, editor);
    return editor;
}
