// A running page for the context-menu tests: row pictures the project knows by name (each row one
// colour, caps 4 px wide, a 2 px middle tile), content pictures, and menus made on the page's
// event manager. The mouse moves through the headless display; the clock is the fake one.
#pragma once

#include "WidgetPage.h"

#include "commonobject/CommonObjectContext.h"
#include "commonobject/OnButtonWithClick.h"
#include "core/ContextHelpManager.h"

#include <string>

class ContextMenuPage : public WidgetPage {
protected:
    static constexpr Rgb kTop{128, 128, 128}, kLine{0, 0, 255}, kPressed{255, 0, 0}, kLit{0, 255, 0},
        kBottom{64, 64, 64}, kSeparator{255, 255, 0}, kIcon{255, 255, 255};
    static constexpr int kCap = 3, kLineHeight = 10, kSeparatorHeight = 2;

    std::vector<ButtonAt> Buttons() override { return {}; }

    void SetUp() override
    {
        WidgetPage::SetUp();
        const struct {
            const char* prefix;
            int height;
            Rgb colour;
        } rows[] = {{"top", kCap, kTop},     {"line", kLineHeight, kLine},   {"press", kLineHeight, kPressed},
                    {"hi", kLineHeight, kLit}, {"bot", kCap, kBottom}, {"sep", kSeparatorHeight, kSeparator}};
        for (const auto& row : rows)
            for (const char* part : {"_l", "_m", "_r"})
                AddPicture((std::string(row.prefix) + part).c_str(), part[1] == 'm' ? 2 : 4, row.height, row.colour);
        AddPicture("icon", 20, 6, kIcon);
        AddPicture("wide", 60, 6, kIcon);
        AddPicture("arrow", 3, 3, {10, 10, 10});
        ContextHelpManager::ClearOverrideHelp();
    }
    void TearDown() override
    {
        ContextHelpManager::ClearOverrideHelp();
        WidgetPage::TearDown();
    }

    struct MenuArgs {
        int x = 20, y = 120;
        CommonObjectContext* parent = nullptr;
        const char* help = "";
        int closeDelay = 250;
        long notifier = 0;
        const char* line = "line_l";
    };
    CommonObjectContext* MakeMenu(const MenuArgs& a)
    {
        const std::string notifier = std::to_string(a.notifier);
        return new CommonObjectContext(manager, notifier.c_str(), a.closeDelay, 10, "top_l", "top_m", "top_r", a.line,
                                       "line_m", "line_r", "press_l", "press_m", "press_r", "hi_l", "hi_m", "hi_r",
                                       "bot_l", "bot_m", "bot_r", a.x, a.y, a.parent, a.help);
    }
    CommonObjectContext* MakeMenu() { return MakeMenu(MenuArgs{}); }
    // A live page button, as menu entries hand them to the menu; its clicks go to `receiver`.
    OnButtonWithClick* LiveButton(long receiver = 0)
    {
        auto* button = new OnButtonWithClick(page, nullptr, 0, 0, 0);
        button->SetClickCallback(receiver);
        page->SetOnButton(button);
        return button;
    }
    // A line around a live button showing the picture at (5, 2), 5 px right margin.
    CommonObjectCollection* AddIconLine(CommonObjectContext* menu, const char* picture = "icon", long receiver = 0,
                                        bool enabled = true)
    {
        return menu->AddContext(LiveButton(receiver), Pic(picture), 5, 2, nullptr, nullptr, 0, 0, 0, 5, enabled, -1);
    }
    Picture* Pic(const char* name) { return ProjectOf()->Pic(name, page->GetScreen(), 0); }

    // The menu's top edge (y counts upward).
    static int Top(CommonObjectContext* menu) { return menu->GetPos().y + menu->GetHeight(); }
};
