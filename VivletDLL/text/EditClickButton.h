// The page button of a plain edit field: a press gives the field the focus and places its caret
// at the character under the mouse, a double click selects words and a third one everything,
// holding the button and moving extends the selection, and the mouse entering and leaving the
// field runs its into and out-of sequences.
#pragma once

#include "pages/OnButton.h"

class DynaEdit;
class EmptyPicture;
class PlainTextEdit;
class TransformMatrix;

class EditClickButton : public OnButton {
public:
    // The creator registers the button with the page. With sequences, the mouse entering and
    // leaving runs the description's into and out-of sequences.
    EditClickButton(PlainTextEdit* editor, Page* page, short z, TransformMatrix* matrix, DynaEdit* description,
                    bool withSequences);
    ~EditClickButton() override;

    // The field is going; the page deletes the button at the end of its tick.
    void ForgetEditor() { m_editor = nullptr; }
    // The rectangle (in the text's coordinates, y upward) that takes presses.
    void SetClickArea(int left, int bottom, int right, int top);

    // A held button keeps the mouse wherever it goes, so a drag selects past the field's ends.
    int IsAt(int x, int y) override;
    void SetActive() override;
    void SetRActive() override;
    void DownOrDoubleClick() override;
    void RDownOrDoubleRClick() override;
    void DoubleClick() override;
    void DoubleRClick() override;
    void Down() override;
    void RDown() override;
    void Click() override;
    void RClick() override;
    void CancelClick() override;
    void CancelRClick() override;

private:
    // The text index under the mouse; past the last character when pastEnd is set.
    int IndexAtMouse(bool& pastEnd);
    // Gives the field the focus (and its page the activity); false when the field went meanwhile.
    bool Focus(bool activatePage);
    void Place();
    void Extend();

    // Null once a script the button started killed the field.
    PlainTextEdit* m_editor;
    EmptyPicture* m_area;
    TransformMatrix* m_matrix;
    unsigned long m_repeatTime = 0;
    // 0 characters, 1 words, 2 everything.
    int m_clickMode = 0;
    // A right press inside the selection leaves it alone.
    bool m_keepSelection = false;
    // From the second press of a right double click to its release: the press selects words
    // even inside the selection.
    bool m_rDoublePending = false;
};
