// rtf_dump: the JSON it prints and its failures.
#include "CommandOutput.h"
#include "FormattedTextFixture.h"
#include "RtfJson.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vivlet::test {

// Runs rtf_dump on the font backend; its standard output and exit code.
std::string RunRtfDump(const std::string& arguments, int& exitCode, const char* fonts)
{
    // The arguments go into the shell line as given, so callers put single quotes around paths
    // themselves. Standard error is dropped, which leaves only the printed document to compare.
    const std::string command = std::string("VIVLET_FONTS=") + fonts + " '" + RTF_DUMP + "' " + arguments + " 2>/dev/null";
    return CommandOutput(command, exitCode);
}

namespace {

std::string WriteTemporary(const std::string& name, const std::string& content)
{
    // VIVLET_HOME must be set, since a std::string cannot be built from the null that getenv
    // returns otherwise.
    const std::string path = std::string(std::getenv("VIVLET_HOME")) + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before another process opens it.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

class RTFDumpTest : public FormattedTextTest { };

TEST_F(RTFDumpTest, PrintsTheDocument)
{
    // Sizes are half-points, so \fs24 is expected as 12 and \fs20 as 10. The colour table opens
    // with an empty entry, which makes \cf1 the red one. Byte e8 in character set 238 is U+010D,
    // printed as the UTF-8 bytes c4 8d.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset238 Box Gasp;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;}\\qc\\f0\\fs24 A{\\b\\cf1 b}\\tab"
                            "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt \\i\\ul c}}\\par\\pard"
                            "\\f1\\fs20 \\'e8\"}";
    const std::string path = WriteTemporary("doc.rtf", rtf);
    int code = 0;
    const std::string json = RunRtfDump("'" + path + "'", code, "fake");
    EXPECT_EQ(code, 0);
    // Leaving the braces ends bold and colour, so the tab is a plain run again. \pard takes the
    // second paragraph from centred back to left, and the last \par leaves an empty third
    // paragraph without runs.
    EXPECT_EQ(json,
        "{\"paragraphs\": [\n"
        "  {\"text\": \"Ab\\tc\", \"align\": \"center\", \"runs\": ["
        "{\"text\": \"A\", \"bold\": false, \"italic\": false, \"underline\": false, \"font\": \"Arial\", "
        "\"size_pt\": 12, \"color\": \"#000000\", \"link\": null}, "
        "{\"text\": \"b\", \"bold\": true, \"italic\": false, \"underline\": false, \"font\": \"Arial\", "
        "\"size_pt\": 12, \"color\": \"#ff0000\", \"link\": null}, "
        "{\"text\": \"\\t\", \"bold\": false, \"italic\": false, \"underline\": false, \"font\": \"Arial\", "
        "\"size_pt\": 12, \"color\": \"#000000\", \"link\": null}, "
        "{\"text\": \"c\", \"bold\": false, \"italic\": true, \"underline\": true, \"font\": \"Arial\", "
        "\"size_pt\": 12, \"color\": \"#000000\", \"link\": \"http://x\"}]},\n"
        "  {\"text\": \"\xc4\x8d\\\"\", \"align\": \"left\", \"runs\": ["
        "{\"text\": \"\xc4\x8d\\\"\", \"bold\": false, \"italic\": false, \"underline\": false, \"font\": \"Box Gasp\", "
        "\"size_pt\": 10, \"color\": \"#000000\", \"link\": null}]},\n"
        "  {\"text\": \"\", \"align\": \"left\", \"runs\": []}\n"
        "]}\n");

    const std::string again = RunRtfDump("--rtf '" + path + "'", code, "fake");
    EXPECT_EQ(code, 0);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(again.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << again;
    const std::string reexported = WriteTemporary("again.rtf", again);
    EXPECT_EQ(RunRtfDump("'" + reexported + "'", code, "fake"), json) << "the export reads back as the same document";
}

TEST_F(RTFDumpTest, FailsOnFilesItCannotRead)
{
    int code = 0;
    RunRtfDump("'" + std::string(std::getenv("VIVLET_HOME")) + "/missing.rtf'", code, "fake");
    EXPECT_EQ(code, 1);
    // This file exists and can be opened, but its content is not RTF.
    RunRtfDump("'" + WriteTemporary("plain.txt", "just text") + "'", code, "fake");
    EXPECT_EQ(code, 1);
    RunRtfDump("", code, "fake");
    EXPECT_EQ(code, 1);
    // An empty file is said to be empty, not unreadable.
    const std::string said = CommandOutput(
        std::string("VIVLET_FONTS=fake '") + RTF_DUMP + "' '" + WriteTemporary("empty.rtf", "") + "' 2>&1", code);
    EXPECT_EQ(code, 1);
    // RunRtfDump discards standard error, so the command above is built by hand with both streams
    // joined.
    EXPECT_NE(said.find("is empty"), std::string::npos) << said;
}

TEST_F(RTFDumpTest, LinkTargetsAreUtf8)
{
    // Byte e9 stands for U+00E9 here, which the JSON must hold as the two bytes c3 a9.
    const std::string path = WriteTemporary("link.rtf",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x/\\'e9\"}{\\fldrslt a}}}");
    int code = 0;
    const std::string json = RunRtfDump("'" + path + "'", code, "fake");
    EXPECT_EQ(code, 0);
    EXPECT_NE(json.find("\"link\": \"http://x/\xc3\xa9\""), std::string::npos) << json;
}

} // namespace
} // namespace vivlet::test
