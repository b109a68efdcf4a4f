// What tests read of a built popup menu: its lines in the order they were added, and the page
// button behind a line.
#pragma once

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectContext.h"

#include <vector>

// Separators included; the caps left out.
inline std::vector<CommonObjectCollection*> MenuLines(CommonObjectContext* menu)
{
    std::vector<CommonObjectCollection*> lines;
    ICommonObject* child = menu ? menu->GetChild() : nullptr;
    for (child = child ? child->GetSibling() : nullptr; child && child->GetSibling(); child = child->GetSibling())
        lines.insert(lines.begin(), dynamic_cast<CommonObjectCollection*>(child));
    return lines;
}

// Opens a closed sub-menu as the mouse over its line does: its lines come then.
inline CommonObjectContext* Opened(CommonObjectContext* submenu)
{
    if (submenu)
        submenu->Open(100, 100);
    return submenu;
}

inline OnButton* LineButton(CommonObjectCollection* line)
{
    auto* background = line ? dynamic_cast<CommonObjectButton*>(line->GetChild()) : nullptr;
    return background ? background->GetOnButton() : nullptr;
}
