// The names a dropped "text/uri-list" gives: local files only, escapes decoded, every other entry
// an empty name that the drop counts as left out.
#include "backends/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vivlet::LocalNamesOfUriList;

// The whole vector is compared, so places count: a refused entry keeps its place as an empty
// string, while comments and blank lines give no element at all.
TEST(UriList, EachEntryGivesItsLocalFileOrAnEmptyName)
{
    // Written in lower case while one row's list says STUDIO: the match with the host's name
    // ignores case.
    const std::string host = "studio";
    // Escapes are decoded once: "100%25.png" becomes "100%.png", and the percent sign that comes
    // out starts no new escape. An escape that is cut short, is not hexadecimal or gives a zero
    // byte refuses its entry alone.
    struct Row {
        const char* name;
        std::string list;
        std::vector<std::string> names;
    } rows[] = {
        { "one file", "file:///tmp/a.png\r\n", { "/tmp/a.png" } },
        { "no end at the last line", "file:///tmp/a.png", { "/tmp/a.png" } },
        { "LF ends", "file:///a\nfile:///b\n", { "/a", "/b" } },
        { "comments and empty lines", "# from a viewer\r\n\r\nfile:///a\r\n#file:///b\r\n", { "/a" } },
        { "escapes", "file:///tmp/a%20photo/%C3%A9t%C3%A9.png\r\n", { "/tmp/a photo/\xC3\xA9t\xC3\xA9.png" } },
        { "an escaped percent", "file:///100%25.png", { "/100%.png" } },
        { "localhost and this host", "file://localhost/a\r\nfile://STUDIO/b\r\n", { "/a", "/b" } },
        { "one slash", "file:/a", { "/a" } },
        { "scheme in capitals", "FILE:///a", { "/a" } },
        { "a bare name", "photo.jpg\r\n", { "" } },
        { "a bare name first", "p\r\nfile:///a\r\n", { "", "/a" } },
        { "a single byte", "x", { "" } },
        { "another host", "file://elsewhere/a\r\n", { "" } },
        { "another scheme", "http://example.org/a.png\r\n", { "" } },
        { "a relative path", "file:a.png\r\n", { "" } },
        { "a host without a path", "file://localhost\r\n", { "" } },
        { "a broken escape", "file:///a%2\r\nfile:///a%zz\r\nfile:///a%\r\n", { "", "", "" } },
        { "an escaped zero", "file:///a%00b\r\n", { "" } },
        { "nothing", "", {} },
        { "only line ends", "\r\n\n\r\n", {} },
    };
    // A failed row does not stop the loop, so the trace names the row each failure belongs to.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalNamesOfUriList(row.list, host), row.names);
    }
}

TEST(UriList, WithoutAHostNameOnlyLocalhostIsThisMachine)
{
    EXPECT_EQ(LocalNamesOfUriList("file://localhost/a\r\nfile:///b\r\nfile://x/c", ""),
        (std::vector<std::string> { "/a", "/b", "" }));
}
