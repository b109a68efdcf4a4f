#include "commonobject/FieldChain.h"

#include "pages/Page.h"
#include "text/TextEdit.h"

#include <set>

void MoveFocusAlongChain(TextEdit* self, const CString& firstName, TextEdit* fallback, bool backwards)
{
    Page* page = self ? self->GetPage() : nullptr;
    if (!page)
        return;
    CString name = firstName;
    TextEdit* field = name.IsEmpty() ? nullptr : page->SearchEdit(name);
    if (!field) {
        if (fallback && page->Edit(fallback))
            fallback->SelectAll(true);
        return;
    }
    std::set<TextEdit*> seen{self};
    while (field && field != self && !field->IsEnabled()) {
        if (!seen.insert(field).second)
            return;
        name = backwards ? field->GetPrevField() : field->GetNextField();
        field = name.IsEmpty() ? nullptr : page->SearchEdit(name);
    }
    if (!field || field == self)
        return;
    if (TextEdit* reached = page->Edit(name))
        reached->SelectAll(true);
}
