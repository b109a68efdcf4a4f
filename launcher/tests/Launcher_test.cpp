#include "Launcher.h"

#include "ReceiverWindow.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace launcher;

namespace {

std::string AtomName(ATOM atom)
{
    char name[256] = {};
    GlobalGetAtomName(atom, name, sizeof name);
    return name;
}

// The starts Launch asked for.
struct Starts {
    std::vector<std::string> programs, commandLines;
    bool succeed = true;
    Starter starter()
    {
        return [this](const std::string& program, const std::string& commandLine, bool) {
            programs.push_back(program);
            commandLines.push_back(commandLine);
            return succeed;
        };
    }
};

// A running instance as the receiver's duty has it: it reads the path from the atoms and deletes
// atom 1, or only answers.
struct Instance {
    bool takes;
    std::string path;
    LPARAM secondAtom = -1;
    ReceiverWindow window { RegisterWindowMessage(kStartFilePrefix), [this](WPARAM atom1, LPARAM atom2) {
        path = AtomName(static_cast<ATOM>(atom1)).substr(kPrefixLength);
        if (atom2)
            path += AtomName(static_cast<ATOM>(atom2)).substr(kPrefixLength);
        secondAtom = atom2;
        if (takes)
            GlobalDeleteAtom(static_cast<ATOM>(atom1));
        return LRESULT(1);
    } };
    explicit Instance(bool takes) : takes(takes) {}
};

} // namespace

TEST(Launcher, MainProgramCommandLineAndStartFilePath)
{
    EXPECT_EQ(MainProgramCommandLine(""), "ZOZodozO.bin Data\\QXGal.car product=lumistart");
    EXPECT_EQ(MainProgramCommandLine("/x"), "ZOZodozO.bin Data\\QXGal.car product=lumistart /x");

    struct Case {
        const char* own;
        std::optional<std::string> path;
    } cases[] = {
        { "", std::nullopt },
        { "File=/a.txt", std::nullopt },
        { "file=/a.txt", "/a.txt" },
        { "/x file=/a b.txt more", "/a b.txt more" },
        { "file=a.txt file=b", "/cwd/a.txt file=b" },
        { "file=\"my a.txt\"", "\"/cwd/my a.txt\"" },
        { "file=\"/my a.txt\"", "\"/my a.txt\"" },
        { "file=C:\\a.txt", "C:\\a.txt" },
        { "file=\\\\srv\\a.txt", "\\\\srv\\a.txt" },
        { "file=", "" },
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(StartFilePath(c.own, "/cwd", path), c.path.has_value()) << c.own;
        EXPECT_EQ(path, c.path.value_or("")) << c.own;
    }
}

TEST(Launcher, WithoutAFileTheMainProgramStartsFromTheProgramFolder)
{
    Instance running(true);
    Starts starts;
    EXPECT_EQ(Launch("/x", starts.starter()), 0);
    ASSERT_EQ(starts.programs.size(), 1u);
    EXPECT_EQ(starts.programs[0], ProgramFolder() + "/ZOZodozO.bin");
    EXPECT_EQ(starts.commandLines[0], "ZOZodozO.bin Data\\QXGal.car product=lumistart /x");
    EXPECT_EQ(running.window.Calls(), 0);

    // A failed start is the launcher's failure.
    starts.succeed = false;
    EXPECT_EQ(Launch("", starts.starter()), 1);
}

// A file= that names no file, or whose path holds a line break, starts nothing and offers
// nothing to a running instance: it is refused, and the user is told in a message box.
TEST(Launcher, AFileArgumentThatNamesNoFileIsRefused)
{
    Instance running(true);
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char* caption, UINT) {
        boxes.push_back(std::string(caption) + ": " + text);
        return IDOK;
    });
    for (const char* own : { "file=", "/x file=", "file=\"\"", "file=  ", "file=/a\nb.txt", "file=/a\rb.txt", "file=/a\tb" }) {
        Starts starts;
        boxes.clear();
        EXPECT_NE(StartFileRefusal(own), nullptr) << own;
        EXPECT_EQ(Launch(own, starts.starter()), 1) << own;
        EXPECT_TRUE(starts.programs.empty()) << own;
        ASSERT_EQ(boxes.size(), 1u) << own;
        EXPECT_EQ(boxes[0], "Lumistart: The file= argument " + std::string(StartFileRefusal(own)) + "; nothing was opened.");
    }
    SetMessageBoxHook({});
    EXPECT_EQ(running.window.Calls(), 0);
    EXPECT_EQ(StartFileRefusal("file=/a b.txt"), nullptr);
    EXPECT_EQ(StartFileRefusal("/x"), nullptr);
}

// A path the file system cannot be asked for is refused as the main program would find it
// nothing: a '?' in a name that does not exist (where it stands for a character the program could
// not take), a drive without a folder, a network share. A '?' that an existing name holds is a
// character of it: that file is handed over.
TEST(Launcher, APathTheFileSystemCannotBeAskedForIsRefused)
{
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string real = home + "/What?.jpg";
    std::ofstream(real) << "jpeg";
    Instance running(true);
    for (std::string own : {"file=" + home + "/Who?.jpg", "file=\"" + home + "/Who?.jpg\"", std::string("file=Z:\\a.jpg"),
             std::string("file=\\\\srv\\a.jpg")}) {
        Starts starts;
        EXPECT_EQ(Launch(own, starts.starter()), 1) << own;
        EXPECT_TRUE(starts.programs.empty()) << own;
    }
    EXPECT_EQ(running.window.Calls(), 0);
    EXPECT_FALSE(std::filesystem::exists(home + "/Who?.jpg"));
    Starts starts;
    EXPECT_EQ(Launch("file=" + real, starts.starter()), 0);
    EXPECT_EQ(running.path, real);
    EXPECT_TRUE(starts.programs.empty());
}

TEST(Launcher, ARunningInstanceThatTakesTheFileEndsTheLauncher)
{
    Instance running(true);
    for (size_t length : { size_t(1), kFirstAtomPath, kFirstAtomPath + 1, kFirstAtomPath + kSecondAtomPath }) {
        std::string path = "/" + std::string(length - 1, 'p');
        Starts starts;
        EXPECT_EQ(Launch("file=" + path, starts.starter()), 0) << length;
        EXPECT_TRUE(starts.programs.empty()) << length;
        EXPECT_EQ(running.path, path);
        EXPECT_EQ(running.secondAtom != 0, length > kFirstAtomPath) << length;
        EXPECT_EQ(GlobalFindAtom((kStartFilePrefix + path.substr(0, kFirstAtomPath)).c_str()), 0);
    }
    EXPECT_EQ(GlobalFindAtom(kStartFilePrefix), 0);
}

TEST(Launcher, AFileNobodyTakesStartsTheMainProgramWithIt)
{
    std::string path = "/home/u/" + std::string(300, 'q');
    std::string first = kStartFilePrefix + path.substr(0, kFirstAtomPath);
    std::string second = kStartFilePrefix + path.substr(kFirstAtomPath);
    // A leftover of a launcher that ended halfway goes first.
    ASSERT_NE(GlobalAddAtom(first.c_str()), 0);
    {
        Instance ignoring(false);
        Starts starts;
        EXPECT_EQ(Launch("file=" + path, starts.starter()), 0);
        EXPECT_EQ(ignoring.path, path);
        ASSERT_EQ(starts.commandLines.size(), 1u);
        EXPECT_EQ(starts.commandLines[0], MainProgramCommandLine("file=" + path));
    }
    EXPECT_EQ(GlobalFindAtom(first.c_str()), 0);
    EXPECT_EQ(GlobalFindAtom(second.c_str()), 0);
    // The atom named with the prefix alone stays behind.
    EXPECT_NE(GlobalFindAtom(kStartFilePrefix), 0);

    // A path too long for the two atoms and a request with a capital F are never offered.
    Instance running(true);
    for (std::string own : { "file=/" + std::string(kFirstAtomPath + kSecondAtomPath, 'l'), std::string("File=/a") }) {
        Starts starts;
        EXPECT_EQ(Launch(own, starts.starter()), 0);
        ASSERT_EQ(starts.commandLines.size(), 1u);
        EXPECT_EQ(starts.commandLines[0], MainProgramCommandLine(own));
    }
    EXPECT_EQ(running.window.Calls(), 0);
}
