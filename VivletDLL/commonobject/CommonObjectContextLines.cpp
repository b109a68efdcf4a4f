// The lines of the popup menu: built around a page button or a live one, appended behind the
// bottom cap or rebuilt in place, separators, sub-menu lines with their sub-menus, and the lookups
// of the line under the mouse and of a mask's sub-menu.
#include "commonobject/CommonObjectContext.h"

#include "commonobject/COGenericLayout.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectText.h"
#include "commonobject/OnButtonWithClick.h"
#include "imaging/Font.h"
#include "imaging/PDibPicture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "pages/PageNames.h"
#include "runtime/Project.h"
#include "text/TextObject.h"

#include "QXDebugMonitor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {
// The additional data of a sub-menu line: the sub-menu's object ID, 4 bytes.
constexpr const char* kSubMenuKey = "nCSMI";
// The additional data that marks a separator line, 1 byte.
constexpr const char* kSeparatorKey = "nCSEP";

// The sub-menu ID a line carries; 0 for none.
long SubMenuIDOf(CommonObjectBase* line)
{
    long length = 0;
    const void* data = line ? line->GetAdditionalData(kSubMenuKey, &length) : nullptr;
    // Data shorter than four bytes counts as no link, so the copy below cannot read past what is
    // stored.
    if (!data || length < long(sizeof(int32_t)))
        return 0;
    // SubMenuLine stores the ID as an int32_t. Reading it into a long would take too many bytes
    // where long is wider, and memcpy makes no demand on the alignment of the stored data.
    int32_t id = 0;
    std::memcpy(&id, data, sizeof id);
    return id;
}

// Offsets and margins of lines come from archives and hosts: held within a menu's reach, their
// sums with the widths and heights of texts and pictures cannot overflow, and the menu (and the
// window page it may size) stays of a size that a screen shows.
constexpr int kReach = 2048;
int Offset(int value)
{
    // 5000 becomes 2048 and -5000 becomes -2048; anything between the two limits passes unchanged.
    return std::clamp(value, -kReach, kReach);
}

// The menu width a line's content asks for, its right margin included; offsets as Offset gives.
int LineNeed(ICommonObject* picture, int pictureX, ICommonObject* text, int textX, int rightMargin)
{
    // Picture and text may overlap, so the one that reaches further right decides and their widths
    // are not added. A picture 16 wide at 5 reaches 21, a text 100 wide at 30 reaches 130; with a
    // right margin of 10 the line needs 140.
    int64_t need = 0;
    if (picture)
        need = std::max<int64_t>(need, int64_t(pictureX) + picture->GetWidth());
    if (text)
        need = std::max<int64_t>(need, int64_t(textX) + text->GetWidth());
    // A negative margin can pull the sum below zero and a very wide text can push it far out. The
    // result stays within 0 to 4096, which also makes the narrowing to int lossless.
    return int(std::clamp<int64_t>(need + rightMargin, 0, 2 * kReach));
}

// The font's descent lifts a text onto the line's baseline.
int DescentOf(CommonObjectText* text)
{
    // A text without a text object or font gives 0, so it is placed at its plain y offset.
    TextObject* object = text ? text->GetTextObject() : nullptr;
    Font* font = object ? object->GetFont() : nullptr;
    return font ? font->GetDescent() : 0;
}
} // namespace

bool CommonObjectContext::HasLineRow(const char* operation)
{
    if (m_rowPictures[Line])
        return true;
    // Index Line * 3 is 3, the left cap's name in row 1. The cast hands the variadic call a plain
    // character pointer instead of a CString object.
    QXDebugMonitor("CommonObjectContext", "%s: the menu has no line picture (%s)", operation,
                   static_cast<const char*>(m_pictureNames[Line * 3]));
    return false;
}

void CommonObjectContext::SetLineBackground(CommonObjectButton* background, bool enabled)
{
    background->SetZOrder(m_zOrder + 1);
    // Without a live button there are no pictures or callbacks to set, and the background has
    // received its z-order only.
    OnButton* button = background->GetOnButton();
    if (!button)
        return;
    Picture* const line = m_rowPictures[Line];
    Picture* set[OnButton::kEntries] = {};
    set[OnButton::EDisabled] = line;
    set[OnButton::EInactive] = line;
    // For a disabled line the pressed and highlighted entries stay null, so neither of those two
    // rows is ever handed to its button.
    if (enabled) {
        set[OnButton::EActive] = m_rowPictures[Pressed];
        set[OnButton::EFocus] = m_rowPictures[Highlight];
    }
    button->SetPictures(OnButton::StateSet0, set);
    // This runs after the button was made, because a page button or a caller's live button may
    // bring callbacks of its own that a disabled line must not fire.
    if (!enabled)
        DisableLineButton(button);
    button->SetIgnorePageFocusOnClick(true);
    // The button now points at row pictures that the menu composed. Sharing them keeps the
    // pictures alive for as long as the button shows them, even if the menu goes first.
    ShareRows(button);
}

// Silences a button by emptying its handlers. The old handlers are not saved, so enabling such a
// line again means setting them anew, not just giving it the other pictures.
void CommonObjectContext::DisableLineButton(OnButton* button)
{
    button->SetButtonCallbacks(OnButton::Callbacks{});
    button->SetBeginDragFunc(nullptr);
    button->SetBeginRDragFunc(nullptr);
    // This derived type holds six further handlers that the base calls above do not name; a plain
    // OnButton is finished here.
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
    // Clamped once, before both the width calculation and the placement, so the width asked for
    // matches where the content really goes.
    textX = Offset(textX), textY = Offset(textY), pictureX = Offset(pictureX), pictureY = Offset(pictureY);
    if (text)
        text->SetZOrder(m_zOrder + 2);
    if (picture)
        picture->SetZOrder(m_zOrder + 2);
    if (widen)
        Widen(LineNeed(picture, pictureX, text, textX, Offset(rightMargin)));
    auto* line = new CommonObjectCollection(GetManager());
    // The background has to be the first child: FindLine takes a line's first child as its button
    // and passes over a line where that is something else.
    line->AddObjectAtPosition(background, 0, 0);
    // y grows upward, so adding the descent lifts the text: with textY 4 and a descent of 3 the
    // text object sits at 7.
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
    // On the kWinZeroMenu page this form leaves the menu width alone, however wide the content is.
    // An in-page menu has no menu page, so there the line widens the menu as usual.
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
    // The font decides whether there is a text at all: without one the text string and the colour
    // are ignored. A font with a null string still gives a text object.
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
    // Checked before CreateLine, which takes its background pictures from the rows; a refused call
    // has built nothing that would need deleting.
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
    // The check comes before the caller's button is wrapped, so on a null return the button still
    // has its own pictures and callbacks.
    if (!HasLineRow("AddContext"))
        return nullptr;
    return AddLine(CreateLine(button, picture, pictureX, pictureY, font, text, colour, textX, textY, rightMargin,
                              enabled, wrap),
                   nullptr);
}

// Takes over the line on every path: it is appended, deleted because row 1 is missing, or emptied
// into the replaced line and then deleted. After a replacement the caller must go on with the
// returned pointer, not with the line passed in.
CommonObjectCollection* CommonObjectContext::AddLine(CommonObjectCollection* line, CommonObjectCollection* replace)
{
    if (!line)
        return nullptr;
    if (!replace) {
        // The AddContext forms have checked this already, but a line made with CreateLine can also
        // be passed in directly.
        if (!HasLineRow("AddLine")) {
            delete line;
            return nullptr;
        }
        // Ordinary content has followed, so the next AddSeparator is allowed again.
        m_lastWasSeparator = false;
        // The step is the height of row 1, not of the line's content, so a text or picture taller
        // than the row reaches into the neighbouring lines.
        return Append(line, GetRowHeight(Line));
    }
    // Remembered before the content is exchanged and set again after Recalc, so the rebuilt line
    // keeps its place in the stack whatever the new content measures.
    const POINT at = replace->GetPos();
    replace->KillObject();
    // Taking the first child each time and appending it keeps the order, so the background arrives
    // first, where FindLine looks for it. Only children move; additional data set on the new line
    // itself is lost with it.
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
    // The first child is the bottom cap. Without any child there is nothing to step down from: the
    // line becomes the first child at its present position and is neither counted nor recorded as
    // filled.
    ICommonObject* cap = GetChild();
    if (!cap) {
        AddObject(line);
        return line;
    }
    const POINT at = cap->GetPos();
    // Positions are lower-left corners. With the cap at y -100 and 10 high, a step of 20 puts the
    // line at -110 and the cap at -120: the line's lower edge meets the cap's new top, and its
    // upper edge is at -90, where the cap's top was.
    line->SetPos(at.x, at.y - step + GetRowHeight(BottomCap));
    cap->SetPos(at.x, at.y - step);
    // Inserting right behind the cap keeps the list running from newest to oldest, the order that
    // RemoveFilledLines relies on when it closes the gaps.
    AddChild(line, cap);
    ++m_lineCount;
    // Being in a fill is not enough: a host may add lines of its own meanwhile, and those must
    // survive the next opening. The ID is kept instead of a pointer because the line may be gone
    // by then, and the step because separators and lines differ in height.
    if (m_filling && m_fillerAdds > 0)
        m_filled.push_back(FilledLine{line->GetID(), step});
    // The menu has grown downward, so after measuring it Reposition puts the top-left corner back
    // at the requested point and fits the menu in its page again.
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
    // The same picture serves all three states, so a separator looks no different under the mouse
    // or when pressed.
    auto* button = new CommonObjectButton(GetManager(), m_zOrder + 1, separator, separator, separator, 0, 0);
    ShareRows(button->GetOnButton());
    line->AddObject(button);
    // Only the presence of this entry is tested later, when RemoveFilledLines works out whether
    // the newest remaining line is a separator; the value itself is not read.
    const char mark = 1;
    line->SetAdditionalData(kSeparatorKey, &mark, 1);
    line->Recalc();
    // Appended directly because AddLine would step by the height of row 1 and clear the separator
    // flag.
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
    // SubMenuLine uses these four offsets as they are, so they are clamped here, before the width
    // is worked out from them.
    textX = Offset(textX), textY = Offset(textY), pictureX = Offset(pictureX), pictureY = Offset(pictureY);
    // Widening has to come before SubMenuLine, which measures the background made from the row
    // pictures and places the arrow and sizes the mask by that width.
    Widen(LineNeed(image, pictureX, shown, textX, Offset(rightMargin)));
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
    // Without a project or an arrow name the line simply gets no arrow; it still opens its
    // sub-menu.
    Picture* arrow = project && arrowName && *arrowName ? project->Pic(arrowName, page->GetScreen(), 0) : nullptr;
    auto* shown = new CommonObjectText(manager, KwString(textStyle ? textStyle : ""), KwString(text ? text : ""), -1, false);
    shown->SetZOrder(m_zOrder + 2);
    x = Offset(x), y = Offset(y);
    Widen(LineNeed(nullptr, 0, shown, x, Offset(rightMargin)));
    // The arrow stands 15 pixels from the right edge. With useArrowY false it is centred
    // vertically, so the 0 after it has no effect.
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
            // The first two entries get the plain line picture and the rest stay null, which takes
            // away the pressed and highlighted looks given at construction.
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
        // The layout info repeats the placement as distances from the left and bottom edges, so
        // Arrange leaves the text where it is put here. The arrow below is tied to the right edge
        // instead.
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
        arrowRightMargin = Offset(arrowRightMargin);
        const int y = useArrowY ? Offset(arrowY) : (height - shown->GetHeight()) / 2;
        shown->SetGenericLayoutInfo("RB", 0, 0, arrowRightMargin, y);
        // With a width of 200, an arrow 8 wide and a margin of 15 the arrow starts at 177 and ends
        // at 185.
        line->AddObjectAtPosition(shown, width - shown->GetWidth() - arrowRightMargin, y);
    }
    line->SetLayout(new COGenericLayout(0, 0, width, height));
    // The mask must be a direct child of the line: GetContextIDFromMaskID goes from the mask to
    // its parent and reads the sub-menu's ID there.
    auto* mask = new CommonObjectMask(manager, short(m_zOrder + 2), false, false, true, false, 0, 0, width, height,
                                      false);
    line->AddObject(mask);
    line->Arrange();
    line->Recalc();

    // Read before AddLine moves the cap down by one step, so the sub-menu's starting point refers
    // to the stack without the new line. A cap at (100, 300) that is 180 wide gives (270, 310),
    // overlapping this menu's right edge by 10.
    ICommonObject* cap = GetChild();
    const POINT capAt = cap ? cap->GetPos() : POINT{0, 0};
    // This menu draws at m_zOrder + 1 and + 2, so starting the sub-menu at + 3 puts its
    // backgrounds and content above all of them. The fifteen names cover rows 0 to 4. The sub-menu
    // is made before the line is added because the line has to carry its ID.
    auto* sub = new CommonObjectContext(manager, m_contextString, m_closeDelay, m_zOrder + 3, m_pictureNames[0],
                                        m_pictureNames[1], m_pictureNames[2], m_pictureNames[3], m_pictureNames[4],
                                        m_pictureNames[5], m_pictureNames[6], m_pictureNames[7], m_pictureNames[8],
                                        m_pictureNames[9], m_pictureNames[10], m_pictureNames[11], m_pictureNames[12],
                                        m_pictureNames[13], m_pictureNames[14], capAt.x + (cap ? cap->GetWidth() : 0) - 10,
                                        capAt.y + 10, this, helpText);
    // Narrowed to exactly the four bytes that SubMenuIDOf expects.
    const int32_t subID = int32_t(sub->GetID());
    line->SetAdditionalData(kSubMenuKey, &subID, long(sizeof subID));
    AddLine(line, nullptr);
    sub->Close(true);
    // New sub-menus go to the head of a singly linked list: GetChildContext gives the newest, and
    // following the siblings leads to older ones.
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
    // The clicked line may belong to an open sub-menu. That menu has to build the replacement
    // itself, since z-order, row pictures and width come from the menu whose CreateLine runs; it
    // finds the same line again on its own.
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
    // Null for a line that is in no menu yet or sits in another kind of collection;
    // ReplaceActiveLine then treats the line as its own.
    return line ? dynamic_cast<CommonObjectContext*>(line->GetParent()) : nullptr;
}

CommonObjectCollection* CommonObjectContext::FindLine(bool (*matches)(CommonObjectButton*))
{
    ICommonObject* cap = GetChild();
    // Starts behind the bottom cap and runs from the newest line to the oldest; the first match
    // wins. Children that are not collections with a button in front are passed over.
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
    // The open sub-menu is asked first, and through it its own open sub-menu, so the innermost
    // match wins over a line of this menu that matches too.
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
        // A button that begins drags also counts when it was active before, so the line is still
        // found once a drag has ended its active state.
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
    // ID 0 means no mask and is answered without a search. An unknown ID, or an object whose
    // parent carries no link, gives 0 as well.
    CommonObjectBase* object = maskID ? FindObjectByID(maskID) : nullptr;
    return SubMenuIDOf(object ? object->GetParent() : nullptr);
}

// One pass over the children (bottom cap, newest line, ..., top cap): each child moves up by the
// steps of the removed lines older than it.
void CommonObjectContext::RemoveFilledLines()
{
    std::unordered_map<CommonObjectBase*, int> steps;
    for (const FilledLine& filled : m_filled) {
        CommonObjectBase* line = FindObjectByID(filled.id);
        // Lines deleted since the last fill are no longer found, and lines moved to another parent
        // are left alone; both drop out, and their steps close no gap.
        if (line && line->GetParent() == this)
            steps[line] = filled.step;
    }
    m_filled.clear();
    if (steps.empty())
        return;
    // The walk starts with the sum of all steps and gives up a step at each removed line. With
    // filled C, kept B and filled A, each 20 high, the bottom cap moves up 40, B moves up 20 and
    // the top cap stays.
    int shift = 0;
    for (const auto& [line, step] : steps)
        shift += step;
    // Deletion waits until the walk is over, because the loop still needs each child's sibling
    // link.
    std::vector<CommonObjectBase*> removed;
    for (ICommonObject* child = GetChild(); child; child = child->GetSibling()) {
        CommonObjectBase* object = child;
        auto found = steps.find(object);
        if (found != steps.end()) {
            shift -= found->second;
            removed.push_back(object);
            continue;
        }
        const POINT at = child->GetPos();
        child->SetPos(at.x, at.y + shift);
    }
    for (CommonObjectBase* line : removed) {
        // The sub-menu goes before its line, since the line holds the ID that leads to it. It is
        // unlinked first, so the list of sub-menus keeps no dangling pointer. One that has been
        // exported or has another parent is not deleted.
        if (auto* sub = dynamic_cast<CommonObjectContext*>(FindObjectByID(SubMenuIDOf(line))); sub && sub->m_parentContext == this) {
            ExportChildContext(sub);
            delete sub;
        }
        delete line;
        --m_lineCount;
    }
    ICommonObject* cap = GetChild();
    ICommonObject* newest = cap ? cap->GetSibling() : nullptr;
    long length = 0;
    // The separator flag must describe the newest line that is left, or the next AddSeparator
    // would be wrongly refused or allowed. The second sibling test excludes the top cap, which is
    // what stands behind the bottom cap when no lines remain.
    m_lastWasSeparator = newest && newest->GetSibling() && newest->GetAdditionalData(kSeparatorKey, &length);
    Recalc();
}
