/*
 * Checks how parameters are found in a command line held as one text: name=value words, quoted
 * values, and parameters put in front later. The text set through UseStaticCommandLine is shared
 * by the whole process, so the fixture clears it after each test; otherwise one test's text would
 * be read by the next. Where no text is set, the program's own arguments are read, which is why
 * one test starts the program again as a child.
 */
#include "core/QXCommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class QXCommandLineTest : public testing::Test {
protected:
    void TearDown() override { QXCommandLine::ClearStaticCommandLine(); }
    QXCommandLine line;
};

TEST_F(QXCommandLineTest, ReadsNameValueWords)
{
    QXCommandLine::UseStaticCommandLine("prog.exe /x Mode = \"Full Screen\" size=12");
    char buffer[64];
    // The result counts the terminator: "Full Screen" has 11 characters, so 12. The name matches
    // in any case, and blanks around the equals sign are allowed.
    EXPECT_EQ(line.GetStringParameter(buffer, sizeof buffer, "mode"), 12);
    EXPECT_STREQ(buffer, "Full Screen");
    // Two bytes cannot hold "12" and its terminator, so the result is 0 and the buffer is emptied.
    // A null buffer of size 0 asks for the size needed, here 3.
    EXPECT_EQ(line.GetStringParameter(buffer, 2, "SIZE"), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(line.GetStringParameter(nullptr, 0, "size"), 3);
    EXPECT_EQ(line.GetStringParameter(buffer, sizeof buffer, "siz"), 0);
    EXPECT_EQ(line.GetLongParameter("size", -1), 12);
    EXPECT_EQ(line.GetLongParameter("missing", -1), -1);
}

TEST_F(QXCommandLineTest, TooLongValuesAreSkippedForLaterOnes)
{
    QXCommandLine::UseStaticCommandLine("a=longvalue a=ok");
    // Four bytes are too few for "longvalue", which needs 10, but enough for "ok", which needs 3.
    char buffer[4];
    EXPECT_EQ(line.GetStringParameter(buffer, sizeof buffer, "A"), 3);
    EXPECT_STREQ(buffer, "ok");
}

TEST_F(QXCommandLineTest, UnclosedQuoteEndsTheScan)
{
    QXCommandLine::UseStaticCommandLine("x=\"open y=1");
    // The open quote takes in the rest of the text, so y=1 is not a word of its own.
    EXPECT_EQ(line.GetLongParameter("y", -1), -1);
    QXCommandLine::ClearStaticCommandLine();
    QXCommandLine::UseStaticCommandLine("   ");
    EXPECT_EQ(line.GetLongParameter("y", -1), -1);
}

TEST_F(QXCommandLineTest, AddedParametersComeFirst)
{
    QXCommandLine::UseStaticCommandLine("size=12");
    line.AddParameter("size", 20L);
    EXPECT_EQ(line.GetLongParameter("size", -1), 20);
    line.AddParameter("title", "two words");
    char buffer[32];
    EXPECT_EQ(line.GetStringParameter(buffer, sizeof buffer, "title"), 10);
    EXPECT_STREQ(buffer, "two words");
    // Setting a new text drops the parameters added before: size is 30 and not the added 20.
    QXCommandLine::UseStaticCommandLine("size=30");
    EXPECT_EQ(line.GetLongParameter("size", -1), 30);
}

TEST_F(QXCommandLineTest, ANameOrValueCannotAddParameters)
{
    // Put between quotes unchecked, this value would close them early and leave admin="1" as a
    // parameter. It is refused whole, so title is missing too.
    line.AddParameter("title", "x\" admin=\"1");
    EXPECT_EQ(line.GetLongParameter("admin", -1), -1);
    EXPECT_EQ(line.GetStringParameter(nullptr, 0, "title"), 0);
    // Written unchecked before ="1", the first name would read as two parameters, admin and x.
    for (const char* name : {"admin=1 x", "a b", "a\tb", "a\"b", ""}) {
        line.AddParameter(name, "1");
        EXPECT_EQ(line.GetLongParameter("admin", -1), -1) << name;
        EXPECT_EQ(line.GetLongParameter("a", -1), -1) << name;
        EXPECT_EQ(line.GetLongParameter("x", -1), -1) << name;
    }
}

constexpr const char* kChildVariable = "VIVLET_TEST_COMMAND_LINE_CHILD";

// Arguments arrive in the engine's code page, whatever the system's encoding of them.
TEST_F(QXCommandLineTest, ReadsTheProgramsArgumentsInTheEnginesCodePage)
{
    // This branch runs in the child started below and reports through its exit code. In the
    // engine's code page the name takes 4 bytes and a terminator, so 5; its UTF-8 form would need
    // 6.
    if (std::getenv(kChildVariable)) {
        char buffer[16];
        std::exit(line.GetStringParameter(buffer, sizeof buffer, "name") == 5 && std::string(buffer) == "\xDC" "ber"
                ? 0
                : 1);
    }
    pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so that the parent's environment stays without it and the parent
        // does not take the child's branch.
        setenv(kChildVariable, "1", 1);
        dup2(open("/dev/null", O_WRONLY), 1);
        execl("/proc/self/exe", "core_tests", "--gtest_filter=QXCommandLineTest.ReadsTheProgramsArgumentsInTheEnginesCodePage",
            "name=\xC3\x9C" "ber", static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit then leaves without running the exit handlers
        // copied from the parent.
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(QXCommandLineTest, AddingKeepsTheProcessCommandLine)
{
    line.AddParameter("extra", "1");
    // The test program's own arguments stay behind the added parameter.
    EXPECT_EQ(line.GetLongParameter("extra", -1), 1);
    QXCommandLine::ClearStaticCommandLine();
    EXPECT_EQ(line.GetLongParameter("extra", -1), -1);
}

} // namespace
