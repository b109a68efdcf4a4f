// A list of dropped names as other programs send it on X ("text/uri-list", RFC 2483): one URI a
// line, lines ending in CR LF (a bare LF is taken too), lines that begin with '#' are comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vivlet {

// The local file named by each entry, in the order of the list: "file:" URIs with an empty
// host, "localhost" or this machine's name, their escapes decoded. An entry that names no local
// file (another scheme, another host, a bare name without a scheme, a broken escape, an escaped
// zero or a path that is not absolute) gives an empty name, which the drop counts as left out.
// Empty lines give nothing.
std::vector<std::string> LocalNamesOfUriList(std::string_view list, std::string_view hostName);

} // namespace vivlet
