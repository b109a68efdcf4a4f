// The key sets a page description selects.
#include "pages/Page.h"

#include "pages/DynaPage.h"
#include "pages/Keyboard.h"

#include <vector>

void Page::ApplyKeySets(DynaPage* description)
{
    std::vector<DynaPage*> chain;
    for (DynaPage* d = description; d && chain.size() <= DynaPage::kMaxSuperPageDepth; d = d->GetSuperPage())
        chain.push_back(d);
    // The topmost super page first, so the page's own key set wins.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->GetKeySet() != 255)
            Keyboard::SetKeySet((*it)->GetKeySet());
}
