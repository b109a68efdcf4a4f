/*
 * Feeds one breaker through the numbered texts in order, each text taking the next line in its own
 * font's width.
 */
#include "pages/MultiLineText.h"

#include "pages/MultiLineBreaker.h"
#include "pages/Page.h"
#include "text/TextObject.h"

int SetMultiLineText(const char* baseName, int first, int last, const char* text, int maxWidth, Page* page)
{
    if (last < first || !page)
        return 0;
    MultiLineBreaker breaker(text);
    int fits = 1;
    // The wide counter lets last be the largest int without overflowing.
    for (long long i = first; i <= last; ++i) {
        CString name;
        name.Format("%s%lld", baseName ? baseName : "", i);
        page->Text(name, "");
        fits = 1;
        TextObject* line = page->FindTextA(name);
        // A missing text consumes no words, so its line goes to the next number found.
        if (!line)
            continue;
        auto width = [line](const CString& s) { return line->GetLength(static_cast<const char*>(s)); };
        line->SetTextOnly(breaker.NextLine(maxWidth, i == last, width, fits));
    }
    return fits;
}
