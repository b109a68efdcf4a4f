// Construction, the row pictures, lines, separators, sub-menus and destruction of the popup menu.
// Opening, closing, hovering and placement are in CommonObjectContextOpen.cpp.
#include "commonobject/CommonObjectContext.h"

#include "commonobject/COGenericLayout.h"
#include "commonobject/COLayoutFill.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectText.h"
#include "commonobject/ContextMenuWindow.h"
#include "commonobject/OnButtonWithClick.h"
#include "commonobject/WidgetPictures.h"
#include "core/ContextHelpManager.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/Font.h"
#include "imaging/PDibPicture.h"
#include "imaging/TiledPicture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "pages/PageNames.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"
#include "text/TextObject.h"

#include "QXDebugMonitor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr const char* kSubMenuKey = "nCSMI";
constexpr uint32_t kFirstCloseDelay = 2000;

Page* PageOf(CommonObjectEventManager* manager)
{
    return manager ? manager->GetPage() : nullptr;
}

// The font's descent lifts a text onto the line's baseline.
int DescentOf(CommonObjectText* text)
{
    TextObject* object = text ? text->GetTextObject() : nullptr;
    Font* font = object ? object->GetFont() : nullptr;
    return font ? font->GetDescent() : 0;
}
} // namespace

// The composed rows with a count of their users: the menu, and every sprite (or button without a
// sprite) given them. Whichever goes last frees them, so nothing that still draws a row loses it.
struct CommonObjectContext::RowShare {
    PDibPicture* pictures[kRowCount] = {};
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
    CalcPics();
    CommonObjectEventManager* own = GetManager();
    auto* bottom = new CommonObjectButton(own, m_zOrder, m_rowPictures[BottomCap], m_rowPictures[BottomCap],
                                          m_rowPictures[BottomCap], 0, 0);
    ShareRows(bottom->GetOnButton());
    auto* top = new CommonObjectButton(own, m_zOrder, m_rowPictures[TopCap], m_rowPictures[TopCap],
                                       m_rowPictures[TopCap], 0, GetRowHeight(BottomCap));
    ShareRows(top->GetOnButton());
    AddObject(bottom);
    AddObject(top);
    Recalc();
    SetPos(x, y - GetHeight());
    m_isOpen = true;
    m_activeMaskID = 0;
    Close(false);
    m_parentContext = parent;
    if (!parent)
        Open(0, 0);
    SetLayout(new COLayoutSizeOnly(0, 0));
    m_lastWasSeparator = false;
    m_notifier = int32_t(std::strtol(m_contextString, nullptr, 10));
}

CommonObjectContext::~CommonObjectContext()
{
    UnrequestIdleEvents();
    if (m_parentContext)
        m_parentContext->ExportChildContext(this);
    while (CommonObjectContext* child = m_childContext) {
        ExportChildContext(child);
        delete child;
    }
    KillObject();
    if (m_menuPage) {
        if (Page* root = m_menuPage->GetOutermostPage())
            root->SetActivePage(reinterpret_cast<Page*>(static_cast<uintptr_t>(0xDEADBABE)));
        m_menuPage->Return(0);
        m_menuPage->SetSize(1, 1);
    }
    std::fill(std::begin(m_rowPictures), std::end(m_rowPictures), nullptr);
    m_share->Release();
    m_share = nullptr;
    RestoreHelp();
}

// Also lets go of the menu page: a menu exported as its page's manager goes must not end that page.
void CommonObjectContext::ExportObject()
{
    while (CommonObjectContext* child = m_childContext)
        ExportChildContext(child);
    m_menuPage = nullptr;
    CommonObjectCollection::ExportObject();
}

void CommonObjectContext::ExportChildContext(CommonObjectContext* child)
{
    if (!child)
        return;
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
    return row >= 0 && row < kRowCount && m_rowPictures[row] ? m_rowPictures[row]->GetYSize() : 0;
}

PDibPicture* CommonObjectContext::GetRowPicture(int row) const
{
    return row >= 0 && row < kRowCount ? m_rowPictures[row] : nullptr;
}

Page* CommonObjectContext::PicturePage()
{
    Page* page = GetCurrentPage();
    while (page && page->GetMotherPage() && PageNames::IsMenuPage(page->GetPageName()))
        page = page->GetMotherPage();
    return page;
}

void CommonObjectContext::ShareRows(OnButton* button)
{
    if (!button)
        return;
    ++m_share->users;
    if (ActiveObject* sprite = button->GetCurrentActObj())
        sprite->SetKillCallback(RowShare::SpriteGone, m_share);
    else
        button->SetKillCallback(RowShare::ButtonGone, m_share);
}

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
        Picture* left = find(m_pictureNames[row * 3]);
        if (!left)
            continue;
        Picture* middle = find(m_pictureNames[row * 3 + 1]);
        Picture* right = find(m_pictureNames[row * 3 + 2]);
        const int leftWidth = left->GetXSize(), rightWidth = right ? right->GetXSize() : 0;
        if (m_menuWidth < leftWidth + rightWidth) {
            m_menuWidth = leftWidth + rightWidth;
            row = -1;
            continue;
        }
        const int height = left->GetOrigYSize();
        PDibPicture*& picture = m_rowPictures[row];
        if (!picture) {
            picture = NewMaskedPicture(m_menuWidth, height);
            m_share->pictures[row] = picture;
        }
        ResetMaskedPicture(picture, m_menuWidth, height);
        BlitWithHotspot(picture, left, 0, 0);
        const int span = m_menuWidth - leftWidth - rightWidth;
        if (middle && span > 0) {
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

void CommonObjectContext::Widen(int need)
{
    if (m_menuWidth >= need)
        return;
    m_menuWidth = need;
    CalcPics();
}

bool CommonObjectContext::HasLineRow(const char* operation)
{
    if (m_rowPictures[Line])
        return true;
    QXDebugMonitor("CommonObjectContext", "%s: the menu has no line picture (%s)", operation,
                   static_cast<const char*>(m_pictureNames[Line * 3]));
    return false;
}

void CommonObjectContext::SetLineBackground(CommonObjectButton* background, bool enabled)
{
    background->SetZOrder(m_zOrder + 1);
    OnButton* button = background->GetOnButton();
    if (!button)
        return;
    Picture* const line = m_rowPictures[Line];
    Picture* set[OnButton::kEntries] = {};
    set[OnButton::EDisabled] = line;
    set[OnButton::EInactive] = line;
    if (enabled) {
        set[OnButton::EActive] = m_rowPictures[Pressed];
        set[OnButton::EFocus] = m_rowPictures[Highlight];
    }
    button->SetPictures(OnButton::StateSet0, set);
    if (!enabled)
        DisableLineButton(button);
    button->SetIgnorePageFocusOnClick(true);
    ShareRows(button);
}

void CommonObjectContext::DisableLineButton(OnButton* button)
{
    button->SetButtonCallbacks(OnButton::Callbacks{});
    button->SetBeginDragFunc(nullptr);
    button->SetBeginRDragFunc(nullptr);
    if (auto* bridge = dynamic_cast<OnButtonWithClick*>(button)) {
        bridge->SetClickCallback(0);
        bridge->SetRClickCallback(0);
        bridge->SetDoubleClickCallback(0);
        bridge->SetDoubleRClickCallback(0);
        bridge->SetMouseCallback(0);
        bridge->SetDnDCallback(0);
    }
}

CommonObjectCollection* CommonObjectContext::BuildLine(CommonObjectButton* background, CommonObjectText* text,
                                                      int textX, int textY, CommonObjectObject* picture,
                                                      int pictureX, int pictureY, int rightMargin, bool widen)
{
    int need = 0;
    if (picture)
        need = std::max(need, pictureX + picture->GetWidth());
    if (text) {
        text->SetZOrder(m_zOrder + 2);
        need = std::max(need, textX + text->GetWidth());
    }
    if (picture)
        picture->SetZOrder(m_zOrder + 2);
    if (widen)
        Widen(need + rightMargin);
    auto* line = new CommonObjectCollection(GetManager());
    line->AddObjectAtPosition(background, 0, 0);
    if (text)
        line->AddObjectAtPosition(text, textX, textY + DescentOf(text));
    if (picture)
        line->AddObjectAtPosition(picture, pictureX, pictureY);
    line->Recalc();
    return line;
}

CommonObjectCollection* CommonObjectContext::CreateLine(const char* buttonName, Picture* picture, int pictureX,
                                                        int pictureY, const char* textStyle, const char* text,
                                                        int textX, int textY, int rightMargin, bool enabled, int)
{
    CommonObjectEventManager* manager = GetManager();
    auto* background = new CommonObjectButton(manager, KwString(buttonName ? buttonName : ""));
    SetLineBackground(background, enabled);
    auto* shown = new CommonObjectText(manager, KwString(textStyle ? textStyle : ""), KwString(text ? text : ""), -1, false);
    auto* image = picture ? new CommonObjectObject(manager, m_zOrder + 2, picture) : nullptr;
    const bool zeroMenu = m_menuPage && PageNames::Named(m_menuPage->GetPageName(), PageNames::kWinZeroMenu);
    return BuildLine(background, shown, textX, textY, image, pictureX, pictureY, rightMargin, !zeroMenu);
}

CommonObjectCollection* CommonObjectContext::CreateLine(const char* buttonName, Picture* picture, int x, int y,
                                                        int rightMargin, bool enabled)
{
    CommonObjectEventManager* manager = GetManager();
    auto* background = new CommonObjectButton(manager, KwString(buttonName ? buttonName : ""));
    SetLineBackground(background, enabled);
    auto* image = picture ? new CommonObjectObject(manager, m_zOrder + 2, picture) : nullptr;
    return BuildLine(background, nullptr, 0, 0, image, x, y, rightMargin, true);
}

CommonObjectCollection* CommonObjectContext::CreateLine(const char* buttonName, const char* textStyle,
                                                        const char* text, int x, int y, int rightMargin, bool enabled,
                                                        int)
{
    CommonObjectEventManager* manager = GetManager();
    auto* background = new CommonObjectButton(manager, KwString(buttonName ? buttonName : ""));
    SetLineBackground(background, enabled);
    auto* shown = new CommonObjectText(manager, KwString(textStyle ? textStyle : ""), KwString(text ? text : ""), -1, false);
    return BuildLine(background, shown, x, y, nullptr, 0, 0, rightMargin, true);
}

CommonObjectCollection* CommonObjectContext::CreateLine(OnButton* button, Picture* picture, int pictureX,
                                                        int pictureY, Font* font, const char* text, long colour,
                                                        int textX, int textY, int rightMargin, bool enabled, int wrap)
{
    CommonObjectEventManager* manager = GetManager();
    auto* background = new CommonObjectButton(manager, button);
    SetLineBackground(background, enabled);
    auto* shown = font ? new CommonObjectText(manager, font, colour, KwString(text ? text : ""), 0, 0, m_zOrder + 2,
                                              wrap, false)
                       : nullptr;
    auto* image = picture ? new CommonObjectObject(manager, m_zOrder + 2, picture) : nullptr;
    return BuildLine(background, shown, textX, textY, image, pictureX, pictureY, rightMargin, true);
}

CommonObjectCollection* CommonObjectContext::AddContext(const char* buttonName, Picture* picture, int pictureX,
                                                        int pictureY, const char* textStyle, const char* text,
                                                        int textX, int textY, int rightMargin, bool enabled, int wrap)
{
    if (!HasLineRow("AddContext"))
        return nullptr;
    return AddLine(CreateLine(buttonName, picture, pictureX, pictureY, textStyle, text, textX, textY, rightMargin,
                              enabled, wrap),
                   nullptr);
}

CommonObjectCollection* CommonObjectContext::AddContext(const char* buttonName, Picture* picture, int x, int y,
                                                        int rightMargin, bool enabled)
{
    if (!HasLineRow("AddContext"))
        return nullptr;
    return AddLine(CreateLine(buttonName, picture, x, y, rightMargin, enabled), nullptr);
}

CommonObjectCollection* CommonObjectContext::AddContext(const char* buttonName, const char* textStyle,
                                                        const char* text, int x, int y, int rightMargin, bool enabled,
                                                        int wrap)
{
    if (!HasLineRow("AddContext"))
        return nullptr;
    return AddLine(CreateLine(buttonName, textStyle, text, x, y, rightMargin, enabled, wrap), nullptr);
}

CommonObjectCollection* CommonObjectContext::AddContext(OnButton* button, Picture* picture, int pictureX,
                                                        int pictureY, Font* font, const char* text, long colour,
                                                        int textX, int textY, int rightMargin, bool enabled, int wrap)
{
    if (!HasLineRow("AddContext"))
        return nullptr;
    return AddLine(CreateLine(button, picture, pictureX, pictureY, font, text, colour, textX, textY, rightMargin,
                              enabled, wrap),
                   nullptr);
}

CommonObjectCollection* CommonObjectContext::AddLine(CommonObjectCollection* line, CommonObjectCollection* replace)
{
    if (!line)
        return nullptr;
    if (!replace) {
        if (!HasLineRow("AddLine")) {
            delete line;
            return nullptr;
        }
        m_lastWasSeparator = false;
        return Append(line, GetRowHeight(Line));
    }
    const POINT at = replace->GetPos();
    replace->KillObject();
    while (ICommonObject* child = line->GetChild())
        replace->AddObject(line->ExportChild(child));
    delete line;
    replace->Recalc();
    replace->SetPos(at.x, at.y);
    Recalc();
    Reposition();
    return replace;
}

CommonObjectCollection* CommonObjectContext::Append(CommonObjectCollection* line, int step)
{
    ICommonObject* cap = GetChild();
    if (!cap) {
        AddObject(line);
        return line;
    }
    const POINT at = cap->GetPos();
    line->SetPos(at.x, at.y - step + GetRowHeight(BottomCap));
    cap->SetPos(at.x, at.y - step);
    AddChild(line, cap);
    Recalc();
    Reposition();
    return line;
}

CommonObjectCollection* CommonObjectContext::AddSeparator()
{
    if (!HasLineRow("AddSeparator"))
        return nullptr;
    PDibPicture* separator = m_rowPictures[Separator];
    if (m_lastWasSeparator || !separator)
        return nullptr;
    auto* line = new CommonObjectCollection(GetManager());
    auto* button = new CommonObjectButton(GetManager(), m_zOrder + 1, separator, separator, separator, 0, 0);
    ShareRows(button->GetOnButton());
    line->AddObject(button);
    line->Recalc();
    Append(line, GetRowHeight(Separator));
    m_lastWasSeparator = true;
    return line;
}

CommonObjectContext* CommonObjectContext::AddSubMenu(Picture* linePicture, int pictureX, int pictureY, Font* font,
                                                     const char* text, long colour, int textX, int textY,
                                                     Picture* arrow, int arrowRightMargin, int arrowY, bool useArrowY,
                                                     int rightMargin, bool enabled, int wrap, CString helpText)
{
    if (!HasLineRow("AddSubMenu"))
        return nullptr;
    CommonObjectEventManager* manager = GetManager();
    auto* shown = font ? new CommonObjectText(manager, font, colour, KwString(text ? text : ""), 0, 0, m_zOrder + 2,
                                              wrap, false)
                       : nullptr;
    auto* image = linePicture ? new CommonObjectObject(manager, m_zOrder + 2, linePicture) : nullptr;
    int need = 0;
    if (image)
        need = std::max(need, pictureX + image->GetWidth());
    if (shown)
        need = std::max(need, textX + shown->GetWidth());
    Widen(need + rightMargin);
    return SubMenuLine(shown, textX, textY, image, pictureX, pictureY, arrow, arrowRightMargin, useArrowY, arrowY,
                       enabled, helpText);
}

CommonObjectContext* CommonObjectContext::AddSubMenu(const char* arrowName, const char* textStyle, const char* text,
                                                     int x, int y, int rightMargin, CString helpText)
{
    if (!HasLineRow("AddSubMenu"))
        return nullptr;
    CommonObjectEventManager* manager = GetManager();
    Page* page = GetCurrentPage();
    Project* project = page ? page->GetProject() : nullptr;
    Picture* arrow = project && arrowName && *arrowName ? project->Pic(arrowName, page->GetScreen(), 0) : nullptr;
    auto* shown = new CommonObjectText(manager, KwString(textStyle ? textStyle : ""), KwString(text ? text : ""), -1, false);
    shown->SetZOrder(m_zOrder + 2);
    Widen(x + shown->GetWidth() + rightMargin);
    return SubMenuLine(shown, x, y, nullptr, 0, 0, arrow, 15, false, 0, true, helpText);
}

CommonObjectContext* CommonObjectContext::SubMenuLine(CommonObjectText* text, int textX, int textY,
                                                      CommonObjectObject* picture, int pictureX, int pictureY,
                                                      Picture* arrow, int arrowRightMargin, bool useArrowY, int arrowY,
                                                      bool enabled, const CString& helpText)
{
    CommonObjectEventManager* manager = GetManager();
    auto* background = new CommonObjectButton(manager, m_zOrder + 1, m_rowPictures[Line], m_rowPictures[Pressed],
                                              m_rowPictures[Highlight], 0, 0);
    ShareRows(background->GetOnButton());
    if (!enabled)
        if (OnButton* button = background->GetOnButton()) {
            Picture* set[OnButton::kEntries] = {m_rowPictures[Line], m_rowPictures[Line]};
            button->SetPictures(OnButton::StateSet0, set);
            DisableLineButton(button);
        }
    const int width = background->GetWidth(), height = background->GetHeight();
    auto* line = new CommonObjectCollection(manager);
    line->AddObjectAtPosition(background, 0, 0);
    if (text) {
        text->SetZOrder(m_zOrder + 2);
        const int baseline = textY + DescentOf(text);
        text->SetGenericLayoutInfo("LB", textX, 0, 0, baseline);
        line->AddObjectAtPosition(text, textX, baseline);
    }
    if (picture) {
        picture->SetZOrder(m_zOrder + 2);
        picture->SetGenericLayoutInfo("LB", pictureX, 0, 0, pictureY);
        line->AddObjectAtPosition(picture, pictureX, pictureY);
    }
    if (arrow) {
        auto* shown = new CommonObjectObject(manager, m_zOrder + 2, arrow);
        const int y = useArrowY ? arrowY : (height - shown->GetHeight()) / 2;
        shown->SetGenericLayoutInfo("RB", 0, 0, arrowRightMargin, y);
        line->AddObjectAtPosition(shown, width - shown->GetWidth() - arrowRightMargin, y);
    }
    line->SetLayout(new COGenericLayout(0, 0, width, height));
    auto* mask = new CommonObjectMask(manager, short(m_zOrder + 2), false, false, true, false, 0, 0, width, height,
                                      false);
    line->AddObject(mask);
    line->Arrange();
    line->Recalc();

    ICommonObject* cap = GetChild();
    const POINT capAt = cap ? cap->GetPos() : POINT{0, 0};
    auto* sub = new CommonObjectContext(manager, m_contextString, m_closeDelay, m_zOrder + 3, m_pictureNames[0],
                                        m_pictureNames[1], m_pictureNames[2], m_pictureNames[3], m_pictureNames[4],
                                        m_pictureNames[5], m_pictureNames[6], m_pictureNames[7], m_pictureNames[8],
                                        m_pictureNames[9], m_pictureNames[10], m_pictureNames[11], m_pictureNames[12],
                                        m_pictureNames[13], m_pictureNames[14], capAt.x + (cap ? cap->GetWidth() : 0) - 10,
                                        capAt.y + 10, this, helpText);
    const int32_t subID = int32_t(sub->GetID());
    line->SetAdditionalData(kSubMenuKey, &subID, long(sizeof subID));
    AddLine(line, nullptr);
    sub->Close(true);
    sub->m_siblingContext = m_childContext;
    m_childContext = sub;
    m_lastWasSeparator = false;
    return sub;
}

CommonObjectCollection* CommonObjectContext::ReplaceActiveLine(const char* buttonName, Picture* picture,
                                                               int pictureX, int pictureY, const char* textStyle,
                                                               const char* text, int textX, int textY,
                                                               int rightMargin)
{
    CommonObjectCollection* active = FindActiveLine();
    if (!active)
        return nullptr;
    if (auto* owner = OwningContext(active); owner && owner != this)
        return owner->ReplaceActiveLine(buttonName, picture, pictureX, pictureY, textStyle, text, textX, textY,
                                        rightMargin);
    return AddLine(CreateLine(buttonName, picture, pictureX, pictureY, textStyle, text, textX, textY, rightMargin,
                              true, -1),
                   active);
}

CommonObjectCollection* CommonObjectContext::ReplaceActiveLine(const char* buttonName, const char* textStyle,
                                                               const char* text, int x, int y, int rightMargin)
{
    CommonObjectCollection* active = FindActiveLine();
    if (!active)
        return nullptr;
    if (auto* owner = OwningContext(active); owner && owner != this)
        return owner->ReplaceActiveLine(buttonName, textStyle, text, x, y, rightMargin);
    return AddLine(CreateLine(buttonName, textStyle, text, x, y, rightMargin, true, -1), active);
}

CommonObjectContext* CommonObjectContext::OwningContext(CommonObjectCollection* line)
{
    return line ? dynamic_cast<CommonObjectContext*>(line->GetParent()) : nullptr;
}

CommonObjectCollection* CommonObjectContext::FindLine(bool (*matches)(CommonObjectButton*))
{
    ICommonObject* cap = GetChild();
    for (ICommonObject* child = cap ? cap->GetSibling() : nullptr; child; child = child->GetSibling()) {
        auto* line = dynamic_cast<CommonObjectCollection*>(child);
        auto* background = line ? dynamic_cast<CommonObjectButton*>(line->GetChild()) : nullptr;
        if (background && matches(background))
            return line;
    }
    return nullptr;
}

CommonObjectCollection* CommonObjectContext::FindFocusLine()
{
    if (m_activeChildContext)
        if (CommonObjectCollection* found = m_activeChildContext->FindFocusLine())
            return found;
    return FindLine([](CommonObjectButton* b) { return b->HasFocus(); });
}

CommonObjectCollection* CommonObjectContext::FindActiveLine()
{
    if (m_activeChildContext)
        if (CommonObjectCollection* found = m_activeChildContext->FindActiveLine())
            return found;
    return FindLine([](CommonObjectButton* b) {
        OnButton* button = b->GetOnButton();
        return b->IsActive() || (button && button->DoesBeginDrag() && b->WasActive());
    });
}

CommonObjectCollection* CommonObjectContext::FindRActiveLine()
{
    if (m_activeChildContext)
        if (CommonObjectCollection* found = m_activeChildContext->FindRActiveLine())
            return found;
    return FindLine([](CommonObjectButton* b) {
        OnButton* button = b->GetOnButton();
        return b->IsRActive() || (button && button->DoesBeginRDrag() && b->WasRActive());
    });
}

long CommonObjectContext::GetContextIDFromMaskID(long maskID)
{
    CommonObjectBase* object = maskID ? FindObjectByID(maskID) : nullptr;
    ICommonObjectCollection* line = object ? object->GetParent() : nullptr;
    long length = 0;
    const void* data = line ? line->GetAdditionalData(kSubMenuKey, &length) : nullptr;
    if (!data || length < long(sizeof(int32_t)))
        return 0;
    int32_t id = 0;
    std::memcpy(&id, data, sizeof id);
    return id;
}

CString CommonObjectContext::GetContextString()
{
    return m_contextString;
}

void CommonObjectContext::SetContextString(const char* text)
{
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
