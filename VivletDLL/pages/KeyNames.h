// The readable names of keys in English, German and French. A name holds two marker bytes that
// the text showing it interprets: 0x01 starts a key part, 0x02 a plain-word part.
#pragma once

#include <string>

namespace KeyNames {

constexpr int kEntries = 262;
// Entries 256 to 261: the prefixes of left Shift, right Shift, left Ctrl, right Ctrl, left Alt
// and right Alt, in the order of the modifier bits.
constexpr int kPrefixes = 256;

// The table entry of the language (LocString's numbering; languages without a table of their
// own use English); null where a key has no name or index is out of range.
const char* Entry(int language, int index);

// Makes the name start with a marker and end in its plain-word part.
void Normalise(std::string& name);

} // namespace KeyNames
