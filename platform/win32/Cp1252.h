// Engine text is Windows-1252; the screen, the clipboard and window titles speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vivlet {

std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become '?'; malformed sequences are skipped.
std::string Utf8ToCp1252(std::string_view text);

} // namespace vivlet
