// The context of a button cloned from a scripted description: it maps the texts and names of the
// original to those of the clone.
#pragma once

#include "mfc/CString.h"

class DynaButton;

class DynaCloneHandler {
public:
    virtual ~DynaCloneHandler() = default;
    // The description the handler belongs to; null for handlers outside descriptions.
    virtual DynaButton* GetDynaButton() { return nullptr; }
    // The text with every occurrence of the clone's search text replaced by its replacement.
    virtual CString StringReplace(CString text) = 0;
};
