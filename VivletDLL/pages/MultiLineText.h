// Spreads one text over the numbered single-line texts of a page, for hosts.
#pragma once

class Page;

// Fills the texts baseName<first> to baseName<last>, breaking between words by the pixel width
// each text's font gives. 0 when last < first or a word did not fit on the last line, else 1.
int SetMultiLineText(const char* baseName, int first, int last, const char* text, int maxWidth, Page* page);
