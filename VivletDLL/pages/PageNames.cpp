#include "pages/PageNames.h"

#include <cstring>

bool PageNames::IsMenuPage(const char* name)
{
    if (!name)
        return false;
    for (const char* menu : kMenuPages)
        if (std::strcmp(menu, name) == 0)
            return true;
    return false;
}
