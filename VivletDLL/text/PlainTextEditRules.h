// The text rules of the plain one-line editor that do not depend on its page: word starts, case
// toggling and the completion and clamping of numeric fields.
#pragma once

#include "mfc/CString.h"

#include <climits>

namespace PlainTextEditRules {

// 0 < p < length, and the character at p starts a run of letters and digits or of punctuation.
bool IsWordStart(const CString& text, int p);
// The first word start after p, or the length.
int NextWordStart(const CString& text, int p);
// The last word start at or before p, or 0.
int WordStartAtOrBefore(const CString& text, int p);

// Toggles the case of text[start, end): a single letter flips; a longer range turns lower case
// into capitalised, capitalised into upper case and upper case into lower case. True when the
// text changed.
bool ToggleCase(CString& text, int start, int end);

// The decimal integer at the start of text, INT_MIN when there is none or it does not fit.
int ReadNumber(const char* text);

struct NumberCheck {
    // The value the field keeps: the completion, or the value clamped to the range.
    int value = 0;
    // Digits appended by the completion (then completed is set).
    int appended = 0;
    bool completed = false;
};
// A positive value below the minimum is completed by appending zeros (or becomes the minimum
// when zeros overshoot the next step), when that stays within the maximum; anything else is
// clamped, below a negative minimum to 0 when zeroBelow is set. Computed in 64 bits.
NumberCheck CheckNumber(int value, int minimum, int maximum, bool zeroBelow);

// The editor's placeholders of a positional mask: '-', '9', 'X' and 'H'; every other mask
// character is a literal.
bool IsPlaceholder(char c);
// A mask that places characters: not empty, not "*", starting with neither '~' nor '+'.
bool IsPositionalMask(const CString& mask);
// The text through a positional mask: the literals before each text character's placeholder,
// then after the last character the literals up to the next placeholder.
CString FormatThroughMask(const CString& mask, const CString& text);

} // namespace PlainTextEditRules
