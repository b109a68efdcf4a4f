/*
 * Turns mouse presses on an invisible button over a text field into caret placement and selection.
 * A press sets the click mode and goes through Down or RDown, usually to Place; repeated active
 * calls and releases go to Extend, which moves the selection's end. Both pass through Focus, which
 * can lose the field and clear m_editor, so code that runs after it must test the pointer or the
 * result.
 */
#include "text/EditClickButton.h"

#include "imaging/EmptyPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/TransformMatrix.h"
#include "text/PlainTextEdit.h"

#include <algorithm>
#include <array>

namespace {

// A held button may scroll the field again this long after the press, then every 100 ms.
constexpr unsigned long kFirstScroll = 600;
constexpr unsigned long kNextScroll = 100;

OnButton::Callbacks EditCallbacks(bool withSequences)
{
    OnButton::Callbacks callbacks;
    if (withSequences) {
        callbacks.into = &Page::DynaIntoEdit;
        callbacks.outof = &Page::DynaOutofEdit;
    }
    return callbacks;
}

// The sprite may outlive the button by a tick; the area goes with whichever goes last.
void DeleteArea(void* area, ActiveObject*, bool, void*)
{
    delete static_cast<EmptyPicture*>(area);
}

bool IsHeld(OnButton::State state)
{
    return state == OnButton::Active || state == OnButton::RActive || state == OnButton::RLActive;
}

} // namespace

EditClickButton::EditClickButton(PlainTextEdit* editor, Page* page, short z, TransformMatrix* matrix,
                                 DynaEdit* description, bool withSequences)
    : OnButton(page, 0, 0, z, nullptr, nullptr, nullptr, description, EditCallbacks(withSequences), false),
      m_editor(editor), m_area(new EmptyPicture(0, 0, 0, 0)), m_matrix(matrix)
{
    // The empty area is the button's mask: it takes the presses and shows nothing.
    const std::array<Picture*, kEntries> pictures{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m_area};
    SetPictures(StateSet0, pictures.data());
    if (ActiveObject* sprite = GetCurrentActObj())
        sprite->SetTransformMatrix(matrix);
}

EditClickButton::~EditClickButton()
{
    // Exactly one side frees the area: the sprite's kill callback if there is a sprite, otherwise
    // this destructor.
    if (ActiveObject* sprite = GetCurrentActObj())
        sprite->SetKillCallback(DeleteArea, m_area);
    else
        delete m_area;
}

void EditClickButton::SetClickArea(int left, int bottom, int right, int top)
{
    // Inverted bounds collapse to zero size. Left 10, right 50, bottom 20 and top 35 give an area
    // of 40 by 15.
    m_area->Reinit(right > left ? right - left : 0, top > bottom ? top - bottom : 0, 0, 0);
    int x = 0, y = 0;
    GetXY(&x, &y);
    if (x != left || y != bottom)
        MoveTo(left, bottom);
}

int EditClickButton::IsAt(int x, int y)
{
    // While held, the button claims every position, so a drag that leaves the area still extends
    // the selection.
    if (IsHeld(GetState()))
        return 1;
    return OnButton::IsAt(x, y);
}

void EditClickButton::SetActive()
{
    // Being set active again while already active counts as a drag step and extends the selection.
    if (GetState() == Active)
        Click();
    else
        OnButton::SetActive();
}

void EditClickButton::SetRActive()
{
    // With a kept selection and the state already RActive, neither branch runs, so dragging leaves
    // the selection alone.
    if (GetState() == RActive && !m_keepSelection)
        Extend();
    else if (GetState() != RActive)
        OnButton::SetRActive();
}

void EditClickButton::DownOrDoubleClick()
{
    Page* page = GetPage();
    if (page && IsDoubleClick(page->GetLClickedMousePos(), page->GetLClickedTime(), page->GetLastLClickedButton())) {
        DoubleClick();
        return;
    }
    m_clickMode = 0;
    Down();
}

void EditClickButton::RDownOrDoubleRClick()
{
    Page* page = GetPage();
    if (page && IsDoubleClick(page->GetRClickedMousePos(), page->GetRClickedTime(), page->GetLastRClickedButton())) {
        DoubleRClick();
        return;
    }
    m_clickMode = 0;
    m_rDoublePending = false;
    RDown();
}

void EditClickButton::DoubleClick()
{
    // Successive double clicks alternate between modes 1 and 2; only a plain press goes back to 0.
    // Both mouse buttons share this mode.
    m_clickMode = m_clickMode == 1 ? 2 : 1;
    Down();
}

void EditClickButton::DoubleRClick()
{
    m_clickMode = m_clickMode == 1 ? 2 : 1;
    // Must be set before RDown, which then places the caret even inside an existing selection.
    m_rDoublePending = true;
    RDown();
}

int EditClickButton::IndexAtMouse(bool& pastEnd)
{
    pastEnd = false;
    Page* page = GetPage();
    if (!page)
        return 0;
    int x = page->GetMousePosX(), y = page->GetMousePosY();
    if (m_matrix)
        m_matrix->ApplyInverse(x, y);
    const auto& cells = m_editor->GetCells();
    // Takes the first cell whose right edge reaches x, so cells must run left to right. The half
    // nearer the mouse decides the side: for a cell at 100 of width 10, x 104 gives its index and
    // 105 the next one.
    for (const PlainTextEdit::Cell& cell : cells)
        if (cell.x + cell.width >= x)
            return m_editor->TextIndexOfDisplay(cell.index + (2 * (x - cell.x) >= cell.width ? 1 : 0));
    pastEnd = true;
    return m_editor->TextIndexOfDisplay(cells.empty() ? m_editor->GetScrollOffset() : cells.back().index + 1);
}

// The page's focus sequences run from here and may kill the field.
bool EditClickButton::Focus(bool activatePage)
{
    Page* page = GetPage();
    if (!page)
        return false;
    m_editor->Hold();
    if (activatePage)
        page->SetActivePage(page);
    // A field the page let go must not be listed again.
    if (!m_editor->IsDying())
        page->Edit(m_editor);
    // The hold keeps the field usable across the page calls above. Once Unhold reports true the
    // pointer must not be used again, and false tells callers to stop.
    if (m_editor->Unhold()) {
        m_editor = nullptr;
        return false;
    }
    return true;
}

void EditClickButton::Place()
{
    if (!m_editor || !Focus(true))
        return;
    m_repeatTime = animTimeGetTime() + kFirstScroll;
    bool pastEnd = false;
    const int index = IndexAtMouse(pastEnd);
    m_editor->SetCaretAtIndex(index, pastEnd, m_clickMode);
}

void EditClickButton::Extend()
{
    if (!m_editor || !Focus(false))
        return;
    const unsigned long now = animTimeGetTime();
    // The signed difference survives a wrap of the millisecond counter: with a 32-bit long, now
    // 0xFFFFFFF0 and a repeat time of 0x10 give -32, so not yet due.
    const bool scroll = long(now - m_repeatTime) >= 0;
    // Advances from the due time, not from now, so late calls catch up: after a press at 1000,
    // scrolls fall due at 1600, 1700 and so on.
    if (scroll)
        m_repeatTime += kNextScroll;
    bool pastEnd = false;
    const int index = IndexAtMouse(pastEnd);
    // The complement marks an extension, where Place passes the plain index. It is negative even
    // for index 0, which becomes -1.
    m_editor->SetCaretAtIndex(~index, scroll, m_clickMode);
}

void EditClickButton::Down()
{
    m_keepSelection = false;
    Place();
}

void EditClickButton::RDown()
{
    if (!m_editor)
        return;
    bool pastEnd = false;
    const int index = IndexAtMouse(pastEnd);
    const auto [caret, anchor] = m_editor->GetFocus();
    // Both ends count as inside: with caret 8 and anchor 3, a press at 3 to 8 keeps the selection
    // and 9 moves the caret.
    m_keepSelection = !m_rDoublePending && caret != anchor && index >= std::min(caret, anchor)
        && index <= std::max(caret, anchor);
    if (m_keepSelection)
        Focus(true);
    else
        Place();
}

void EditClickButton::Click()
{
    Extend();
}

void EditClickButton::CancelClick()
{
    Extend();
}

void EditClickButton::RClick()
{
    m_rDoublePending = false;
    if (!m_keepSelection)
        Extend();
    // Tested again because Extend, or the earlier press, may have lost the field in Focus.
    if (m_editor)
        m_editor->NotifyRClick();
}

void EditClickButton::CancelRClick()
{
    m_rDoublePending = false;
    if (!m_keepSelection)
        Extend();
}
