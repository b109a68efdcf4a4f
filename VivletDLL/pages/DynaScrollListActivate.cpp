// A scroll-list description activated on a page: a standard or tree list control in the page's
// widget tree, with its scroller, margins and scroll buttons, kept as a field of the page.
#include "pages/DynaScrollList.h"

#include "commonobject/COStandardList.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectList.h"
#include "commonobject/CommonObjectScroller.h"
#include "commonobject/ListElementStandardFactory.h"
#include "core/SimpString.h"
#include "pages/DynaButton.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"

#include <algorithm>

namespace {

constexpr long kNormal = long(0xFF000000);
constexpr long kSelected = 0x00FF0000;
constexpr long kTakeOver = -1;

// Places, sizes, spacings and margins come from the archive: held in the 16-bit range of the older
// records, so that sums of a few of them stay in int. The clamp does not bound a line's place,
// which is the spacing times the line's number: the list computes places in 64 bits and holds
// them to its reach.
int Extent(int value)
{
    return std::clamp(value, -32768, 32767);
}

} // namespace

TextEdit* DynaScrollList::Activate(Page* page)
{
    CommonObjectEventManager* manager = page ? page->GetEventManager() : nullptr;
    if (!manager)
        return nullptr;
    // The active and grayed colours are not used.
    const long normal = m_normal ? long(m_normal->GetInactColor()) : kNormal;
    const long hover = m_normal ? long(m_normal->GetFocusColor()) : kTakeOver;
    const long selected = m_pressed ? long(m_pressed->GetInactColor()) : kSelected;
    const long hoverSelected = m_pressed ? long(m_pressed->GetFocusColor()) : kTakeOver;
    COStandardList* list = m_treeList ? new COTreeViewList(manager) : new COStandardList(manager);
    list->SetOwnedByPage(true);
    list->Init(Extent(m_x), Extent(m_y), Extent(m_width), Extent(m_height), GetTextName(page), Extent(m_linespacing),
               normal, selected, hover, hoverSelected, m_multipleSelection, m_bubbleBackColor, m_bubbleFrameColor);
    if (ListElementStandardFactory* factory = list->GetFactory())
        factory->SetIconSpacing(Extent(m_iconSpacing));

    if (m_scrollerButtonName) {
        auto pics = [page](const ScrollerPics* p, CString (ScrollerPics::*get)(Page*) const) {
            return p ? (p->*get)(page) : CString();
        };
        // The description's focus pictures go to the scroller's active triple and its active
        // pictures to the scroller's focus triple: archives were made against that.
        const CString names[10] = {
            GetScrollerYButtonName(page),
            pics(m_scrollerTop, &ScrollerPics::GetInactPic), pics(m_scrollerTile, &ScrollerPics::GetInactPic),
            pics(m_scrollerBottom, &ScrollerPics::GetInactPic),
            pics(m_scrollerTop, &ScrollerPics::GetFocusPic), pics(m_scrollerTile, &ScrollerPics::GetFocusPic),
            pics(m_scrollerBottom, &ScrollerPics::GetFocusPic),
            pics(m_scrollerTop, &ScrollerPics::GetActPic), pics(m_scrollerTile, &ScrollerPics::GetActPic),
            pics(m_scrollerBottom, &ScrollerPics::GetActPic)};
        const char* texts[10];
        for (int i = 0; i < 10; ++i)
            texts[i] = names[i];
        if (CommonObjectFocusScroller* scroller = list->SetScrollerY(texts))
            scroller->SetGenericLayoutInfo(m_scrollerAlign == Left ? "LT" : "RT", Extent(m_scrollerMargins[2]),
                                           Extent(m_scrollerMargins[0]), Extent(m_scrollerMargins[3]),
                                           Extent(m_scrollerMargins[1]));
    }
    if (CommonObjectList* inner = list->GetCOList())
        inner->SetGenericLayoutInfo("LB", Extent(m_margins[2]), Extent(m_margins[0]), Extent(m_margins[3]),
                                    Extent(m_margins[1]));
    list->Recalc();

    DynaPage* description = page->GetDynaPage();
    for (const CString& name : GetButtonNames(page)) {
        DynaButton* button = description ? description->SearchButton(name) : nullptr;
        if (!button)
            continue;
        CommonObjectButton* scroll =
            list->AddScrollButtonY(name, button->GetStepY(), button->GetDownInitialDelay(), button->GetDownDelay());
        if (scroll && button->GetLayoutInfo())
            scroll->SetGenericLayoutInfo(SimpString::Char(button->GetLayoutInfo(), page, button));
    }
    if (m_nextEntryField)
        list->SetNextField(GetNextEntryField(page));
    if (m_prevEntryField)
        list->SetPrevField(GetPrevEntryField(page));
    return list;
}
