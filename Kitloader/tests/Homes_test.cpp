// Homes as users have them, each set up by Setup and then started by Lumistart: the home named by
// VIVLET_HOME or by HOME holds a '\' (a domain's home template), is relative, or lies where HOME
// alone says. Each case is a whole run in that folder, the settings, logs and database all in it,
// and nothing made anywhere else.
#include "KilledProcesses.h"
#include "SetupRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every path under the folder, the folder's own name left out.
std::set<std::string> Tree(const std::string& folder)
{
    std::set<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        paths.insert(it->path().string().substr(folder.size()));
    return paths;
}

// An environment variable set for the test and given back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct HomeCase {
    const char* name;
    // The home under the test's folder, the folder in which nothing else may appear, and what the
    // programs are told (under the test's folder, or relative to the working folder): VIVLET_HOME,
    // or (when null) HOME, with VIVLET_HOME and XDG_DATA_HOME unset.
    const char* home;
    const char* watched;
    const char* vivletHome;
    bool relative;
    const char* userHome;
    // Made closed to writes, as /home is to its users.
    const char* closed;
    // The home named by VIVLET_HOME is not there yet: the first program makes it.
    bool missing = false;
    // The working folder Lumistart is started in with its file, under the test's folder.
    const char* work = "work";
    // A symbolic link made first under the test's folder to the watched folder, where HOME may
    // name the home through it.
    const char* link = nullptr;
};

void PrintTo(const HomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Home : public SetupRun, public testing::WithParamInterface<HomeCase> {
public:
    void SetUp() override
    {
        SetupRun::SetUp();
        // Lumistart and the main program beside the tool, with the sample archive.
        for (const char* name : {"Lumistart", "ZOZodozO.bin", "Data"})
            fs::create_symlink(std::string(PROGRAM_DIR "/") + name, program + "/" + name);
        work = home + "/" + GetParam().work;
        fs::create_directories(work);
        std::ofstream(work + "/photo.jpg") << "jpeg";
    }
    void TearDown() override
    {
        if (GetParam().closed)
            chmod((home + "/" + GetParam().closed).c_str(), 0700);
    }

    // Lumistart started in the working folder with a file: the instance it starts says it
    // received it. The instance is then ended, and a start of the home frees what it held.
    Result StartWithFile()
    {
        Started lumistart = StartCommand({program + "/Lumistart", "file=photo.jpg"}, work);
        Result result = WaitAtMost(lumistart, 120);
        // A new instance runs in the same folder and is given the name as it was given.
        const std::string said = "received file: photo.jpg\n";
        for (int i = 0; i < 6000 && ReadText(lumistart.errors).find(said) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        result.errors = ReadText(lumistart.errors);
        EXPECT_NE(result.errors.find(said), std::string::npos) << result.errors;
        // The instance lies in Lumistart's group.
        DeclareKilledProcesses();
        kill(-lumistart.pid, SIGKILL);
        while (waitpid(-lumistart.pid, nullptr, 0) > 0) {
        }
        EXPECT_EQ(Wait(StartCommand({SETTINGS_HELPER}, work)).exitCode, 0);
        return result;
    }

    std::string work;
};

TEST_P(Home, IsSetUpAndStartedInThatFolderAlone)
{
    const HomeCase& c = GetParam();
    const std::string inner = home + "/" + c.home, watched = home + "/" + c.watched;
    fs::create_directories(watched);
    if (c.link)
        fs::create_directory_symlink(watched, home + "/" + c.link);
    if (!c.missing)
        fs::create_directories(c.userHome ? home + "/" + c.userHome : inner);
    if (c.closed)
        chmod((home + "/" + c.closed).c_str(), 0555);
    const std::set<std::string> before = Tree(watched);
    CopySampleImports();
    {
        const std::string userHome = c.userHome ? home + "/" + c.userHome : std::string();
        const std::string vivletHome = c.vivletHome && !c.relative ? home + "/" + c.vivletHome : std::string();
        ScopedVariable vivlet("VIVLET_HOME", c.relative ? c.vivletHome : c.vivletHome ? vivletHome.c_str() : nullptr),
            data("XDG_DATA_HOME", nullptr),
            user("HOME", c.userHome ? userHome.c_str() : std::getenv("HOME"));
        Result setup = Wait(Start({}, {}, false, work));
        EXPECT_EQ(setup.events, (std::vector<std::string>{kReady, "COMPLETED"})) << setup.errors;
        EXPECT_EQ(setup.exitCode, 0) << setup.errors;
        Result started = StartWithFile();
        EXPECT_EQ(started.exitCode, 0) << started.errors;
        for (const char* fault : {"Log Error", "could not"})
            EXPECT_EQ(started.errors.find(fault), std::string::npos) << started.errors;
    }
    for (const char* made : {"/Plaxen.ini", "/Data/Main.ini", "/Data/DataBase/Ferrovanta3.mdb", "/registry/machine.hive"})
        EXPECT_TRUE(fs::is_regular_file(inner + made)) << made;
    std::set<std::string> logs;
    for (const auto& entry : fs::directory_iterator(inner + "/logs"))
        logs.insert(entry.path().filename().string().substr(0, 4));
    for (const char* log : {"Kitl", "Lumi", "Setu", "ZOZo"})
        EXPECT_TRUE(logs.count(log)) << log;
    EXPECT_EQ(Query(inner + "/Data/DataBase/Ferrovanta3.mdb", "SELECT count(*) FROM Galleries")[0], "3");
    // Nothing beside the home, and nothing in the program folder.
    std::set<std::string> elsewhere;
    for (const std::string& path : Tree(watched))
        if (!before.count(path) && (watched + path).rfind(inner, 0) != 0 && inner.rfind(watched + path, 0) != 0)
            elsewhere.insert(path);
    EXPECT_TRUE(elsewhere.empty()) << *elsewhere.begin();
    EXPECT_FALSE(fs::exists(program + "/homes"));
}

// A home the settings files cannot name (a line break in it), or whose name ends in a '\' that
// the programs would take for a separator, is refused in words by every program before anything
// is written, there or elsewhere.
TEST_F(SetupRun, AHomeTheSettingsCannotNameIsRefusedInWords)
{
    const std::set<std::string> before = Tree(home);
    for (const auto& [name, why] : {std::pair<const char*, const char*>{"/two\nlines", "holds a line break"},
             {"/CORP\\", "ends in a '\\'"}}) {
        const std::string broken = home + name;
        Started setup, tool, lumistart;
        {
            ScopedVariable vivlet("VIVLET_HOME", broken.c_str());
            setup = Start({});
            tool = Start({}, {}, true, program);
            lumistart = StartCommand({PROGRAM_DIR "/Lumistart", "file=x.jpg"}, program);
        }
        for (const Started& started : {setup, tool, lumistart}) {
            Result result = Wait(started);
            EXPECT_EQ(result.exitCode, 1) << result.errors;
            EXPECT_NE(result.errors.find("The program cannot start: the home folder"), std::string::npos) << result.errors;
            EXPECT_NE(result.errors.find(why), std::string::npos) << result.errors;
            EXPECT_TRUE(result.events.empty());
        }
    }
    std::set<std::string> made;
    for (const std::string& path : Tree(home))
        if (!before.count(path) && path.rfind("/run", 0) != 0)
            made.insert(path);
    EXPECT_TRUE(made.empty()) << *made.begin();
}

// A program folder whose name holds a '\' and a plain home under that name's '/' form: the
// home's files all go into the home, none into the program folder.
TEST_F(SetupRun, AHomeUnderTheSlashFormOfTheProgramFolderKeepsItsOwnFiles)
{
    const std::string folder = home + "/a\\b/app", inner = home + "/a/b/app/home";
    fs::create_directories(folder);
    fs::create_directories(inner);
    fs::create_symlink(PROGRAM_DIR "/Kitloader", folder + "/Kitloader");
    fs::copy_file(PROGRAM_DIR "/Zelko.inf", folder + "/Zelko.inf");
    program = folder;
    CopySampleImports();
    const std::set<std::string> before = Tree(folder);
    {
        ScopedVariable programFolder("VIVLET_PROGRAM_DIR", folder.c_str()), vivlet("VIVLET_HOME", inner.c_str());
        Result setup = Wait(Start({}));
        EXPECT_EQ(setup.events, (std::vector<std::string>{kReady, "COMPLETED"})) << setup.errors;
        EXPECT_EQ(setup.exitCode, 0) << setup.errors;
    }
    for (const char* made : {"/Plaxen.ini", "/Data/Main.ini", "/Data/DataBase/Ferrovanta3.mdb", "/logs"})
        EXPECT_TRUE(fs::exists(inner + made)) << made;
    EXPECT_EQ(Query(inner + "/Data/DataBase/Ferrovanta3.mdb", "SELECT count(*) FROM Galleries")[0], "3");
    EXPECT_EQ(Tree(folder), before) << "nothing in the program folder";
}

INSTANTIATE_TEST_SUITE_P(Homes, Home,
    testing::Values(
        HomeCase{"VivletHomeWithABackslash", "par/my\\home", "par", "par/my\\home", false, nullptr, nullptr},
        HomeCase{"DomainHomeWithABackslash", "domain/CORP\\jdoe/.local/share/vivlet", "domain", nullptr, false,
            "domain/CORP\\jdoe", "domain"},
        // The domain user opens a file of their own home: the user's home comes back whole too.
        HomeCase{"DomainUserOpensAFileInTheirHome", "domain/CORP\\jdoe/.local/share/vivlet", "domain", nullptr, false,
            "domain/CORP\\jdoe", "domain", false, "domain/CORP\\jdoe/Pictures"},
        // HOME spelled otherwise than the working folder names the home: through a linked parent
        // (the working folder by its real path, as after 'cd -P'), with a '..', with './' and '//'.
        HomeCase{"DomainHomeThroughALinkedParent", "linked/CORP\\jdoe/.local/share/vivlet", "linked", nullptr, false,
            "lnk/CORP\\jdoe", nullptr, false, "linked/CORP\\jdoe/Pictures", "lnk"},
        HomeCase{"DomainHomeSpelledWithDots", "dots/CORP\\jdoe/.local/share/vivlet", "dots", nullptr, false,
            "dots/x/.././/CORP\\jdoe/.", nullptr, false, "dots/CORP\\jdoe/Pictures"},
        // A plain folder whose path is the '/' form of the domain home's: its files are its own.
        HomeCase{"PlainFolderBesideADomainHome", "plain/a\\b/.local/share/vivlet", "plain", nullptr, false, "plain/a\\b",
            nullptr, false, "plain/a/b/Pictures"},
        HomeCase{"RelativeVivletHome", "work/homes/mine", "work", "homes/mine", true, nullptr, nullptr},
        HomeCase{"SpelledWithDotsAndSlashes", "spelled/home", "spelled", "spelled/./home//", false, nullptr, nullptr},
        // A '\' first and last in the user's home, and one inside a home no one made yet.
        HomeCase{"UserHomeWithABackslashAtEachEnd", "user/\\x\\/.local/share/vivlet", "user", nullptr, false,
            "user/\\x\\", nullptr},
        HomeCase{"VivletHomeWithABackslashNotMadeYet", "fresh/my\\home", "fresh", "fresh/my\\home", false, nullptr,
            nullptr, true}),
    [](const testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

} // namespace
