/*
 * Answers with the default formatted-text application whichever text element asks.
 */
#include "pages/Page.h"

#include "text/FormattedTextApplication.h"

FormattedTextApplication* Page::GetFormattedTextApplication(DynaFormattedText*)
{
    return FormattedTextApplication::GetDefault();
}
