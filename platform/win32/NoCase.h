// Names compared without regard to case, as Windows compares registry keys and profile names:
// letters of Windows-1252 fold to upper case.
#pragma once

#include <string>
#include <string_view>

unsigned char Upper1252(unsigned char c);
bool EqualNoCase(std::string_view a, std::string_view b);

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
