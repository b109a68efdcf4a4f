// A modal message box captioned "Alert" over the active window, for load errors and fatal
// set-up errors.
#pragma once

// Returns the button chosen; the third argument is not used.
int BfxMessageBox(const char* text, unsigned int style, unsigned int unused);
