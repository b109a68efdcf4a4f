// Character classes and case of code page 1252, shared by the text editors and word selection.
#pragma once

namespace CharTables {

// 9 to 13 and the blank.
bool IsSpace(unsigned char c);
// Letters and digits: the word class 1.
int WordClass(unsigned char c);
bool IsAlphaNumeric(unsigned char c);
bool IsPunctuation(unsigned char c);
bool IsUpper(unsigned char c);
bool IsLower(unsigned char c);
// Upper, lower, and the sharp s, which has no upper-case form.
bool IsLetter(unsigned char c);
unsigned char ToLower(unsigned char c);
unsigned char ToUpper(unsigned char c);

} // namespace CharTables
