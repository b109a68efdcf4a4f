// Runs broken off while a design set goes in (the tool ended by a signal right after the set's
// gallery was made, a database that takes no folder entry or no file of a set, as a full disk
// does), each followed by a run with room: the sets that failed are told so, nothing is stored
// under no folder, and after the second run the database holds what one whole run makes.
#include "KilledProcesses.h"
#include "SetupRun.h"

#include "win32/KernelObject.h"
#include "win32/Mutex.h"
#include "win32/Wait.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What one whole run of the sample imports makes: each gallery with its folder and the number of
// its design files, then the numbers of images, sites and folder entries.
const std::vector<std::string> kWhole = {
    "Classic|Basic\\Classic\\|2", "Modern|Basic\\Modern\\|3", "This Gallery is not valid||0", "3|1|2"};

class BrokenOffImports : public SetupRun {
public:
    std::vector<std::string> Contents()
    {
        std::vector<std::string> rows = Query(Database(),
            "SELECT g.name, coalesce(d.name, ''), (SELECT count(*) FROM Designs x WHERE x.gallery = g.id)"
            " FROM Galleries g LEFT JOIN Dirs d ON d.id = g.folder ORDER BY g.name, g.id");
        rows.push_back(Query(Database(),
            "SELECT (SELECT count(*) FROM Images), (SELECT count(*) FROM Sites), (SELECT count(*) FROM Dirs)")[0]);
        return rows;
    }
    std::string DefaultSet() { return IniValue("Preferences", "StandardDesignsetID"); }
    std::string ClassicId() { return Query(Database(), "SELECT id FROM Galleries WHERE name = 'Classic'")[0]; }
    void WriteClassic(const std::string& extra)
    {
        WriteImport("Classic.qxd", "Name=Classic\nPath=Basic\\Classic\\\nFile=index.html\nFile=style.css\n" + extra);
    }
};

struct Ending {
    const char* name;
    int signal;
    std::vector<std::string> events;
    int exitCode;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class EndedAfterTheGalleryIsMade : public BrokenOffImports, public testing::WithParamInterface<Ending> {
};

// The first set's gallery is made, then the tool is ended before the set's files go in: killed,
// it leaves the gallery without them, which the next run fills; asked to end, it cancels after
// that set. Either way the next run completes with every set whole and nothing twice.
TEST_P(EndedAfterTheGalleryIsMade, TheNextRunCompletesTheSet)
{
    const Ending& ending = GetParam();
    CopySampleImports();
    WriteClassic("fail=signal\nsignal=" + std::to_string(ending.signal) + "\n");
    if (ending.signal == SIGKILL)
        DeclareKilledProcesses();
    Result first = Run({});
    EXPECT_EQ(first.events, ending.events);
    EXPECT_EQ(first.exitCode, ending.exitCode) << first.errors;
    EXPECT_TRUE(CompressionMutexFree());

    WriteClassic("");
    Result second = Run({});
    EXPECT_EQ(second.events, (std::vector<std::string>{kReady, "COMPLETED"})) << second.errors;
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(Contents(), kWhole);
    EXPECT_EQ(DefaultSet(), ClassicId()) << "the first set is the default, as after one whole run";
}

INSTANTIATE_TEST_SUITE_P(Import, EndedAfterTheGalleryIsMade,
    testing::Values(Ending{"Killed", SIGKILL, {kReady}, 128 + SIGKILL}, Ending{"AskedToEnd", SIGTERM, {kReady, "CANCEL"}, 1}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    const char* table; // the table that takes no row in the first run
    std::vector<std::string> galleries; // the galleries after the first run
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class DatabaseTakesNoRow : public BrokenOffImports, public testing::WithParamInterface<Refusal> {
};

// A database that refuses every new folder entry (or every design file) fails each set: both are
// counted and the exit code says so, no set is stored under no folder, and the next run with
// room adds each set once.
TEST_P(DatabaseTakesNoRow, EachSetFailsAndTheNextRunAddsItOnce)
{
    const Refusal& refusal = GetParam();
    ASSERT_EQ(Run({}).exitCode, 0);
    Exec(Database(), (std::string("CREATE TRIGGER full BEFORE INSERT ON ") + refusal.table
        + " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END").c_str());
    CopySampleImports();
    Result first = Run({});
    EXPECT_EQ(first.events, (std::vector<std::string>{kReady, "RETURNVALUE 1 0 1 0", "RETURNVALUE 1 0 2 0", "COMPLETED"}));
    EXPECT_EQ(first.exitCode, 4) << first.errors;
    EXPECT_EQ(Query(Database(), "SELECT name FROM Galleries WHERE folder = -1"),
        std::vector<std::string>{"This Gallery is not valid"});
    EXPECT_EQ(Query(Database(), "SELECT name FROM Galleries ORDER BY id"), refusal.galleries);

    Exec(Database(), "DROP TRIGGER full");
    Result second = Run({});
    EXPECT_EQ(second.events, (std::vector<std::string>{kReady, "COMPLETED"})) << second.errors;
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(Contents(), kWhole);
    EXPECT_EQ(DefaultSet(), ClassicId());
}

INSTANTIATE_TEST_SUITE_P(Import, DatabaseTakesNoRow,
    testing::Values(Refusal{"NoFolderEntry", "Dirs", {"This Gallery is not valid"}},
        Refusal{"NoDesignFile", "Designs", {"This Gallery is not valid", "Classic", "Modern"}}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A database whose galleries or folder entries already reach the largest id an int holds (a
// hand-edited or damaged one) takes no set beyond it: each set fails and says so, and no gallery,
// folder entry or file lands under a negative id, as one cut to an int would.
TEST_F(BrokenOffImports, AnIdBeyondTheLargestIsTakenByNoSet)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    CopySampleImports();
    const char* lasts[] = {"INSERT INTO Galleries(id, name, folder) VALUES(2147483647, 'Last', -1)",
        "DELETE FROM Galleries WHERE name = 'Last'; DELETE FROM Dirs; INSERT INTO Dirs VALUES(2147483647, 'Last')"};
    for (const char* last : lasts) {
        SCOPED_TRACE(last);
        Exec(Database(), last);
        Result run = Run({});
        EXPECT_EQ(run.events, (std::vector<std::string>{kReady, "RETURNVALUE 1 0 1 0", "RETURNVALUE 1 0 2 0", "COMPLETED"}))
            << run.errors;
        EXPECT_EQ(run.exitCode, 4) << run.errors;
        EXPECT_EQ(Query(Database(), "SELECT (SELECT count(*) FROM Galleries WHERE id < 0 OR folder < -1)"
                                    " + (SELECT count(*) FROM Dirs WHERE id < 0)"
                                    " + (SELECT count(*) FROM Designs WHERE gallery < 0)")[0],
            "0");
        EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Galleries WHERE kind = 'Designset'")[0], "0");
    }
}

// A folder entry or gallery the database keeps under an id no int holds is none to the run: the
// set fails and the log says why, where the id was cut to another record's (Classic's folder to
// Modern's, Modern's gallery to the invalid gallery 0) and the set went in there.
TEST_F(BrokenOffImports, ASetWhoseFolderOrGalleryHasAnIdNoIntHoldsFails)
{
    CopySampleImports();
    ASSERT_EQ(Run({}).exitCode, 0);
    Exec(Database(), "DELETE FROM Designs; DELETE FROM Galleries WHERE name = 'Classic';"
                     "UPDATE Dirs SET id = 4294967296 + (SELECT id FROM Dirs WHERE name = 'Basic\\Modern\\')"
                     " WHERE name = 'Basic\\Classic\\';"
                     "UPDATE Galleries SET id = 4294967296 WHERE name = 'Modern'");
    Result run = Run({});
    EXPECT_EQ(run.events, (std::vector<std::string>{kReady, "RETURNVALUE 1 0 1 0", "RETURNVALUE 1 0 2 0", "COMPLETED"}))
        << run.errors;
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Designs")[0], "0");
    EXPECT_EQ(Query(Database(), "SELECT group_concat(name) FROM Galleries WHERE name = 'Classic'")[0], "");
    EXPECT_NE(ToolLog().find("has the id 4294967296, which no id can be"), std::string::npos) << ToolLog();
}

// Setup asked to end while the tool waits for an answer asks the tool to end: the tool cancels,
// Setup prints the cancel and ends with the tool's exit code.
TEST_F(BrokenOffImports, SetupAskedToEndEndsTheToolWithACancel)
{
    Started setup = StartAtRepairQuestion();
    if (HasFatalFailure())
        return;
    kill(setup.pid, SIGTERM);
    Result result = Wait(setup);
    EXPECT_EQ(result.events, (std::vector<std::string>{"QUESTION DBREP_REPAIR_NOW", "CANCEL"}));
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_TRUE(CompressionMutexFree());
    EXPECT_NE(ToolLog().find("The run was asked to end (signal 15)"), std::string::npos);
}

// Setup asked to end while its tool waits for the database compression mutex, which another
// import holds (one stopped with Ctrl-Z), ends the wait: the tool cancels then, where it waited on
// for the mutex up to ten minutes, and the next run completes once the mutex is free.
TEST_F(BrokenOffImports, AnEndAskedForWhileAnotherImportHoldsTheDatabaseEndsTheWait)
{
    HANDLE held = CreateMutexA(nullptr, FALSE, "QXDatabaseCompressionMutex");
    ASSERT_EQ(WaitForSingleObject(held, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CopySampleImports();
    Started setup = Start({});
    const std::string waiting = "Waiting for the database compression mutex";
    for (int i = 0; i < 6000 && ToolLog().find(waiting) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(ToolLog().find(waiting), std::string::npos);
    kill(setup.pid, SIGTERM);
    // A watchdog far below the mutex's ten minutes.
    Result ended = WaitAtMost(setup, 120);
    EXPECT_EQ(ended.events, std::vector<std::string>{"CANCEL"}) << ended.errors;
    EXPECT_EQ(ended.exitCode, 1) << ended.errors;
    EXPECT_NE(ToolLog().find("The run was asked to end (signal 15)"), std::string::npos);
    ReleaseMutex(held);
    CloseHandle(held);

    Result next = Run({});
    EXPECT_EQ(next.events, (std::vector<std::string>{kReady, "COMPLETED"})) << next.errors;
    EXPECT_EQ(Contents(), kWhole);
}

// A fresh home's run ended before it made its database (asked to end while setup is to answer
// whether to restore a backup found there): the settings name no database again, so that once
// the backup is gone the next run makes the database instead of taking it for one out of reach.
TEST_F(BrokenOffImports, ARunEndedBeforeItMadeTheDatabaseLeavesNoneNamed)
{
    fs::create_directories(fs::path(Database()).parent_path());
    Garble(Database() + ".backup");
    CopySampleImports();
    Started setup = Start({"wait"});
    ASSERT_EQ(FirstEvents(setup), std::vector<std::string>{"QUESTION DBREP_RESTORE_NOW"});
    kill(setup.pid, SIGTERM);
    Result ended = Wait(setup);
    EXPECT_EQ(ended.events, (std::vector<std::string>{"QUESTION DBREP_RESTORE_NOW", "CANCEL"}));
    EXPECT_EQ(IniValue("Locations", "DB"), "");

    fs::remove(Database() + ".backup");
    Result next = Run({});
    EXPECT_EQ(next.events, (std::vector<std::string>{kReady, "COMPLETED"})) << next.errors;
    EXPECT_EQ(Contents(), kWhole);
}

// With no channel between them (the home's message bus folder unusable), the tool completes
// unheard: Setup says that the completion never reached it instead of passing on a success.
TEST_F(BrokenOffImports, ACompletionThatNeverReachesSetupIsNoSuccess)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    std::string bus = home + "/run-" + std::to_string(geteuid()) + "/bus";
    fs::remove_all(bus);
    std::ofstream(bus).put('x');
    Result result = Run({});
    EXPECT_TRUE(result.events.empty());
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.errors.find("its completion did not reach Setup"), std::string::npos) << result.errors;
}

// On a loaded machine the thread of Setup's end of the channel may come round only after a short
// run of the tool is over, and later still: the tool's connection and every event it sent are
// still Setup's to read, and Setup waits for them.
TEST_F(BrokenOffImports, EventsOfARunOverBeforeSetupsChannelLookedReachSetup)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    setenv("VIVLET_CHANNEL_LAG_MS", "2500", 1);
    Result result = Run({});
    unsetenv("VIVLET_CHANNEL_LAG_MS");
    EXPECT_EQ(result.events, (std::vector<std::string>{kReady, "COMPLETED"})) << result.errors;
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
