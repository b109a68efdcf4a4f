// The Tab walk of a field: along the next-field (or previous-field) names of the page's opened
// fields, past disabled ones, to the first enabled field or the first name not opened yet, which
// the page opens and focuses by name (`Page::Edit`); a chain that comes back to the field, or runs
// in a circle, moves nothing. When the name yields no field (none of that name, or the chain ended
// in an empty name) the pointer given as fallback is focused. The focused field selects all.
#pragma once

#include "mfc/CString.h"

class TextEdit;

void MoveFocusAlongChain(TextEdit* self, const CString& firstName, TextEdit* fallback, bool backwards);
