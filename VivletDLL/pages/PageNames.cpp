/*
 * Compares page names with strcmp, so case counts; a null name matches nothing, but expected must
 * not be null.
 */
#include "pages/PageNames.h"

#include <cstring>

bool PageNames::Named(const char* name, const char* expected)
{
    return name && std::strcmp(name, expected) == 0;
}

bool PageNames::IsMenuPage(const char* name)
{
    if (!name)
        return false;
    for (const char* menu : kMenuPages)
        if (std::strcmp(menu, name) == 0)
            return true;
    return false;
}
