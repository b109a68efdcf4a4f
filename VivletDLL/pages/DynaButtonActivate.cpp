/*
 * Turns a button description into a live button on a page. Activate evaluates the texts for that
 * page, lets the page create the button, and then adds what the creation call does not take,
 * ending with the initial sequence. The description remembers the button it made last, and
 * SetPressed acts on that one alone.
 */
#include "pages/DynaButton.h"

#include "core/SimpString.h"
#include "pages/DynaNameSet.h"
#include "pages/DynaSeq.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/SimplePaths.h"


void DynaButton::SetPressed(int pressed)
{
    // Without a live button the call has no effect.
    if (m_liveButton)
        m_liveButton->SetPressed(pressed);
}

static void SetNameSet(OnButton* button, OnButton::StateSet set, Page* page, DynaNameSet* names)
{
    button->SetPictures(set, page, names->GetDisabledName(page), names->GetInactiveName(page),
                        names->GetActiveName(page), names->GetRActiveName(page), names->GetRLActiveName(page),
                        names->GetFocusName(page), names->GetMaskName(page));
}

OnButton* DynaButton::Activate(Page* page)
{
    const CString rDragGroup = GetRDragGroupName(page);
    const CString dragGroup = GetDragGroupName(page);
    const CString group = GetGroupName(page);
    const CString mask = GetMaskName(page);
    const CString focus = GetFocusName(page);
    const CString rlActive = GetRLActiveName(page);
    const CString rActive = GetRActiveName(page);
    const CString active = GetActiveName(page);
    const CString inactive = GetInactiveName(page);
    const CString disabled = GetDisabledName(page);

    OnButton* button = page->AddButton(this, GetName(), m_x, m_y, m_zOrder, disabled, inactive, active, rActive,
                                       rlActive, focus, mask, m_keepCursor != 0, group, dragGroup, rDragGroup,
                                       m_dragMinX, m_dragMinY, m_dragMaxX, m_dragMaxY, m_rDragMinX, m_rDragMinY,
                                       m_rDragMaxX, m_rDragMaxY);
    // On failure m_liveButton still holds its earlier value.
    if (!button)
        return nullptr;
    button->SetDynaButton(this);
    m_liveButton = button;

    // The marker is INT32_MIN, so 0 and ordinary negative borders count as real settings. Drag
    // data may be absent, hence the second test.
    if (m_dragKeepVisible != kNoKeepVisible && button->GetDragData())
        button->GetDragData()->border = m_dragKeepVisible;
    if (m_rDragKeepVisible != kNoKeepVisible && button->GetRDragData())
        button->GetRDragData()->border = m_rDragKeepVisible;

    // The test is for a text source, not for its content: a key that evaluates to empty text is
    // still passed on.
    if (m_clickKey)
        page->ActivateButtonClickKey(GetClickKey(page), this);
    if (m_rClickKey)
        page->ActivateButtonRClickKey(GetRClickKey(page), this);

    if (m_pressedNameSet)
        SetNameSet(button, OnButton::StateSet1, page, m_pressedNameSet);
    if (m_grayedNameSet)
        SetNameSet(button, OnButton::StateSet2, page, m_grayedNameSet);

    if (m_relativeName) {
        // The sprite to follow is looked up now, by a name evaluated for this page.
        ObjectRelativePath::Follow(button->GetCurrentActObj(), m_x, m_y,
            page->FindRelativeSprite(GetRelativeName(page)));
    }

    // Comes last, so that the sequence meets a button with its keys, pictures and position set.
    // Runs still waiting from an earlier activation are dropped first, or they would mix with the
    // new one.
    if (m_initSeq) {
        page->DiscardWaitingRuns(m_initSeq, this);
        m_initSeq->Execute(page, this, DynaSeq::SeqKindGeneral);
    }
    return button;
}

