// Menu entries and sub-menus activated into a menu: one line each, whose clicks run the entry's
// click sequence, and sub-menus filled with the lines of their own items.
#include "pages/DynaMenuEntry.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectContext.h"
#include "commonobject/OnButtonWithClick.h"
#include "pages/DynaButton.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "runtime/Project.h"

#include "QXDebugMonitor.h"

#include <algorithm>
#include <vector>

namespace {

// Sub-menus name their items, which may name sub-menus again: archives are outside input, so the
// walk goes at most this deep and never into a sub-menu it is already filling.
constexpr size_t kMaxSubmenuDepth = 8;
std::vector<const DynaSubmenu*> s_filling;
MenuLineBudget* s_budget = nullptr;

} // namespace

MenuLineBudget::MenuLineBudget(const char* menuName) : m_menu(menuName ? menuName : ""), m_outer(s_budget)
{
    s_budget = this;
}

MenuLineBudget::~MenuLineBudget()
{
    s_budget = m_outer;
}

bool MenuLineBudget::Take()
{
    MenuLineBudget* budget = s_budget;
    if (!budget)
        return true;
    if (budget->m_left > 0) {
        --budget->m_left;
        return true;
    }
    if (!budget->m_logged) {
        budget->m_logged = true;
        QXDebugMonitor("VivletDLL_Page", "DynaMenu %s: more than %d lines, the rest are left out", budget->m_menu,
                       kLines);
    }
    return false;
}

void DynaMenuEntry::Activate(Page* page, CommonObjectContext* menu, ActiveMenu* handler)
{
    const CString text = GetText(page);
    if (text.IsEmpty())
        return;
    bool enabled = m_enabled;
    if (m_enableFunc)
        enabled = page->CallValueFunc(m_enableFunc, GetEnableFuncArg(page)) != 0;
    bool showPicture = HasPictureName();
    if (showPicture && m_pictureFunc)
        showPicture = page->CallValueFunc(m_pictureFunc, GetPictureFuncArg(page)) != 0;
    Project* project = page->GetProject();
    Picture* picture = showPicture && project
                           ? project->Pic(GetPictureName(page), page->GetOutermostPage()->GetScreen(), 0)
                           : nullptr;
    Font* font = HasFontName() && project ? project->SearchFont(GetFontName(page)) : nullptr;
    AddLine(menu, page, handler, picture, m_pictureX, m_pictureY, font, text, enabled ? m_colour : m_disabledColour,
            m_textX, m_textY, m_rightMargin, enabled, m_wrap);
}

// The line's button lives on the menu's own page, where the line's background widget takes it
// over and removes it again when the line goes.
void DynaMenuEntry::AddLine(CommonObjectContext* menu, Page* page, ActiveMenu* handler, Picture* picture,
                            int pictureX, int pictureY, Font* font, const char* text, int colour, int textX,
                            int textY, int rightMargin, bool enabled, int wrap)
{
    Page* host = menu->GetCurrentPage();
    if (!host || !MenuLineBudget::Take())
        return;
    OnButton* button = nullptr;
    OnButtonWithClick* own = nullptr;
    if (m_buttonName) {
        const CString name = GetButtonName(page);
        DynaButton* description = page->GetDynaPage() ? page->GetDynaPage()->SearchButton(name) : nullptr;
        if (!description) {
            QXDebugMonitor("VivletDLL_Page", "DynaMenuEntry: Button %s not found!", static_cast<const char*>(name));
            return;
        }
        button = description->Activate(host);
        if (!button)
            return;
        button->SetCallbackPage(page);
    } else {
        button = own = new OnButtonWithClick(host, nullptr, 0, 0, 0);
        host->SetOnButton(own);
        if (enabled && handler)
            own->SetClickCallback(handler->GetID());
    }
    CommonObjectCollection* line = menu->AddContext(button, picture, pictureX, pictureY, font, text, colour, textX,
                                                    textY, rightMargin, enabled, wrap);
    if (!line) {
        host->RemoveButton(button);
        return;
    }
    if (own) {
        own->SetSender(line->GetID());
        if (handler)
            handler->AddEntryHandler(int(line->GetID()), this, page);
    }
}

void DynaSubmenu::AddLine(CommonObjectContext* menu, Page* page, ActiveMenu* handler, Picture* picture,
                          int pictureX, int pictureY, Font* font, const char* text, int colour, int textX, int textY,
                          int rightMargin, bool enabled, int wrap)
{
    if (!MenuLineBudget::Take())
        return;
    Project* project = page->GetProject();
    Picture* arrow = HasArrowPictureName() && project
                         ? project->Pic(GetArrowPictureName(page), page->GetScreen(), 0)
                         : nullptr;
    CommonObjectContext* submenu =
        menu->AddSubMenu(picture, pictureX, pictureY, font, text, colour, textX, textY, arrow, m_arrowRightMargin,
                         m_arrowY, m_arrowYGiven, rightMargin, enabled, wrap, GetSubHelpText(page));
    if (!submenu)
        return;
    // A sub-menu is made with the menu's rows but without its separator; it takes that too, so that
    // a separator among its items shows as it does in the menu.
    submenu->SetSeparatorPic(menu->GetSeparatorPicName(0), menu->GetSeparatorPicName(1), menu->GetSeparatorPicName(2));
    if (s_filling.size() >= kMaxSubmenuDepth || std::find(s_filling.begin(), s_filling.end(), this) != s_filling.end())
        return;
    struct OnPath {
        explicit OnPath(const DynaSubmenu* submenu) { s_filling.push_back(submenu); }
        ~OnPath() { s_filling.pop_back(); }
    } onPath(this);
    for (const MenuItem& item : m_subItems)
        AddMenuItem(page, submenu, handler, item);
}
