// Menu entries and sub-menus activated into a menu: one line each, whose clicks run the entry's
// click sequence, and sub-menus filled with the lines of their own items each time they open.
#include "pages/DynaMenuEntry.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectContext.h"
#include "commonobject/OnButtonWithClick.h"
#include "pages/DynaButton.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "runtime/Project.h"

#include "QXDebugMonitor.h"

#include <memory>

namespace {

// Fills a sub-menu with the lines of its description's items each time it opens, for the page
// that opened the menu; the clicks of its lines go to the menu's handler while it exists.
class SubmenuFiller : public CommonObjectContext::Filler {
public:
    SubmenuFiller(const DynaSubmenu* submenu, Page* page, ActiveMenu* handler)
        : m_submenu(submenu), m_page(page), m_pageAlive(page->GetLifeline()), m_handlerID(handler ? handler->GetID() : 0)
    {
    }
    void Fill(CommonObjectContext* menu) override
    {
        if (!m_pageAlive.Alive())
            return;
        auto* handler = m_handlerID ? dynamic_cast<ActiveMenu*>(CommonObjectBase::FindObjectByID(m_handlerID)) : nullptr;
        if (handler)
            handler->ForgetGoneLines();
        AddMenuItems(m_page, menu, handler, m_submenu->GetSubItems(), m_submenu->GetName());
    }

private:
    const DynaSubmenu* m_submenu;
    Page* m_page;
    LifeWatch m_pageAlive;
    long m_handlerID;
};

} // namespace

void DynaMenuEntry::Activate(Page* page, CommonObjectContext* menu, ActiveMenu* handler)
{
    // The texts and value functions of the page may end the menu: no line goes into a menu gone.
    const LifeWatch menuAlive(menu->GetLifeline());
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
    if (!menuAlive.Alive())
        return;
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
    if (!host)
        return;
    const LifeWatch menuAlive(menu->GetLifeline());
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
    if (!menuAlive.Alive())
        return;
    CommonObjectCollection* line = nullptr;
    {
        const CommonObjectContext::FillerLines own(menu);
        line = menu->AddContext(button, picture, pictureX, pictureY, font, text, colour, textX, textY, rightMargin,
                                enabled, wrap);
    }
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
    const LifeWatch menuAlive(menu->GetLifeline());
    Project* project = page->GetProject();
    Picture* arrow = HasArrowPictureName() && project
                         ? project->Pic(GetArrowPictureName(page), page->GetScreen(), 0)
                         : nullptr;
    const CString help = GetSubHelpText(page);
    if (!menuAlive.Alive())
        return;
    CommonObjectContext* submenu = nullptr;
    {
        const CommonObjectContext::FillerLines own(menu);
        submenu = menu->AddSubMenu(picture, pictureX, pictureY, font, text, colour, textX, textY, arrow,
                                   m_arrowRightMargin, m_arrowY, m_arrowYGiven, rightMargin, enabled, wrap, help);
    }
    if (!submenu)
        return;
    // A sub-menu is made with the menu's rows but without its separator; it takes that too, so that
    // a separator among its items shows as it does in the menu.
    submenu->SetSeparatorPic(menu->GetSeparatorPicName(0), menu->GetSeparatorPicName(1), menu->GetSeparatorPicName(2));
    submenu->SetFiller(std::make_unique<SubmenuFiller>(this, page, handler));
}
