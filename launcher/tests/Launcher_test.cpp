#include "Launcher.h"

#include "ReceiverWindow.h"
#include "win32/AtomTable.h"
#include "win32/AtomicFile.h"
#include "win32/CommandLine.h"
#include "win32/GlobalAtom.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"
#include "win32/PathMapping.h"
#include "win32/RuntimeFolder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <future>
#include <optional>
#include <thread>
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
    // Whether each start waited for its instance to listen, holding the turn.
    std::vector<bool> untilListening;
    bool succeed = true;
    Starter starter()
    {
        return [this](const std::string& program, const std::string& commandLine, bool waits) {
            programs.push_back(program);
            commandLines.push_back(commandLine);
            untilListening.push_back(waits);
            return succeed;
        };
    }
};

// A running instance as the receiver's duty has it: it takes the path from the atoms, deleting
// them (TakeStartFile), or only reads it and answers.
struct Instance {
    bool takes;
    std::string path;
    LPARAM secondAtom = -1;
    ReceiverWindow window { RegisterWindowMessage(kStartFilePrefix), [this](WPARAM atom1, LPARAM atom2) {
        secondAtom = atom2;
        if (takes) {
            TakeStartFile(atom1, atom2, path);
            return LRESULT(1);
        }
        path = AtomName(static_cast<ATOM>(atom1)).substr(kPrefixLength);
        if (atom2)
            path += AtomName(static_cast<ATOM>(atom2)).substr(kPrefixLength);
        return LRESULT(1);
    } };
    explicit Instance(bool takes) : takes(takes) {}
};

// A launcher holding the hand-over's turn (on a thread of its own) until released or gone.
class TurnHolder {
public:
    TurnHolder()
    {
        thread_ = std::thread([this] {
            HANDLE mutex = CreateMutex(nullptr, FALSE, kHandOverMutex);
            WaitForSingleObject(mutex, INFINITE);
            held_.set_value();
            release_.get_future().wait();
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        held_.get_future().wait();
    }
    ~TurnHolder()
    {
        Release();
        thread_.join();
    }
    void Release()
    {
        if (!released_.exchange(true))
            release_.set_value();
    }

private:
    std::promise<void> held_, release_;
    std::atomic<bool> released_ { false };
    std::thread thread_;
};

// The main program's arguments, as it receives them from a command line.
std::vector<std::string> Received(const std::string& commandLine)
{
    return SplitCommandLine(commandLine);
}

} // namespace

TEST(Launcher, MainProgramCommandLineAndStartFilePath)
{
    const std::string archive = EnginePath(ProgramFolder()) + "/Data\\QXGal.car";
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(Received(MainProgramCommandLine("")), (Arguments { "ZOZodozO.bin", archive, "product=lumistart" }));
    EXPECT_EQ(Received(MainProgramCommandLine("/x")), (Arguments { "ZOZodozO.bin", archive, "product=lumistart", "/x" }));
    // A program folder with a blank and a quote in its name arrives whole.
    setenv("VIVLET_PROGRAM_DIR", "/opt/my \"apps\"", 1);
    EXPECT_EQ(Received(MainProgramCommandLine(""))[1], "/opt/my \"apps\"/Data\\QXGal.car");
    unsetenv("VIVLET_PROGRAM_DIR");

    struct Case {
        const char* own;
        std::optional<std::string> path;
    } cases[] = {
        { "", std::nullopt },
        { "File=/a.txt", std::nullopt },
        { "file=/a.txt", "/a.txt" },
        { "/x file=/a b.txt more", "/a b.txt more" },
        { "file=a.txt file=b", "/cwd/a.txt file=b" },
        { "file=\"my a.txt\"", "/cwd/my a.txt" },
        { "\"file=/my a.txt\"", "/my a.txt" },
        { "\"file=\\\"lead.jpg\"", "/cwd/\"lead.jpg" },
        { "\"file=x y\\\\\"", "/cwd/x y\\" },
        { "file=", "" },
        // A native name is absolute when it begins with '/': what would be a drive or a share
        // on Windows is a name in the working folder here, and "//x" is the local "/x".
        { "file=C:\\a.txt", "/cwd/C:\\a.txt" },
        { "file=A:B.jpg", "/cwd/A:B.jpg" },
        { "\"file=4:3 crop.jpg\"", "/cwd/4:3 crop.jpg" },
        { "file=\\\\srv\\a.txt", "/cwd/\\\\srv\\a.txt" },
        { "file=//tmp/x.jpg", "/tmp/x.jpg" },
        { "file=///tmp//x.jpg", "/tmp//x.jpg" },
        // file= begins an argument; a setting that holds it further on is another setting.
        { "profile=many/f1.jpg", std::nullopt },
        { "profile=work/x.jpg file=/a.jpg", "/a.jpg" },
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(StartFilePath(c.own, "/cwd", path), c.path.has_value()) << c.own;
        EXPECT_EQ(path, c.path.value_or("")) << c.own;
    }
    // From the root folder a relative name is joined to it without doubling the slash.
    for (const char* own : { "file=tmp/x.jpg", "file=//tmp/x.jpg", "file=/tmp/x.jpg" }) {
        std::string path;
        EXPECT_TRUE(StartFilePath(own, "/", path));
        EXPECT_EQ(path, "/tmp/x.jpg") << own;
    }
}

// What the launcher passes on as a setting the main program takes as one; the archive it gives
// first is the archive whatever its folders' names hold.
TEST(Launcher, TheMainProgramTakesEverySettingTheLauncherPassesOn)
{
    struct Case {
        const char* argument;
        size_t position;
        bool setting, archive;
    } cases[] = {
        { "profile=work", 1, true, false },
        { "gr\xF6\xDF" "e=2", 1, true, false },
        { "my key=1", 1, true, false },
        { "a/b=c", 1, true, false },
        { "/x=1", 1, true, false },
        { "=1", 1, true, false },
        { "/opt/v=2.0/app/Data\\QXGal.car", 0, true, true },
        { "/opt/app/Data\\QXGal.car", 0, false, true },
        { "photo.car", 1, false, true },
        { "product=lumistart", 0, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSetting(c.argument), c.setting) << c.argument;
        EXPECT_EQ(IsArchiveArgument(c.argument, c.position), c.archive) << c.argument;
    }
    // file= names the file, the rest of the line.
    EXPECT_FALSE(IsSetting("file=a=b"));
}

// A name with quotes, blanks or a trailing backslash reaches the main program byte for byte by
// either route: handed over to a running instance, and on a new instance's command line, where
// the main program takes it by the same rule.
TEST(Launcher, EveryNameReachesTheMainProgramWholeByEitherRoute)
{
    const std::string home = std::getenv("VIVLET_HOME");
    for (std::string name : { "a\"b.jpg", "c \"d\" e.jpg", "\"lead.jpg", "x y\\", "Caf\xE9 \"1\".jpg", "a  b" }) {
        const std::string path = home + "/" + name;
        const std::string own = JoinArguments({ "file=" + path });
        {
            Instance running(true);
            Starts starts;
            EXPECT_EQ(Launch(own, starts.starter()), 0) << name;
            EXPECT_EQ(running.path, path) << "handed over";
        }
        {
            Instance ignoring(false);
            Starts starts;
            EXPECT_EQ(Launch(own, starts.starter()), 0) << name;
            ASSERT_EQ(starts.commandLines.size(), 1u);
            std::vector<std::string> arguments = Received(starts.commandLines[0]);
            std::string received;
            ASSERT_TRUE(StartFileOf(std::vector<std::string>(arguments.begin() + 1, arguments.end()), received));
            EXPECT_EQ(received, path) << "on the command line";
        }
    }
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
    for (const char* own : { "file=", "/x file=", "file=\"\"", "\"file=  \"", "file=/a\nb.txt", "file=/a\rb.txt" }) {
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
    EXPECT_EQ(StartFileRefusal("\"file=/a\tb\""), nullptr) << "a tab is a character of a name";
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
    for (std::string own : {"file=" + home + "/Who?.jpg", "file=\"" + home + "/Who?.jpg\""}) {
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
    for (std::string own : { "file=/" + std::string(kFirstAtomPath + kSecondAtomPath, 'l'), std::string("File=/a"),
             std::string("profile=many/f1.jpg") }) {
        Starts starts;
        EXPECT_EQ(Launch(own, starts.starter()), 0);
        ASSERT_EQ(starts.commandLines.size(), 1u);
        EXPECT_EQ(starts.commandLines[0], MainProgramCommandLine(own));
    }
    EXPECT_EQ(running.window.Calls(), 0);
}

// A name holding a '\' that exists as it stands would reach the main program as another file (the
// engine takes '\' for a folder separator): it is refused, and nothing is offered or started.
TEST(Launcher, ANameHoldingABackslashIsRefused)
{
    const std::string home = std::getenv("VIVLET_HOME");
    std::filesystem::create_directories(home + "/a");
    std::ofstream(home + "/a\\b.jpg") << "jpeg";
    std::ofstream(home + "/a/b.jpg") << "another";
    Instance running(true);
    Starts starts;
    EXPECT_EQ(Launch("file=" + home + "/a\\b.jpg", starts.starter()), 1);
    EXPECT_TRUE(starts.programs.empty());
    EXPECT_EQ(running.window.Calls(), 0);
    // A Windows-style name of a file that is there goes as before.
    EXPECT_EQ(Launch("file=" + home + "\\a\\b.jpg", starts.starter()), 0);
    EXPECT_EQ(running.path, home + "\\a\\b.jpg");
}

// A file of a plain folder whose path is the '/' form of the user's home with a '\' (a domain's
// home) goes as any other; where the home holds a file of the same form too, the program would
// open the home's, and the launcher says so.
TEST(Launcher, AFileOfAPlainFolderBesideAUsersHomeWithABackslashGoes)
{
    const std::string home = std::getenv("VIVLET_HOME");
    const char* given = std::getenv("HOME");
    const std::string ownUserHome = given ? given : "";
    const std::string user = home + "/a\\b", plain = home + "/a/b";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(plain);
    for (const std::string& file : {plain + "/photo2.jpg", plain + "/both.jpg", user + "/both.jpg"})
        std::ofstream(file) << "jpeg";
    setenv("HOME", user.c_str(), 1);
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    Instance running(true);
    Starts starts;
    EXPECT_EQ(Launch("file=" + plain + "/photo2.jpg", starts.starter()), 0);
    EXPECT_EQ(running.path, plain + "/photo2.jpg");
    EXPECT_EQ(Launch("file=" + plain + "/both.jpg", starts.starter()), 1);
    SetMessageBoxHook({});
    given ? setenv("HOME", ownUserHome.c_str(), 1) : unsetenv("HOME");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file= argument is also the program's name for \"" + user
            + "/both.jpg\", which exists too: it would open that file; nothing was opened.");
    EXPECT_TRUE(starts.programs.empty());
}

// A relative name from a working folder that was removed names nothing: the user is told so.
TEST(Launcher, ARelativeNameFromARemovedWorkingFolderIsRefused)
{
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string gone = home + "/gone";
    std::filesystem::create_directories(gone);
    char* before = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    Starts starts;
    EXPECT_EQ(Launch("file=a.jpg", starts.starter()), 1);
    EXPECT_EQ(Launch("file=" + home + "/b.jpg", starts.starter()), 0) << "an absolute name goes";
    SetMessageBoxHook({});
    EXPECT_EQ(chdir(before), 0);
    std::free(before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file= argument is relative to a working folder that no longer exists; nothing was opened.");
    EXPECT_EQ(starts.programs.size(), 1u);
}

// A launcher that holds the hand-over's turn without end (stopped inside it) keeps another one
// waiting only for the bound: that one offers its file all the same.
TEST(Launcher, AHeldTurnDelaysTheHandOverOnlyForTheBound)
{
    TurnHolder holder;
    Instance running(true);
    Starts starts;
    EXPECT_EQ(Launch("file=/tmp/held.jpg", starts.starter(), 200), 0);
    EXPECT_EQ(running.path, "/tmp/held.jpg");
    EXPECT_TRUE(starts.programs.empty());
}

// A start, plain or with a file, holds the turn until its instance listens, so that the files
// handed over while it loads wait for it; a plain start does not wait for a turn another holds.
TEST(Launcher, AStartHoldsTheTurnUntilItsInstanceListens)
{
    Starts starts;
    EXPECT_EQ(Launch("", starts.starter()), 0);
    EXPECT_EQ(Launch("file=/tmp/a.jpg", starts.starter()), 0);
    {
        TurnHolder holder;
        EXPECT_EQ(Launch("", starts.starter()), 0);
    }
    EXPECT_EQ(starts.untilListening, std::vector<bool>({ true, true, false }));
}

// A launcher that offers past the turn's bound (the holder stopped inside it) owns its atoms while
// it waits for an instance's answer: when the holder ends and the next launcher takes the turn,
// that one's sweep takes the atoms of ended launchers but not these. The instance that did not
// take the file (stopped, it answers too late) leaves atom 1, and the launcher starts a new
// instance with the file, where it took the swept atom for the file taken.
TEST(Launcher, AnOfferPastTheTurnKeepsItsAtomsFromTheNextLaunchersSweep)
{
    TurnHolder holder;
    const std::string ended = kStartFilePrefix + std::string("/tmp/ended.jpg");
    ASSERT_NE(GlobalAddAtom(ended.c_str()), 0);
    Starts starts, nextStarts;
    std::future<int> next;
    std::string taken;
    ReceiverWindow instance(RegisterWindowMessage(kStartFilePrefix), [&](WPARAM atom1, LPARAM atom2) {
        const std::string path = AtomName(static_cast<ATOM>(atom1)).substr(kPrefixLength);
        if (path != "/tmp/past.jpg") {
            EXPECT_TRUE(TakeStartFile(atom1, atom2, taken));
            return LRESULT(1);
        }
        // The holder ends; the next launcher takes the turn, sweeps and enters its own atom.
        holder.Release();
        next = std::async(std::launch::async, [&] { return Launch("file=/tmp/next.jpg", nextStarts.starter()); });
        while (!GlobalFindAtom((kStartFilePrefix + std::string("/tmp/next.jpg")).c_str()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return LRESULT(1);
    });
    EXPECT_EQ(Launch("file=/tmp/past.jpg", starts.starter(), 100), 0);
    ASSERT_TRUE(next.valid());
    EXPECT_EQ(next.get(), 0);
    EXPECT_EQ(taken, "/tmp/next.jpg");
    EXPECT_TRUE(nextStarts.programs.empty());
    ASSERT_EQ(starts.commandLines.size(), 1u) << "the file not taken goes to a new instance";
    EXPECT_EQ(starts.commandLines[0], MainProgramCommandLine("file=/tmp/past.jpg"));
    EXPECT_EQ(GlobalFindAtom(ended.c_str()), 0) << "an ended launcher's atom is swept";
    EXPECT_EQ(GlobalFindAtom((kStartFilePrefix + std::string("/tmp/past.jpg")).c_str()), 0);
}

// A path longer than the two atoms carry starts a new instance with it, and the launcher says
// why it was not handed over.
TEST(Launcher, APathTooLongForAHandOverIsToldAndStarted)
{
    Instance running(true);
    Starts starts;
    const std::string path = "/" + std::string(kFirstAtomPath + kSecondAtomPath, 'l');
    testing::internal::CaptureStderr();
    EXPECT_EQ(Launch("file=" + path, starts.starter()), 0);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("468 bytes long, longer than the 467 a hand-over"), std::string::npos) << told;
    EXPECT_EQ(starts.programs.size(), 1u);
    EXPECT_EQ(running.window.Calls(), 0);
}

// A program folder whose engine form names another folder (here the home's, which goes first)
// cannot be named to the main program: the launcher says so and starts nothing.
TEST(Launcher, AProgramFolderTheEngineCannotNameIsRefused)
{
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string photos = home + "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", films = home + "/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";
    std::filesystem::create_directories(photos + "/app");
    std::filesystem::create_directories(films + "/app");
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    setenv("VIVLET_PROGRAM_DIR", (photos + "/app").c_str(), 1);
    Starts starts;
    EXPECT_EQ(Launch("", starts.starter()), 0) << "a folder of its own form";
    setenv("VIVLET_HOME", (films + "/app").c_str(), 1);
    EXPECT_EQ(Launch("", starts.starter()), 1) << "the home has the same form";
    setenv("VIVLET_HOME", home.c_str(), 1);
    unsetenv("VIVLET_PROGRAM_DIR");
    SetMessageBoxHook({});
    EXPECT_EQ(starts.programs.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("cannot tell from another's; nothing was opened."), std::string::npos) << boxes[0];
}

// Names that would be a drive, a share or a drive-relative name on Windows are names in the
// working folder here, and a doubled leading slash is the root: each is handed over whole, from
// the root folder as from any other.
TEST(Launcher, NamesOfDrivesAndSharesAreLocalNames)
{
    const std::string home = std::getenv("VIVLET_HOME");
    char* before = getcwd(nullptr, 0);
    Instance running(true);
    struct Case {
        std::string folder, own, path;
    } cases[] = {
        { home, "file=A:B.jpg", home + "/A:B.jpg" },
        { home, "file=4:3 crop.jpg", home + "/4:3 crop.jpg" },
        { home, "file=Z:\\a.jpg", home + "/Z:\\a.jpg" },
        { home, "file=\\\\srv\\a.jpg", home + "/\\\\srv\\a.jpg" },
        { home, "file=/" + home + "/x.jpg", home + "/x.jpg" },
        { "/", "file=" + home.substr(1) + "/x.jpg", home + "/x.jpg" },
        { "/", "file=/" + home + "/x.jpg", home + "/x.jpg" },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chdir(c.folder.c_str()), 0);
        Starts starts;
        running.path.clear();
        EXPECT_EQ(Launch(c.own, starts.starter()), 0) << c.own;
        EXPECT_EQ(running.path, c.path) << c.own;
        EXPECT_TRUE(starts.programs.empty()) << c.own;
    }
    EXPECT_EQ(chdir(before), 0);
    std::free(before);
}

// A path in two atoms reaches an instance whole or not at all: where the second atom (or the
// record that the launcher owns them, entered first) cannot be added (the table's file not
// rewritten on a full disk, or the table full), the first is taken back, nothing is offered, the
// user is told, and a new instance starts with the file. Atoms that launchers which died halfway
// left behind go before the offer, so they fill neither.
TEST(Launcher, AnOfferIsWholeOrNotMade)
{
    const std::string path = "/" + std::string(150, 'f') + "/" + std::string(100, 'h') + "/photo.jpg";
    const std::string first = kStartFilePrefix + path.substr(0, kFirstAtomPath);
    const std::string table = RuntimeFolder() + "/atoms";
    // A table of the number's range less one entry, of leftovers or of other names.
    auto fill = [&](const std::string& name) {
        std::vector<vivlet::AtomEntry> entries;
        for (size_t n = 0; n < 0x3FFF; ++n)
            entries.push_back({ static_cast<ATOM>(0xC000 + n), 1, name + std::to_string(n) });
        std::ofstream(table, std::ios::trunc) << vivlet::FormatAtomTable(entries);
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        int failedWrite; // of the atoms' file, counted from the first (the owner's record); 0 for none
        bool handed;
        const char* told;
    } cases[] = {
        { "record's write fails", [] {}, 1, false, "could not be offered to a running instance (error 112)" },
        { "second atom's write fails", [] {}, 3, false, "could not be offered to a running instance (error 112)" },
        { "full table", [&] { fill("other "); }, 0, false, "could not be offered to a running instance (error 8)" },
        { "full of leftovers", [&] { fill(kStartFilePrefix + std::string(230, 'l')); }, 0, true, "" },
    };
    for (const Case& c : cases) {
        std::filesystem::remove(table);
        c.before();
        Instance running(true);
        int writes = 0;
        SetFileReplaceHook([&](const std::string& file) {
            return file.ends_with("/atoms") && ++writes == c.failedWrite ? DWORD(ERROR_DISK_FULL) : DWORD(ERROR_SUCCESS);
        });
        Starts starts;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Launch("file=" + path, starts.starter()), 0) << c.what;
        const std::string told = testing::internal::GetCapturedStderr();
        SetFileReplaceHook({});
        EXPECT_EQ(running.window.Calls(), c.handed ? 1 : 0) << c.what;
        EXPECT_EQ(running.path, c.handed ? path : "") << c.what;
        if (c.handed) {
            EXPECT_TRUE(starts.programs.empty()) << c.what;
            EXPECT_EQ(told, "") << c.what;
        } else {
            ASSERT_EQ(starts.commandLines.size(), 1u) << c.what;
            EXPECT_EQ(starts.commandLines[0], MainProgramCommandLine("file=" + path)) << c.what;
            EXPECT_NE(told.find(c.told), std::string::npos) << c.what << ": " << told;
        }
        EXPECT_EQ(GlobalFindAtom(first.c_str()), 0) << c.what;
    }
    std::filesystem::remove(table);
}
