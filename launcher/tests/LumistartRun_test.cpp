// The launcher and the main program as a user runs them, headless: the first launcher starts the
// sample project, a second hands its file to the running instance.
#include "KilledProcesses.h"
#include "Launcher.h"

#include "ReceiverWindow.h"
#include "SettingsHome.h"
#include "win32/GlobalAtom.h"
#include "win32/MessageBus.h"
#include "win32/PathMapping.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LumistartRun : public testing::Test {
protected:
    std::string home = std::getenv("VIVLET_HOME");
    std::string errors = home + "/stderr.txt";
    std::string elsewhere = home + "/elsewhere";

    void SetUp() override
    {
        std::filesystem::create_directories(elsewhere);
        setenv("VIVLET_DISPLAY", "headless", 1);
    }
    void TearDown() override
    {
        for (const std::string& name : bus::Endpoints("app-")) {
            pid_t pid = std::atoi(name.c_str() + 4);
            // An instance still running here is killed: what it holds is left behind.
            if (pid != getpid() && kill(pid, SIGKILL) == 0)
                DeclareKilledProcesses();
        }
    }

    // Starts Lumistart (the build's unless named) in another folder (elsewhere unless named), its
    // standard error (and its children's) into the file.
    pid_t StartLumistart(const std::vector<std::string>& args, std::string folder = "", std::string program = LUMISTART)
    {
        if (folder.empty())
            folder = elsewhere;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<std::string> all { program };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int WaitLumistart(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Lumistart(const std::vector<std::string>& args, const std::string& folder = "", const std::string& program = LUMISTART)
    {
        return WaitLumistart(StartLumistart(args, folder, program));
    }

    // A copy of the program folder (the programs, their libraries, plugins, data archive and
    // information file, linked where the file system allows) at the folder; its Lumistart.
    static std::string ProgramFolderCopy(const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        const fs::path bin = fs::path(LUMISTART).parent_path();
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(bin)) {
            const std::string name = entry.path().filename().string();
            bool library = name.rfind("lib", 0) == 0 && entry.path().extension() == ".so";
            if (!library && name != "plugins" && name != "Data" && name != "Lumistart" && name != "ZOZodozO.bin"
                && name != "Zelko.inf")
                continue;
            std::error_code linked;
            fs::copy(entry.path(), folder / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
            if (linked)
                fs::copy(entry.path(), folder / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        return (folder / "Lumistart").string();
    }
    // The files the instances said they received, in the order they said it.
    std::vector<std::string> Received()
    {
        std::vector<std::string> files;
        std::istringstream lines(ReadFile(errors));
        const std::string mark = "received file: ";
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(mark, 0) == 0)
                files.push_back(line.substr(mark.size()));
        return files;
    }

    // Starts a launcher for each file at once, notes the files as sent and waits for the launchers.
    void HandOverAtOnce(const std::vector<std::string>& files, std::multiset<std::string>& sent)
    {
        std::vector<pid_t> launchers;
        for (const std::string& file : files) {
            sent.insert(file);
            launchers.push_back(StartLumistart({"file=" + file}));
        }
        for (pid_t pid : launchers)
            EXPECT_EQ(WaitLumistart(pid), 0);
    }
    // Every file sent arrives, once.
    void ExpectEachReceivedOnce(const std::multiset<std::string>& sent)
    {
        ASSERT_TRUE(WaitFor([&] { return Received().size() >= sent.size(); })) << ReadFile(errors);
        std::vector<std::string> received = Received();
        EXPECT_EQ(std::multiset<std::string>(received.begin(), received.end()), sent) << ReadFile(errors);
    }

    // Waits until cond holds, at most a minute.
    static bool WaitFor(const std::function<bool()>& cond)
    {
        for (int i = 0; i < 600; ++i) {
            if (cond())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The running instances: a killed one leaves its endpoint behind.
    std::vector<std::string> Instances()
    {
        std::vector<std::string> others;
        for (const std::string& name : bus::Endpoints("app-")) {
            if (name.rfind("app-" + std::to_string(getpid()) + "-", 0) != 0 && kill(std::atoi(name.c_str() + 4), 0) == 0)
                others.push_back(name);
        }
        return others;
    }

    size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::string Logs(const char* prefix)
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(home + "/logs")) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                all += ReadFile(entry.path());
        }
        return all;
    }

    void EndInstances()
    {
        DeclareKilledProcesses();
        for (const std::string& name : Instances())
            kill(std::atoi(name.c_str() + 4), SIGKILL);
        EXPECT_TRUE(WaitFor([&] { return Instances().empty(); }));
        // The killed instances were the last holders of the settings' shared memory; the next
        // start of the home takes their leftovers and frees them with its own at its end, before
        // the home, the only key to their names, goes.
        EXPECT_EQ(RunHelper({}), 0);
        EXPECT_EQ(SettingsObjectsInSharedMemory(), 0);
    }
};

} // namespace

TEST_F(LumistartRun, HandsAFileToTheRunningInstanceOrStartsOneWithIt)
{
    // A new user's start: the sample project under the program folder.
    EXPECT_EQ(Lumistart({}), 0);
    ASSERT_TRUE(WaitFor([&] { return Instances().size() == 1; }));

    EXPECT_EQ(Lumistart({ "file=docs/a letter.txt" }), 0);
    std::string expected = "received file: " + elsewhere + "/docs/a letter.txt\n";
    ASSERT_TRUE(WaitFor([&] { return ReadFile(errors).find(expected) != std::string::npos; })) << ReadFile(errors);
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 1u);
    EXPECT_EQ(Count(Logs("ZOZo"), "received file: " + elsewhere + "/docs/a letter.txt"), 1u);
    EXPECT_EQ(Count(Logs("ZOZo"), "could not be loaded"), 0u);
    // Every log the programs keep is started before its first line.
    EXPECT_EQ(Count(Logs("ZOZo") + Logs("Lumi"), "without initializing"), 0u);
    EndInstances();

    // With no instance running, the file goes on the new instance's command line.
    EXPECT_EQ(Lumistart({ "file=/tmp/b.txt" }), 0);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(errors).find("received file: /tmp/b.txt\n") != std::string::npos; }));
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 1u);
    EndInstances();
}

TEST_F(LumistartRun, AReceiverThatNeverAnswersDelaysTheStartOnly)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    {
        ReceiverWindow silent(RegisterWindowMessage(launcher::kStartFilePrefix), [&](WPARAM, LPARAM) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            return LRESULT(1);
        });
        EXPECT_EQ(Lumistart({ "file=/tmp/c.txt" }), 0);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(errors).find("received file: /tmp/c.txt\n") != std::string::npos; }));
        EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 0u);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }
    EndInstances();
}

// Launchers that hand over files of one deep folder at once (their paths share the first atom's
// part) take turns: every file is received once, under the name its launcher gave.
TEST_F(LumistartRun, LaunchersHandingOverAtOnceDeliverEachFileOnceAndExactly)
{
    EXPECT_EQ(Lumistart({}), 0);
    ASSERT_TRUE(WaitFor([&] { return Instances().size() == 1; }));
    const std::string deep = elsewhere + "/" + std::string(240 - elsewhere.size(), 'd') + "/Holiday_202";
    ASSERT_GT(deep.size(), launcher::kFirstAtomPath);
    std::multiset<std::string> sent;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> files;
        for (int k = 0; k < 4; ++k)
            files.push_back(deep + std::to_string(round) + "/r" + std::to_string(k) + ".jpg");
        HandOverAtOnce(files, sent);
    }
    ExpectEachReceivedOnce(sent);
    EndInstances();
}

// A file whose name has a character outside ASCII but inside the engine's code page ("Café.jpg")
// reaches the main program in one form on a new instance's command line and by hand-over, which
// it tells as the file system names the file.
TEST_F(LumistartRun, AnAccentedNameArrivesInOneFormByEitherRoute)
{
    const std::string file = elsewhere + "/Caf\xC3\xA9.jpg";
    std::ofstream(file) << "jpeg";
    EXPECT_EQ(Lumistart({"file=" + file}), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; })) << ReadFile(errors);
    EXPECT_EQ(Lumistart({"file=" + file}), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 2; })) << ReadFile(errors);
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 1u) << "the second went by hand-over";
    std::vector<std::string> received = Received();
    EXPECT_EQ(received[0], received[1]);
    EXPECT_EQ(received[0], file) << "told as the file system names it";

    // A name the code page cannot hold has no form either route could carry: it is refused.
    EXPECT_EQ(Lumistart({"file=" + elsewhere + "/\xD0\xA4.jpg"}), 1);
    EXPECT_NE(ReadFile(errors).find("cannot take; nothing was opened"), std::string::npos);
    EXPECT_EQ(Received().size(), 2u);
    EndInstances();
}

// A relative file= from a folder whose name the code page holds ("Café") reaches the main program
// by either route: on a new instance's command line as it was given, for the instance to take
// from the folder it was started in, and by hand-over joined to the folder in the engine's form,
// which maps back to the file. From a folder the code page cannot hold ("Фото") neither route
// could carry it: it is refused, with an instance running or not.
TEST_F(LumistartRun, ARelativeFileFromAnAccentedFolderArrivesWholeOrIsRefused)
{
    const std::string cafe = elsewhere + "/Caf\xC3\xA9", photos = elsewhere + "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE";
    for (const std::string& folder : {cafe, photos}) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/a.jpg") << "jpeg";
    }
    EXPECT_EQ(Lumistart({"file=a.jpg"}, cafe), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; })) << ReadFile(errors);
    EXPECT_EQ(Lumistart({"file=a.jpg"}, cafe), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 2; })) << ReadFile(errors);
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 1u) << "the second went by hand-over";
    std::vector<std::string> received = Received();
    EXPECT_EQ(received[0], "a.jpg");
    EXPECT_EQ(received[1], cafe + "/a.jpg") << "told as the file system names it";

    for (bool running : {true, false}) {
        if (!running)
            EndInstances();
        EXPECT_EQ(Lumistart({"file=a.jpg"}, photos), 1) << running;
        EXPECT_EQ(Count(ReadFile(errors), "relative to a working folder whose name holds a character"),
            running ? 1u : 2u);
        EXPECT_EQ(Received().size(), 2u);
    }
    EXPECT_EQ(Count(Logs("Lumi"), "Lumistart: started"), 1u) << "no instance was started for it";
    // An absolute path from there goes as any does.
    EXPECT_EQ(Lumistart({"file=" + cafe + "/a.jpg"}, photos), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 3; })) << ReadFile(errors);
    EndInstances();
}

// Launchers started together with files while no instance runs start one instance between them:
// the first holds its turn until the instance it started listens, and the others hand their files
// over to it. Each file arrives once.
TEST_F(LumistartRun, LaunchersStartedTogetherStartOneInstance)
{
    std::multiset<std::string> sent;
    std::vector<std::string> files;
    for (int k = 0; k < 4; ++k)
        files.push_back(elsewhere + "/together" + std::to_string(k) + ".jpg");
    HandOverAtOnce(files, sent);
    ExpectEachReceivedOnce(sent);
    EXPECT_EQ(Count(Logs("Lumi"), "Lumistart: started"), 1u);
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 3u);
    EndInstances();
}

// Lumistart installed under a folder whose name holds letters beyond ASCII, in the engine's code
// page or not, or a setting's form ("v=2.0", "file=x", "profile=x"), starts the main program with
// the archive beside it (the copy has no sample project to fall back on), and a file reaches it by
// either route: on the command line of the instance it starts, and handed over to it. Started
// without a file, the instance receives none.
TEST_F(LumistartRun, StartsFromAProgramFolderUnderAnyName)
{
    const char* names[] = { "jos\xC3\xA9", "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", "\xE6\x97\xA5\xE6\x9C\xAC", "v=2.0", "file=x",
        "profile=x" };
    size_t files = 0;
    for (const char* name : names) {
        const std::string lumistart = ProgramFolderCopy(home + "/" + name + "/app");
        const std::string first = elsewhere + "/first one.jpg", second = elsewhere + "/second.jpg";
        EXPECT_EQ(Lumistart({ "file=" + first }, "", lumistart), 0) << name;
        ASSERT_TRUE(WaitFor([&] { return Received().size() == files + 1; })) << name << "\n" << ReadFile(errors);
        EXPECT_EQ(Lumistart({ "file=" + second }, "", lumistart), 0) << name;
        ASSERT_TRUE(WaitFor([&] { return Received().size() == files + 2; })) << name << "\n" << ReadFile(errors);
        EXPECT_EQ(Received()[files], first) << name;
        EXPECT_EQ(Received()[files + 1], second) << name;
        files += 2;
        EndInstances();
        // Without a file, as a user starts it; a file handed over then is the first it receives.
        EXPECT_EQ(Lumistart({}, "", lumistart), 0) << name;
        ASSERT_TRUE(WaitFor([&] { return Instances().size() == 1; })) << name << "\n" << ReadFile(errors);
        EXPECT_EQ(Lumistart({ "file=" + second }, "", lumistart), 0) << name;
        ASSERT_TRUE(WaitFor([&] { return Received().size() >= files + 1; })) << name << "\n" << ReadFile(errors);
        EXPECT_EQ(Received().size(), files + 1) << name << "\n" << ReadFile(errors);
        EXPECT_EQ(Received().back(), second) << name;
        files += 1;
        EndInstances();
    }
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 2 * std::size(names));
    EXPECT_EQ(Count(ReadFile(errors), "could not be"), 0u) << ReadFile(errors);
}

// The archive the main program runs is the one beside the program, whatever folder Lumistart is
// started from (here one holding an archive of that name that is no project); a relative file
// is still taken from that folder.
TEST_F(LumistartRun, RunsTheArchiveBesideTheProgram)
{
    std::filesystem::create_directories(elsewhere + "/Data");
    std::ofstream(elsewhere + "/Data/QXGal.car") << "an older copy, no project";
    EXPECT_EQ(Lumistart({}), 0);
    ASSERT_TRUE(WaitFor([&] { return Instances().size() == 1; }));
    EXPECT_EQ(Lumistart({ "file=x.jpg" }), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; })) << ReadFile(errors);
    EXPECT_EQ(Received()[0], elsewhere + "/x.jpg");
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), 1u) << "the instance ran";
    EXPECT_EQ(Count(ReadFile(errors), "could not be loaded"), 0u) << ReadFile(errors);
    EndInstances();
}

// Names with quotes, blanks and a trailing backslash reach the main program byte for byte by either
// route: on a new instance's command line (a relative one as given, for the instance started in
// the same folder) and handed over, absolute and relative (joined to the folder). Every name takes
// both routes in the launcher's own test; here two of them start an instance.
TEST_F(LumistartRun, NamesWithQuotesArriveWholeByEitherRoute)
{
    std::vector<std::string> sent;
    auto send = [&](const std::string& named, const std::string& arrives) {
        sent.push_back(arrives);
        EXPECT_EQ(Lumistart({ "file=" + named }), 0) << named;
        ASSERT_TRUE(WaitFor([&] { return Received().size() == sent.size(); })) << ReadFile(errors);
    };
    send(elsewhere + "/c \"d\" e.jpg", elsewhere + "/c \"d\" e.jpg");
    EndInstances();
    send("x y\\", "x y\\");
    const std::vector<std::string> names = { "a\"b.jpg", "c \"d\" e.jpg", "\"lead.jpg", "x y\\" };
    for (const std::string& name : names) {
        send(elsewhere + "/" + name, elsewhere + "/" + name);
        send(name, elsewhere + "/" + name);
    }
    EXPECT_EQ(Received(), sent);
    EXPECT_EQ(Count(Logs("Lumi"), "over to the running instance"), names.size() * 2);
    EndInstances();
}

// Lumistart says its own usage, and refuses an argument it does not know, starting nothing; after
// file= everything is the file's name.
TEST_F(LumistartRun, SaysItsOwnUsageAndRefusesAnUnknownArgument)
{
    EXPECT_EQ(Lumistart({ "--help" }), 0);
    EXPECT_EQ(Lumistart({ "bogus" }), 2);
    const std::string said = ReadFile(errors);
    EXPECT_NE(said.find("\"bogus\" is no argument of Lumistart\nusage: Lumistart"), std::string::npos) << said;
    EXPECT_EQ(said.find("ZOZodozO"), std::string::npos) << said;
    EXPECT_TRUE(Instances().empty());
    EXPECT_EQ(Lumistart({ "file=" + elsewhere + "/--help", "bogus" }), 0);
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; })) << ReadFile(errors);
    EXPECT_EQ(Received()[0], elsewhere + "/--help bogus");
    EndInstances();
}

// Every setting Lumistart takes reaches the main program it starts as a setting, whatever its name
// holds, and the instance receives the file (a relative one as given: it starts in the same folder).
TEST_F(LumistartRun, StartsTheMainProgramWithEverySettingItTakes)
{
    const char* settings[] = { "gr\xC3\xB6\xC3\x9F" "e=2", "my key=1", "a/b=c", "profile=work", "=1" };
    size_t files = 0;
    for (const char* setting : settings) {
        EXPECT_EQ(Lumistart({ setting, "file=photo.jpg" }), 0) << setting;
        ASSERT_TRUE(WaitFor([&] { return Received().size() == files + 1; })) << setting << "\n" << ReadFile(errors);
        EXPECT_EQ(Received().back(), "photo.jpg") << setting;
        ++files;
        EndInstances();
    }
    EXPECT_EQ(Count(ReadFile(errors), "usage"), 0u) << ReadFile(errors);
}

// A path longer than a hand-over carries goes on a new instance's command line whole; the user is
// told why only where an instance runs that it could not be handed to.
TEST_F(LumistartRun, APathTooLongForAHandOverIsToldOnlyWhereAnInstanceRuns)
{
    const std::string path = elsewhere + "/" + std::string(480, 'l') + ".jpg";
    for (size_t started = 1; started <= 2; ++started) {
        EXPECT_EQ(Lumistart({ "file=" + path }), 0);
        ASSERT_TRUE(WaitFor([&] { return Received().size() == started; })) << ReadFile(errors);
        EXPECT_EQ(Received().back(), path);
        EXPECT_EQ(Count(ReadFile(errors), "a hand-over to a running instance carries"), started - 1) << ReadFile(errors);
    }
    EndInstances();
}

// An instance stopped while a launcher waited for it answers that launcher's request late, after
// the launcher gave up and went on; the next launcher's atoms have the numbers of the first one's
// by then. The late request takes nothing: the next launcher's file arrives whole, once.
TEST_F(LumistartRun, AnInstanceAnsweringALauncherThatGaveUpTakesNoOtherLaunchersFile)
{
    EXPECT_EQ(Lumistart({}), 0);
    ASSERT_TRUE(WaitFor([&] { return Instances().size() == 1; }));
    const pid_t instance = std::atoi(Instances()[0].c_str() + 4);
    // What an earlier launcher whose file no instance took leaves behind.
    ASSERT_NE(GlobalAddAtom(launcher::kStartFilePrefix), 0);
    const std::string given = elsewhere + "/given up.jpg";
    const std::string next = elsewhere + "/" + std::string(150, 'L') + "/" + std::string(100, 'M') + "/photo.jpg";
    std::filesystem::create_directories(std::filesystem::path(next).parent_path());
    std::ofstream(given) << "jpeg";
    std::ofstream(next) << "jpeg";

    ASSERT_EQ(kill(instance, SIGSTOP), 0);
    std::vector<std::string> started;
    EXPECT_EQ(launcher::Launch("file=" + given,
                  [&](const std::string&, const std::string& commandLine, bool) {
                      started.push_back(commandLine);
                      return true;
                  }),
        0);
    EXPECT_EQ(started.size(), 1u) << "given up on after five seconds";
    const pid_t nextLauncher = StartLumistart({ "file=" + next });
    const std::string nextAtom = launcher::kStartFilePrefix + next.substr(0, launcher::kFirstAtomPath);
    ASSERT_TRUE(WaitFor([&] { return GlobalFindAtom(nextAtom.c_str()) != 0; }));
    ASSERT_EQ(kill(instance, SIGCONT), 0);
    EXPECT_EQ(WaitLumistart(nextLauncher), 0);
    ASSERT_TRUE(WaitFor([&] { return !Received().empty(); }));
    EXPECT_EQ(Received(), std::vector<std::string>({ next })) << ReadFile(errors);
    EndInstances();
}
