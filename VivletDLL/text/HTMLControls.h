// Characters that no HTML parser takes, written raw or as numeric references, or that a browser
// draws as a box: the C0 controls other than the tab, the line feed and the carriage return (the
// form feed among them), DEL, and the C1 controls, which the undefined positions of the Windows
// code pages stand for. The HTML export leaves them out, in the text and in link targets alike.
#pragma once

namespace html {

inline bool IsControl(char32_t u)
{
    return (u < 0x20 && u != 9 && u != 10 && u != 13) || (u >= 0x7F && u <= 0x9F);
}

} // namespace html
