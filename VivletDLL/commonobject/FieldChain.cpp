#include "commonobject/FieldChain.h"

#include "pages/Page.h"
#include "text/TextEdit.h"

#include <set>

void MoveFocusAlongChain(TextEdit* self, const CString& firstName, TextEdit* fallback, bool backwards)
{
    Page* page = self ? self->GetPage() : nullptr;
    if (!page)
        return;
    // Along the names of the opened fields, past the disabled ones, to the first enabled field or
    // the first name no field is opened under yet; an empty name ends the chain with no name.
    CString name = firstName;
    std::set<TextEdit*> seen{self};
    while (!name.IsEmpty()) {
        TextEdit* field = page->SearchEdit(name);
        if (field == self)
            return; // back to the field: nothing moves
        if (!field || field->IsEnabled())
            break;
        if (!seen.insert(field).second)
            return; // a circle of disabled fields
        name = backwards ? field->GetPrevField() : field->GetNextField();
    }
    // The field of the name, opened now when it was not; without one, the field given by pointer.
    TextEdit* reached = name.IsEmpty() ? nullptr : page->Edit(name);
    if (!reached && fallback && fallback != self)
        reached = page->Edit(fallback);
    if (reached)
        reached->SelectAll(true);
}
