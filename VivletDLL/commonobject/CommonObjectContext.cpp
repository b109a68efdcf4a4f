// Construction, the row pictures and destruction of the popup menu. Its lines are in
// CommonObjectContextLines.cpp; opening, closing, hovering and placement in CommonObjectContextOpen.cpp.
#include "commonobject/CommonObjectContext.h"

#include "commonobject/COLayoutFill.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/ContextMenuWindow.h"
#include "commonobject/OnButtonWithClick.h"
#include "commonobject/WidgetPictures.h"
#include "core/ContextHelpManager.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/PDibPicture.h"
#include "imaging/TiledPicture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "pages/PageNames.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Sets the first close deadline in the constructor, whatever closeDelay was passed.
constexpr uint32_t kFirstCloseDelay = 2000;

Page* PageOf(CommonObjectEventManager* manager)
{
    return manager ? manager->GetPage() : nullptr;
}
} // namespace

// The composed rows with a count of their users: the menu, and every sprite (or button without a
// sprite) given them. Whichever goes last frees them, so nothing that still draws a row loses it.
struct CommonObjectContext::RowShare {
    PDibPicture* pictures[kRowCount] = {};
    // Starts at 1 for the menu itself. With two cap buttons the count is 3, and the rows live
    // until the third Release.
    int users = 1;

    void Release()
    {
        if (--users > 0)
            return;
        for (PDibPicture* picture : pictures)
            delete picture;
        delete this;
    }
    static void SpriteGone(void* share, ActiveObject*, bool, void*) { static_cast<RowShare*>(share)->Release(); }
    static void ButtonGone(void* share, OnButton*) { static_cast<RowShare*>(share)->Release(); }
};

// Runs as a delegated constructor so that the page is chosen before the base class needs its
// manager. That is the menu page's manager if it has one, otherwise the caller's, so GetManager
// may differ from the manager passed in.
CommonObjectContext::CommonObjectContext(const ContextMenuPageChoice& choice, CommonObjectEventManager* manager)
    : CommonObjectCollection(choice.menuPage && choice.menuPage->GetEventManager() ? choice.menuPage->GetEventManager()
                                                                                   : manager),
      m_menuPage(choice.menuPage), m_share(new RowShare)
{
}

CommonObjectContext::CommonObjectContext(CommonObjectEventManager* manager, CString contextString, int closeDelay,
                                         int zOrder, CString pic1, CString pic2, CString pic3, CString pic4,
                                         CString pic5, CString pic6, CString pic7, CString pic8, CString pic9,
                                         CString pic10, CString pic11, CString pic12, CString pic13, CString pic14,
                                         CString pic15, int x, int y, CommonObjectContext* parent, CString helpText)
    : CommonObjectContext(PageOf(manager) ? ChooseContextMenuPage(PageOf(manager), y, pic4) : ContextMenuPageChoice{},
                          manager)
{
    const CString names[15] = {pic1, pic2, pic3, pic4, pic5, pic6, pic7, pic8, pic9, pic10, pic11, pic12, pic13, pic14, pic15};
    std::copy(std::begin(names), std::end(names), m_pictureNames);
    m_contextString = contextString;
    m_closeDelay = closeDelay;
    m_zOrder = zOrder;
    m_helpText = helpText;
    m_closeDeadline = uint32_t(animTimeGetTime() + kFirstCloseDelay);
    if (Page* opening = PageOf(manager)) {
        const int mouseX = opening->GetMousePosX(), mouseY = opening->GetMousePosY();
        // Some values stand for places near the mouse instead of coordinates: with the mouse at
        // 200, 300, an x of -1 gives 185, and a y of -1, -2 or -3 gives 315, 290 or 200. Without
        // an opening page they are taken as they are.
        if (x == -1)
            x = mouseX - 15;
        if (y == -1)
            y = mouseY + 15;
        else if (y == -2)
            y = mouseY - 10;
        else if (y == -3)
            y = mouseY - 100;
    }
    m_x = x;
    m_y = y;
    // A sub-menu made in a described-menu page would share the window page its parent lives in:
    // placing it would carry the parent's window along, and closed it would cover the parent's
    // lines. It lives inside that page instead, parked off the page while closed.
    if (parent && m_menuPage && parent->GetCurrentPage() == m_menuPage)
        m_menuPage = nullptr;
    // Has to run before the caps are made, since they are built from the composed row pictures.
    CalcPics();
    CommonObjectEventManager* own = GetManager();
    auto* bottom = new CommonObjectButton(own, m_zOrder, m_rowPictures[BottomCap], m_rowPictures[BottomCap],
                                          m_rowPictures[BottomCap], 0, 0);
    ShareRows(bottom->GetOnButton());
    // Heights grow upwards: the bottom cap stands at 0 and the top cap directly above it.
    auto* top = new CommonObjectButton(own, m_zOrder, m_rowPictures[TopCap], m_rowPictures[TopCap],
                                       m_rowPictures[TopCap], 0, GetRowHeight(BottomCap));
    ShareRows(top->GetOnButton());
    AddObject(bottom);
    AddObject(top);
    Recalc();
    // The given y is the menu's top edge, while SetPos takes the bottom one. With y at 300 and
    // caps of 10 and 12 the menu goes to 278; Recalc has to come first to supply that height.
    SetPos(x, y - GetHeight());
    m_isOpen = true;
    m_activeMaskID = 0;
    Close(false);
    // Assigned only after Close, which therefore runs as for a menu without a parent. Just a
    // top-level menu opens at once; a sub-menu stays closed for now.
    m_parentContext = parent;
    if (!parent)
        Open(0, 0);
    SetLayout(new COLayoutSizeOnly(0, 0));
    m_lastWasSeparator = false;
    // Takes the number at the start of the string: "12|abc" gives 12, and a text that does not
    // begin with a number gives 0.
    m_notifier = int32_t(std::strtol(m_contextString, nullptr, 10));
}

CommonObjectContext::~CommonObjectContext()
{
    UnrequestIdleEvents();
    // The parent must drop its pointers to this menu, or it would later delete or follow a menu
    // that is gone.
    if (m_parentContext)
        m_parentContext->ExportChildContext(this);
    while (CommonObjectContext* child = m_childContext) {
        // Taken out before it is deleted, so the child's destructor finds no parent and does not
        // reach back into this one.
        ExportChildContext(child);
        delete child;
    }
    KillObject();
    // Null for a sub-menu living in its parent's page and after ExportObject; in both cases the
    // page must stay as it is.
    if (m_menuPage) {
        if (Page* root = m_menuPage->GetOutermostPage())
            root->SetActivePage(reinterpret_cast<Page*>(static_cast<uintptr_t>(0xDEADBABE)));
        m_menuPage->Return(0);
        m_menuPage->SetSize(1, 1);
    }
    // Only the pointers are cleared. The pictures belong to the share, and Release gives up just
    // the menu's own use, so sprites still counted there keep their rows.
    std::fill(std::begin(m_rowPictures), std::end(m_rowPictures), nullptr);
    m_share->Release();
    m_share = nullptr;
    RestoreHelp();
}

// Also lets go of the menu page: a menu exported as its page's manager goes must not end that page.
void CommonObjectContext::ExportObject()
{
    // Sub-menus are unlinked but not deleted, so the destructor no longer finds them.
    while (CommonObjectContext* child = m_childContext)
        ExportChildContext(child);
    m_menuPage = nullptr;
    CommonObjectCollection::ExportObject();
}

void CommonObjectContext::ExportChildContext(CommonObjectContext* child)
{
    if (!child)
        return;
    // Walks the links themselves rather than the menus, so the first child and a later one are
    // taken out by the same assignment.
    for (CommonObjectContext** at = &m_childContext; *at; at = &(*at)->m_siblingContext)
        if (*at == child) {
            *at = child->m_siblingContext;
            break;
        }
    if (m_activeChildContext == child)
        m_activeChildContext = nullptr;
    child->m_siblingContext = nullptr;
    child->m_parentContext = nullptr;
}

int CommonObjectContext::GetRowHeight(int row) const
{
    // A row outside the range or without a picture counts as 0 high, so callers can add up heights
    // without checking.
    return row >= 0 && row < kRowCount && m_rowPictures[row] ? m_rowPictures[row]->GetYSize() : 0;
}

PDibPicture* CommonObjectContext::GetRowPicture(int row) const
{
    return row >= 0 && row < kRowCount ? m_rowPictures[row] : nullptr;
}

Page* CommonObjectContext::PicturePage()
{
    Page* page = GetCurrentPage();
    // Climbs out of menu pages to the page they belong to, whose project and screen supply the
    // pictures. A menu page without a mother page is returned itself.
    while (page && page->GetMotherPage() && PageNames::IsMenuPage(page->GetPageName()))
        page = page->GetMotherPage();
    return page;
}

void CommonObjectContext::ShareRows(OnButton* button)
{
    if (!button)
        return;
    // Each call adds one user and registers one callback to take it off again. The sprite is
    // preferred because it is what draws the row; the button stands in only when it has none.
    ++m_share->users;
    if (ActiveObject* sprite = button->GetCurrentActObj())
        sprite->SetKillCallback(RowShare::SpriteGone, m_share);
    else
        button->SetKillCallback(RowShare::ButtonGone, m_share);
}

// Composes each row from a left, a tiled middle and a right picture, all rows at one common width.
// It can run again at any time, after a wider need or new picture names, and draws into the same
// pictures.
void CommonObjectContext::CalcPics()
{
    Page* page = PicturePage();
    Project* project = page ? page->GetProject() : nullptr;
    if (!project)
        return;
    auto find = [&](const CString& name) -> Picture* {
        return name.IsEmpty() ? nullptr : project->Pic(name, page->GetScreen(), 0);
    };
    for (int row = 0; row < kRowCount; ++row) {
        // Row r uses names r * 3 to r * 3 + 2, so row 2 has 6, 7 and 8. Without a left picture the
        // row is skipped, even if the other two exist.
        Picture* left = find(m_pictureNames[row * 3]);
        if (!left)
            continue;
        Picture* middle = find(m_pictureNames[row * 3 + 1]);
        Picture* right = find(m_pictureNames[row * 3 + 2]);
        const int leftWidth = left->GetXSize(), rightWidth = right ? right->GetXSize() : 0;
        // A row that needs more room widens the menu and starts over, with -1 becoming 0 at the
        // loop's increment, because rows already drawn are too narrow. If row 0 needs 40 and row 1
        // needs 60, row 0 is drawn at 40 and then again at 60. The width only grows, so the
        // restarts end.
        if (m_menuWidth < leftWidth + rightWidth) {
            m_menuWidth = leftWidth + rightWidth;
            row = -1;
            continue;
        }
        const int height = left->GetOrigYSize();
        PDibPicture*& picture = m_rowPictures[row];
        // An existing picture is redrawn, not replaced, since buttons and sprites hold pointers to
        // it. A new one is also entered in the share, which will free it.
        if (!picture) {
            picture = NewMaskedPicture(m_menuWidth, height);
            m_share->pictures[row] = picture;
        }
        ResetMaskedPicture(picture, m_menuWidth, height);
        BlitWithHotspot(picture, left, 0, 0);
        // With a width of 100, a left part of 10 and a right part of 15, 75 remain for the tiles,
        // from column 10 to 84 inclusive.
        const int span = m_menuWidth - leftWidth - rightWidth;
        if (middle && span > 0) {
            // The picture comes from the project, so its hotspot is moved to 0, 0 only for the
            // tiling and then put back.
            const int hotX = middle->GetHotX(), hotY = middle->GetHotY();
            middle->SetHotspot(0, 0);
            TiledPicture tiles(middle, span, height);
            CRectWithZOrder area(leftWidth, 0, leftWidth + span - 1, height - 1, CRectWithZOrder::kBackground);
            tiles.Blit(picture, leftWidth, 0, nullptr, &area);
            middle->SetHotspot(hotX, hotY);
        }
        if (right)
            BlitWithHotspot(picture, right, m_menuWidth - rightWidth, 0);
        picture->SetHotspot(0, 0);
        picture->SetChanged();
        // Of all rows, only this one passes its height on as the menu's size.
        if (row == Line) {
            SetWidth(m_menuWidth);
            SetHeight(height);
            Arrange();
        }
    }
}

void CommonObjectContext::SetSeparatorPic(CString left, CString middle, CString right)
{
    m_pictureNames[Separator * 3] = left;
    m_pictureNames[Separator * 3 + 1] = middle;
    m_pictureNames[Separator * 3 + 2] = right;
    CalcPics();
}

CString CommonObjectContext::GetSeparatorPicName(int part) const
{
    return part >= 0 && part < 3 ? m_pictureNames[Separator * 3 + part] : CString();
}

void CommonObjectContext::Widen(int need)
{
    // The menu is never narrowed here; a smaller need leaves the pictures as they are.
    if (m_menuWidth >= need)
        return;
    m_menuWidth = need;
    CalcPics();
}

CString CommonObjectContext::GetContextString()
{
    return m_contextString;
}

void CommonObjectContext::SetContextString(const char* text)
{
    // Null is stored as an empty string. The notifier number read in the constructor does not
    // change with the text.
    m_contextString = text ? text : "";
}

CommonObjectContext* CommonObjectContext::GetParentContext()
{
    return m_parentContext;
}

CommonObjectContext* CommonObjectContext::GetSiblingContext()
{
    return m_siblingContext;
}

CommonObjectContext* CommonObjectContext::GetChildContext()
{
    return m_childContext;
}

CommonObjectContext* CommonObjectContext::GetActiveChildContext()
{
    return m_activeChildContext;
}

long CommonObjectContext::GetActiveMaskID()
{
    return m_activeMaskID;
}
