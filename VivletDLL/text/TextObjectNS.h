// The horizontal alignment shared by text objects, text fields and the page's text descriptions.
#pragma once

namespace TextObjectNS {
enum Alignment {
    Left = 0,   // the text starts at the anchor
    Center = 1, // the anchor is the middle
    Right = 2,  // the text ends at the anchor
};
} // namespace TextObjectNS
