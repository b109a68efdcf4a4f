// The page button over an edited formatted text: clicks place the caret, dragging with the button
// held selects, double and triple clicks select words and paragraphs, Ctrl selects by words and
// Shift extends. Pressing inside the selection and moving starts an OLE drag of it in three
// formats; as a drop target the button takes those formats, a variable field, a colour choice, a
// font choice and a hyperlink, and hands anything else to the page's drop functions.
//
// The drag loop runs inside SetActive, and the page's drop target calls this very button's
// check, leave and drop from within it: hence `dragging` and `sourceSaved` are fields. UI thread
// only.
#pragma once

#include "core/Lifeline.h"
#include "pages/OnButton.h"

#include "com/StorageMedium.h"
#include "text/FormattedText.h"

class FormattedTextEdit;
class FormattedTextPicture;

class FormattedTextOnButton : public OnButton {
public:
    FormattedTextOnButton(Page* page, int x, int y, short zOrder, FormattedTextPicture* picture,
                          FormattedTextEdit* edit);
    ~FormattedTextOnButton() override;

    int IsAt(int x, int y) override;
    void Click() override;
    void RClick() override;
    void DownOrDoubleClick() override;
    void SetActive() override;
    bool CheckOut(int x, int y) override;
    int ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    int ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    void ExecLeaveDragDropFunc() override;

    void SetFuncParm(void* parameter);
    // The editor goes first: the button takes no drops from then on.
    void ForgetEditor() { m_edit = nullptr; }
    int GetClickCount() const { return m_clickCount; }
    bool IsDraggingSelection() const { return m_dragging; }

private:
    using Position = FormattedText::Position;
    using Marker = FormattedText::Marker;

    FormattedText* Text();
    // The offset in the picture (x from the hot spot, y in rows from the bottom) of a point of
    // the page (y upward, as the page counts its mouse position).
    void PointerOffset(POINT at, int& x, int& y);
    // The page's mouse position.
    POINT Pointer();
    // SetActive for a press at the point: the mouse's, or the drop's for the drop check's press.
    void PressAt(POINT at);
    void StartDrag(Marker selection, Position at, int x);
    // Marker 0 takes back the dragged selection from marker 1. False when a displayer deleted
    // the text meanwhile.
    bool RestoreSource();
    bool Offers(IDataObject* data, FORMATETC& format);
    // The text of a format's block, or with whole all its bytes (KwClipboard), with the medium
    // released; false when the data object gives none.
    bool ReadBlock(IDataObject* data, FORMATETC& format, KwString& text, bool whole = false);
    int DropText(IDataObject* data, FormattedTextEdit* edit, DWORD* effect);
    int DropVariable(IDataObject* data, FormattedTextEdit* edit, DWORD* effect);
    int DropAttributes(IDataObject* data, FormattedTextEdit* edit);
    // What of a text sent through the hook arrived: the hook may insert it whole, a part of it
    // (cut to a field's room, filtered) or nothing. `sent` is the plain text the source gave,
    // before any filter.
    enum class Arrival { Nothing, Part, Whole };
    Arrival ArrivalOf(bool replaced, const Marker& range, const KwString& sent);
    // Inserts a document at the drop point through the editor and places the caret behind it
    // when the hook let the replacement take place; arrival tells what of `sent` arrived, also
    // when the field went after the text arrived. False when the hook or a displayer ended the
    // field or its text meanwhile: nothing of the editor may be used after.
    bool InsertAt(Marker drop, FormattedText* inserted, const KwString& sent, Arrival& arrival);
    // Moves the dragged selection within the text to the drop point.
    void MoveWithin(Marker drop, FormattedText* inserted, const KwString& sent, FormattedTextEdit* edit);

    FORMATETC m_colorFormat{};
    FORMATETC m_fontFormat{};
    FORMATETC m_hyperlinkFormat{};
    FORMATETC m_variableFormat{};
    FORMATETC m_textFormat{};
    FORMATETC m_rtfFormat{};
    FORMATETC m_privateFormat{};
    int m_clickCount = 0;
    FormattedTextPicture* m_picture;
    FormattedTextEdit* m_edit;
    Position m_anchor;
    int m_lastX = 0;
    int m_lastY = 0;
    DWORD m_pressTime = 0;
    bool m_dragging = false;
    bool m_sourceSaved = false;
    // A drag's page loop may end the page, and the button with it.
    Lifeline m_lifeline;
};
