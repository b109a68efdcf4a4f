/*
 * Splits a dropped URI list into lines and turns each entry into a decoded local path. Rejection
 * travels as an empty string: LocalPath gives one at the first thing it cannot accept, and the
 * list keeps it, so results stay in step with the entries. The functions hold no state and the
 * views they pass around point into the caller's text.
 */
#include "backends/UriList.h"

#include <cctype>
#include <charconv>

namespace vivlet {

namespace {

// The byte two hexadecimal digits give, or -1.
int EscapedByte(std::string_view two)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(two.data(), two.data() + two.size(), value, 16);
    // The size check refuses an escape cut off by the end of the text, and the end check refuses
    // "4G", where parsing stops after one digit.
    return two.size() == 2 && error == std::errc() && end == two.data() + 2 ? static_cast<int>(value) : -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Host names are the same whatever their case.
bool SameHost(std::string_view host, std::string_view hostName)
{
    // With equal lengths the prefix test compares the whole name.
    auto same = [&](std::string_view name) { return host.size() == name.size() && StartsWithNoCase(host, name); };
    return host.empty() || same("localhost") || (!hostName.empty() && same(hostName));
}

// The path of a "file:" URI decoded, or empty when it names no local file.
std::string LocalPath(std::string_view uri, std::string_view hostName)
{
    if (!StartsWithNoCase(uri, "file:"))
        return {};
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !SameHost(rest.substr(0, slash), hostName))
            return {};
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return {};
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int byte = EscapedByte(rest.substr(i + 1, 2));
        // This catches both -1 for a broken escape and a decoded zero, which would end the path
        // early as a C string.
        if (byte <= 0)
            return {};
        path += static_cast<char>(byte);
        i += 2;
    }
    return path;
}

} // namespace

std::vector<std::string> LocalNamesOfUriList(std::string_view list, std::string_view hostName)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        const size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        names.push_back(LocalPath(line, hostName));
    }
    return names;
}

} // namespace vivlet
