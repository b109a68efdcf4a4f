// The start as the network user, with the network-share stand-in's configuration and a logon
// start from the test's plugin folder. The flags are computed once per process, and the
// launcher's log stays where the first test of a process started it, so each start runs in a
// program of its own, started in the test's home.
#include "CredentialFile.h"
#include "NetShare.h"
#include "NetCodeCodec.h"
#include "Settings.h"
#include "SettingsHome.h"
#include "StartFerrovanta.h"


#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The password test searches the child's command line, its environment and the logs for this text,
// so it must be distinctive enough not to turn up there by chance.
constexpr const char kSecret[] = "Tr0ub4dor&3";
constexpr const char kShareDB[] = "\\\\srv\\FerrovantaD$\\Galleries\\Gals.mdb";

// Gives an empty string when the file is missing, which ChildInput and Logon rely on to mean
// "nothing written yet". Binary mode keeps the NUL separators of the /proc files.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the same line the started child writes to child.txt, newline included, so whole files can
// be compared. Empty text gives "length 0 hash 811c9dc5", which differs from an empty file: a
// child that read nothing is distinguishable from one that never reported.
std::string Hash(const std::string& text)
{
    uint32_t hash = 2166136261u;
    // Bytes are taken as unsigned: a sign-extended byte above 0x7f would flip the upper 24 bits of
    // the hash too. The multiplication wraps modulo 2^32.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    char out[64];
    std::snprintf(out, sizeof out, "length %zu hash %08x\n", text.size(), hash);
    return out;
}

class NetworkStart : public testing::Test {
public:
    SettingsHome home;
    // Initialised from home, so it must stay declared after it.
    std::string plugins = home.home + "/plugins";

    void SetUp() override
    {
        // Children started as the current user inherit standard input: nothing to read there.
        ASSERT_TRUE(std::freopen("/dev/null", "r", stdin));
        fs::create_directories(plugins);
        // copy_file throws when the target exists, so a test that calls SetUp a second time must
        // delete the library first.
        fs::copy_file(DRUVIX, plugins + "/libDruvixDLL.so");
        setenv("VIVLET_PLUGIN_DIR", plugins.c_str(), 1);
        // Gives each user a domain of its own, so the domain in a logon record shows which user
        // was looked up.
        Druvix("[Share]\nServer=files\n[Domains]\nnetuser=OFFICE\nsvc=SERVICES\n");
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is written before anything later reads it.
    void Druvix(const std::string& ini) { std::ofstream(home.home + "/Druvix.ini") << ini; }
    void OfferLogon() { fs::copy_file(FAKE_LOGON, plugins + "/libADVAPI32.so"); }
    void UseDatabase(const std::string& db) { home.SetData("Locations", "DB", db); }

    // StartFerrovanta in a program of its own; true when it created a process.
    bool Start()
    {
        char program[] = NETWORK_START;
        char child[] = "logon_child";
        char* argv[] = {program, child, nullptr};
        pid_t pid = -1;
        int status = 0;
        // Waits for the helper program, not for the child it creates, which may still be running
        // afterwards. The helper exits with 0 when StartFerrovanta succeeded; a crash or a failed
        // spawn counts as false.
        return posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid
            && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // What the started child read on its standard input, once it has written it.
    std::string ChildInput()
    {
        std::string path = home.home + "/child.txt";
        // Polls for content rather than existence, because the child creates the file before its
        // line is flushed. 600 rounds of 100 ms give up after about a minute, and the result is
        // then empty.
        for (int i = 0; i < 600 && ReadFile(path).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ReadFile(path);
    }
    // Lets the child leave its waiting loop. Called before the start, it makes the child end right
    // after writing child.txt.
    void Release() { std::ofstream(home.home + "/release") << "1"; }
    std::string Logon() { return ReadFile(home.home + "/logon.txt"); }
    // Every log file of the home, wherever the settings put the log folder.
    std::string Logs()
    {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(home.home)) {
            if (entry.path().extension() == ".log")
                all += ReadFile(entry.path());
        }
        return all;
    }
};

} // namespace

TEST_F(NetworkStart, FlagsFollowTheDatabaseTheShareAndTheUser)
{
    Settings::InitTheSettings();
    Settings::SetNetUser("netuser", 0);
    // The share name must match in case and come somewhere after the server name. In the third
    // path it stands in the server's place, and the fourth path is local, so neither counts.
    struct Case {
        const char* db;
        bool onShare;
    } cases[] = {
        { kShareDB, true },
        { "\\\\srv\\share\\FerrovantaD$\\x.mdb", true },
        { "\\\\FerrovantaD$\\x.mdb", false },
        { "C:\\FerrovantaD$\\x.mdb", false },
        { "\\\\srv\\ferrovantad$\\x.mdb", false },
    };
    for (const Case& c : cases) {
        UseDatabase(c.db);
        Settings::InitTheSettings();
        int flags = CQXNetShare::ComputeFlags();
        EXPECT_EQ((flags & CQXNetShare::DBOnQXShare) != 0, c.onShare) << c.db;
        // DBOnQXShare was checked above and AllowCreateShare depends on the rights of the test
        // process, so both are masked out. The rest must match exactly, so an unexpected extra
        // flag fails too.
        EXPECT_EQ(flags & ~(CQXNetShare::DBOnQXShare | CQXNetShare::AllowCreateShare),
            CQXNetShare::Computed | CQXNetShare::NetFunctions | CQXNetShare::NetAvailable | CQXNetShare::QXUserFound)
            << c.db;
    }
    // A local database may get a share of its own when the process is an administrator.
    UseDatabase("C:\\Data\\Galleries\\Gals.mdb");
    home.SetData("Locations", "DataRoot", "C:\\Data\\");
    Settings::InitTheSettings();
    // Compared with the process's real membership, so the test holds with and without
    // administrator rights.
    EXPECT_EQ((CQXNetShare::ComputeFlags() & CQXNetShare::AllowCreateShare) != 0, CheckAdminGroupMembership(false));
    EXPECT_FALSE(CheckPowerUsersGroupMembership());

    // Without a server, a domain for the user, or the library.
    Druvix("[Share]\n[Domains]\nother=X\n");
    EXPECT_EQ(CQXNetShare::ComputeFlags(), CQXNetShare::Computed | CQXNetShare::NetFunctions);
    Settings::SetNetDomain("STORED", 0);
    // A stored domain makes up for the one absent from the ini file, but not for the absent
    // server: NetAvailable stays off.
    EXPECT_EQ(CQXNetShare::ComputeFlags(), CQXNetShare::Computed | CQXNetShare::NetFunctions | CQXNetShare::QXUserFound);
    fs::remove(plugins + "/libDruvixDLL.so");
    // The stored domain is still set here, yet without the library even QXUserFound is gone.
    EXPECT_EQ(CQXNetShare::ComputeFlags(), CQXNetShare::Computed);
}

TEST_F(NetworkStart, TheNetworkUsersPasswordReachesTheChildThroughAPipeOnly)
{
    OfferLogon();
    UseDatabase(kShareDB);
    Settings::InitTheSettings();
    Settings::SetNetUser("netuser", 0);
    Settings::SetNetCode(kSecret, 0);
    ASSERT_TRUE(Start());
    // The child reads its standard input only when that is a pipe, so a matching hash also proves
    // how the password travelled.
    EXPECT_EQ(ChildInput(), Hash(kSecret));
    std::string logon = Logon();
    EXPECT_EQ(logon.rfind("user=netuser domain=OFFICE flags=2 pid=", 0), 0u) << logon;
    pid_t child = std::atoi(logon.substr(logon.find("pid=") + 4).c_str());
    ASSERT_GT(child, 0);
    // The child must still be alive for these reads, hence Release comes after them. With the
    // process gone the files would read as empty and the searches would pass without checking
    // anything; the non-empty environment guards against that.
    std::string proc = "/proc/" + std::to_string(child);
    EXPECT_EQ(ReadFile(proc + "/cmdline").find(kSecret), std::string::npos);
    std::string environment = ReadFile(proc + "/environ");
    EXPECT_FALSE(environment.empty());
    EXPECT_EQ(environment.find(kSecret), std::string::npos);
    Release();
    EXPECT_EQ(Logs().find(kSecret), std::string::npos);
    EXPECT_NE(Logs().find("as the network user netuser"), std::string::npos);
}

TEST_F(NetworkStart, TheInstallationsDefaultsStandInForTheDatapaths)
{
    OfferLogon();
    UseDatabase(kShareDB);
    // No user or password is set for the datapath here, so both must come from the defaults, and
    // the domain must follow the default user: svc gives SERVICES.
    home.SetProduct("Preferences", "DefaultNetUser", "svc");
    ASSERT_TRUE(credentials::Write("(default)", "default-secret"));
    Release();
    ASSERT_TRUE(Start());
    EXPECT_EQ(ChildInput(), Hash("default-secret"));
    EXPECT_EQ(Logon().rfind("user=svc domain=SERVICES flags=2 pid=", 0), 0u) << Logon();
}

TEST_F(NetworkStart, EveryOtherCaseStartsAsTheCurrentUserAndSaysWhy)
{
    // Each case spoils one precondition of an otherwise complete network logon; why is the text
    // the log must then contain.
    struct Case {
        const char* name;
        std::function<void(NetworkStart&)> arrange;
        const char* why;
    } cases[] = {
        { "local database", [](NetworkStart& t) { t.UseDatabase("C:\\Gals.mdb"); },
            "does not lie on the product share" },
        { "no domain", [](NetworkStart& t) { t.Druvix("[Share]\nServer=files\n"); },
            "no domain is known for the network user" },
        { "no logon start", [](NetworkStart& t) { fs::remove(t.plugins + "/libADVAPI32.so"); },
            "offers no network-only logon" },
        { "no credential file", [](NetworkStart& t) { fs::remove(t.home.home + "/credentials"); },
            "no network password is stored" },
        { "undecodable legacy value",
            [](NetworkStart& t) {
                // With the credential file gone, the old setting is the remaining source; a value
                // that can't be decoded counts as no password.
                fs::remove(t.home.home + "/credentials");
                t.home.SetData("Preferences", "NetCode", "!!not-a-code!!");
            },
            "no network password is stored" },
        { "failing logon start", [](NetworkStart& t) { std::ofstream(t.home.home + "/logon-fails") << "1"; },
            "the network logon start failed (error 1326)" },
        { "no user", [](NetworkStart& t) {
              t.home.SetData("Preferences", "NetUser", "");
              // A domain is supplied so that the missing user, not a missing domain, is the reason
              // logged.
              t.home.SetData("Preferences", "NetDomain", "STORED");
          },
            "no network user is set" },
    };
    for (const Case& c : cases) {
        // Clears what the previous case left; a stale child.txt would satisfy ChildInput before
        // the new child has written. Removing a file that isn't there is no error.
        for (const char* file : { "logon.txt", "child.txt", "credentials", "logon-fails", "Druvix.ini" })
            fs::remove(home.home + "/" + file);
        fs::remove(plugins + "/libADVAPI32.so");
        fs::remove(plugins + "/libDruvixDLL.so");
        // Marks the end of the earlier cases' log text, so the checks below see what this start
        // added.
        size_t logged = Logs().size();
        SetUp();
        OfferLogon();
        UseDatabase(kShareDB);
        home.SetData("Preferences", "NetCode", "");
        home.SetData("Preferences", "NetDomain", "");
        Settings::InitTheSettings();
        Settings::SetNetUser("netuser", 0);
        Settings::SetNetCode(kSecret, 0);
        Release();
        // Runs last, after the full set-up is stored, so that nothing restores what the case takes
        // away.
        c.arrange(*this);
        EXPECT_TRUE(Start()) << c.name;
        // The fallback still starts the child, but with the inherited /dev/null instead of a pipe,
        // so it reports zero bytes.
        EXPECT_EQ(ChildInput(), Hash("")) << c.name;
        EXPECT_EQ(Logon(), "") << c.name;
        std::string logs = Logs().substr(logged);
        EXPECT_NE(logs.find(c.why), std::string::npos) << c.name << "\n" << logs;
        EXPECT_NE(logs.find("\"logon_child\" starts as the current user"), std::string::npos) << c.name;
        EXPECT_EQ(logs.find(kSecret), std::string::npos) << c.name;
    }
}

TEST_F(NetworkStart, ProgramsComeFromTheProgramFolderOrTheirPath)
{
    // StartFerrovanta runs inside the test process here, without the helper. Releasing first keeps
    // the started child from lingering.
    Release();
    EXPECT_FALSE(StartFerrovanta(""));
    // A bare name is looked for in the program folder only, never in the current folder.
    std::string elsewhere = home.home + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::copy(LOGON_CHILD, elsewhere + "/elsewhere_child");
    // Makes the bare name resolvable from the current folder, so the refusal below shows that this
    // folder isn't searched.
    fs::current_path(elsewhere);
    EXPECT_FALSE(StartFerrovanta("elsewhere_child"));
    EXPECT_TRUE(StartFerrovanta((elsewhere + "/elsewhere_child").c_str()));
    EXPECT_EQ(ChildInput(), Hash(""));
}
