#include "pages/DynaEdit.h"

#include "TraceLogStd.h"

// Plain fields need the page's text objects and editors; formatted ones the formatted-text
// editor. Until both are in place no field activates.
TextEdit* DynaEdit::Activate(Page*)
{
    TraceLog(9).Format(9, "DynaEdit::Activate %s: %s fields are not built yet", m_name ? m_name : "(null)",
                       m_formatted ? "formatted" : "plain");
    return nullptr;
}
