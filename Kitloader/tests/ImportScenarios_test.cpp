// Whole runs: Setup starts the import tool over a home prepared for each case and prints the
// events it receives; each case checks those events in order, the exit code and what the
// gallery database and the settings hold afterwards.
#include "Namespaces.h"
#include "FullHome.h"
#include "KilledProcesses.h"
#include "QXDB.h"
#include "SetupRun.h"
#include "win32/Profile.h"

#include <filesystem>
#include <fstream>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct Scenario {
    const char* name;
    std::function<void(SetupRun&)> arrange;
    std::vector<std::string> answers;
    std::vector<std::string> arguments;
    std::vector<std::string> events;
    int exitCode;
    std::function<void(SetupRun&)> check;
};

class ImportScenarios : public SetupRun, public testing::WithParamInterface<Scenario> {
public:

    std::vector<std::string> Galleries() { return Query(Database(), "SELECT name FROM Galleries ORDER BY id"); }
    std::string GalleryId(const char* name)
    {
        std::vector<std::string> rows = Query(Database(), (std::string("SELECT id FROM Galleries WHERE name = '") + name + "'").c_str());
        return rows.empty() ? "none" : rows[0];
    }
    // A first run without imports, which provisions the home and creates the database.
    void Installed()
    {
        Result first = Run({});
        ASSERT_EQ(first.exitCode, 0);
    }
    enum class Files { OldOnly, Both, CurrentOnly, Neither };
    // An installation whose settings name the database by its old name, then the sample imports;
    // `files` tells which of the two database files exist.
    void InstalledUnderTheOldName(Files files)
    {
        Installed();
        fs::create_directories(home + "/Data/Galleries");
        if (files == Files::OldOnly || files == Files::Both)
            fs::copy_file(Database(), OldDatabase());
        if (files == Files::OldOnly || files == Files::Neither)
            fs::remove(Database());
        SetIniValue("Locations", "DB", (home + "/Data/Galleries\\Gals.mdb").c_str());
        CopySampleImports();
    }
    std::string OldDatabase() const { return home + "/Data/Galleries/Gals.mdb"; }
    std::string ProductFile() const { return home + "/Plaxen.ini"; }
    std::string kept; // a file's bytes as the arrangement left them
    // The tables of a database file.
    std::vector<std::string> TablesOf(const std::string& database)
    {
        return Query(database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    }
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The refusal of a run whose settings could not be stored names the datapath file and a real
// error, not none.
void ExpectTheRefusalNamesTheDatapathFile(SetupRun& t)
{
    std::string log = t.ToolLog();
    EXPECT_NE(log.find("could not be stored: the settings file " + t.DataIni() + " "), std::string::npos) << log;
    EXPECT_EQ(log.find("(error 0)"), std::string::npos) << log;
}

std::vector<std::string> Repeated(const std::string& event, int times)
{
    return std::vector<std::string>(static_cast<size_t>(times), event);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Scenario kScenarios[] = {
    {"FreshHome",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).CopySampleImports(); },
        {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries(), (std::vector<std::string>{"This Gallery is not valid", "Classic", "Modern"}));
            EXPECT_EQ(t.IniValue("Preferences", "StandardDesignsetID"), t.GalleryId("Classic"));
            EXPECT_EQ(t.Query(t.Database(), "SELECT count(*) FROM Images")[0], "3");
            EXPECT_EQ(t.Query(t.Database(), "SELECT name, number FROM Sites")[0], "Welcome|1");
            EXPECT_EQ(t.Query(t.Database(), "SELECT newInstalled FROM Install")[0], "1");
            EXPECT_EQ(t.Query(t.Database(), "SELECT value FROM Variables WHERE name = 'TerminatedCorrectly'")[0], "1");
            EXPECT_NE(t.IniValue("Locations", "DB").find("DataBase\\Ferrovanta3.mdb"), std::string::npos);
            std::ifstream druvix(t.home + "/Druvix.txt");
            std::string line;
            std::getline(druvix, line);
            EXPECT_EQ(line, "Druvix 0 " + t.home + "/Data/Web") << "the root without its last character";
            std::string setupLog = t.SetupLog();
            for (const char* progress : {"COUNTS 100 0", "VERB IMPORTING_DONE", "HEADER IMPORTING_GRAPHIC"})
                EXPECT_NE(setupLog.find(progress), std::string::npos) << progress;
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    {"DatabaseNeedingMigration",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).InstalledUnderTheOldName(ImportScenarios::Files::OldOnly); },
        {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 3u);
            EXPECT_TRUE(fs::exists(t.home + "/Data/Galleries/Gals.mdb")) << "the old file stays";
            EXPECT_NE(t.IniValue("Locations", "DB").find("Ferrovanta3.mdb"), std::string::npos);
        }},
    {"ExistingTargetIsNeverOverwritten",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).InstalledUnderTheOldName(ImportScenarios::Files::Both); },
        {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 1u) << "the existing target is left as it was";
            EXPECT_EQ(t.Query(t.home + "/Data/Galleries/Gals.mdb", "SELECT count(*) FROM Galleries")[0], "3");
            EXPECT_NE(t.IniValue("Locations", "DB").find("Gals.mdb"), std::string::npos);
            EXPECT_NE(t.ToolLog().find("exists already"), std::string::npos);
        }},
    {"OldDatabaseMissingTakesTheCurrentOne",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).InstalledUnderTheOldName(ImportScenarios::Files::CurrentOnly); },
        {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 3u) << "the imports went into the user's database";
            EXPECT_FALSE(fs::exists(t.OldDatabase())) << "no empty database under the old name";
            EXPECT_EQ(t.IniValue("Locations", "DB"), t.home + "/Data/DataBase\\Ferrovanta3.mdb");
        }},
    // The database the settings name is only out of reach (a drive unplugged): the settings keep
    // it, and no empty database takes its place.
    {"OldDatabaseUnavailableIsKept",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).InstalledUnderTheOldName(ImportScenarios::Files::Neither); },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_FALSE(fs::exists(t.Database())) << "no empty database of the current name";
            EXPECT_FALSE(fs::exists(t.OldDatabase()));
            EXPECT_EQ(t.IniValue("Locations", "DB"), t.home + "/Data/Galleries\\Gals.mdb");
            EXPECT_NE(t.ToolLog().find("cannot be opened: it is missing"), std::string::npos);
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    // The same for a database of the current name: it is not made again where it was.
    {"CurrentDatabaseUnavailableIsKept",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            t.SetIniValue("Locations", "DB", (t.home + "/Unplugged/DataBase\\Ferrovanta3.mdb").c_str());
            t.CopySampleImports();
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_FALSE(fs::exists(t.home + "/Unplugged")) << "nothing is made where the database was";
            EXPECT_EQ(t.IniValue("Locations", "DB"), t.home + "/Unplugged/DataBase\\Ferrovanta3.mdb");
            EXPECT_EQ(t.Galleries().size(), 1u) << "the home's own database is not touched";
            EXPECT_NE(t.ToolLog().find("cannot be opened: it is missing"), std::string::npos);
        }},
    // The active datapath on a drive that is unplugged after a run on it: its file is missing,
    // which is no new home: nothing is made where it was, and the settings keep naming it.
    {"UnpluggedDatapathIsKept",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            const std::string stick = t.home + "/stick";
            fs::create_directories(stick);
            fs::copy(t.home + "/Data/DataBase", stick + "/DataBase", fs::copy_options::recursive);
            const std::string product = t.ProductFile(), ini = stick + "/Main.ini";
            WritePrivateProfileStringA("VURuzided_#_Locations", "DataRoot", (stick + "/").c_str(), ini.c_str());
            WritePrivateProfileStringA("VURuzided_#_Locations", "DB", (stick + "/DataBase\\Ferrovanta3.mdb").c_str(),
                ini.c_str());
            for (const auto& [key, value] : {std::pair<const char*, std::string>{"Path#", "2"}, {"Path1", ini},
                     {"Name1", "Stick"}, {"NextActivePath", "1"}})
                WritePrivateProfileStringA("VURuzided_#_Datapaths", key, value.c_str(), product.c_str());
            t.CopySampleImports();
            SetupRun::Result onTheStick = t.Run({});
            ASSERT_EQ(onTheStick.exitCode, 0) << onTheStick.errors;
            ASSERT_EQ(t.Query(stick + "/DataBase/Ferrovanta3.mdb", "SELECT count(*) FROM Galleries")[0], "3");
            fs::rename(stick, stick + ".unplugged");
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_FALSE(fs::exists(t.home + "/stick")) << "nothing is made where the datapath was";
            char path[512] = {};
            GetPrivateProfileStringA("VURuzided_#_Datapaths", "Path1", "", path, sizeof path, t.ProductFile().c_str());
            EXPECT_EQ(std::string(path), t.home + "/stick/Main.ini");
            EXPECT_EQ(t.Galleries().size(), 1u) << "the home's own database is not touched";
            EXPECT_NE(t.ToolLog().find("Main.ini\" the settings name cannot be opened: it is missing"), std::string::npos);
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    // A folder of the current database's name is no database to migrate to.
    {"FolderInPlaceOfTheTargetIsNoDatabase",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.InstalledUnderTheOldName(ImportScenarios::Files::Neither);
            fs::create_directories(t.Database());
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_TRUE(fs::is_directory(t.Database()));
            EXPECT_EQ(t.IniValue("Locations", "DB"), t.home + "/Data/Galleries\\Gals.mdb");
            EXPECT_NE(t.ToolLog().find("Ferrovanta3.mdb\" is a folder, not a file"), std::string::npos) << t.ToolLog();
        }},
    // A comment put before the first line by a tool that ends lines with LF alone: every other
    // line still ends in CR LF, and no value keeps the CR.
    {"DatapathFileOfMixedLineEnds",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            std::ifstream in(t.DataIni(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_NE(text.find("\r\n"), std::string::npos);
            std::ofstream(t.DataIni(), std::ios::binary) << "; a comment\n" << text;
            t.CopySampleImports();
        },
        {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 3u) << "the imports went into the user's database";
            EXPECT_EQ(t.IniValue("Locations", "DB"), t.home + "/Data/DataBase\\Ferrovanta3.mdb");
            for (const auto& entry : fs::recursive_directory_iterator(t.home))
                EXPECT_EQ(entry.path().string().find('\r'), std::string::npos) << entry.path();
        }},
    // A datapath file damaged (cut short by a crash, its end zeros; saved as UTF-16; deleted with
    // its backup damaged, which the settings take it back from) is read as far as it is sound and
    // kept as it is, byte for byte. What the run set and the file does not hold already (the
    // default design set, the database's name) cannot be stored in it: the run is refused, and
    // the refusal names the file and what is wrong with it.
    {"DatapathFileCutShort",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            std::ofstream(t.DataIni(), std::ios::binary | std::ios::app) << std::string(512, '\0');
            t.kept = ReadWhole(t.DataIni());
            t.CopySampleImports();
        },
        {}, {}, {kReady, "CANCEL", "MESSAGE KITLDR_NOT_STORED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 3u) << "the imports went into the user's database";
            EXPECT_TRUE(ReadWhole(t.DataIni()) == t.kept) << "the damaged file is kept as it is";
            EXPECT_NE(t.ToolLog().find("Main.ini is damaged (NUL byte at offset"), std::string::npos);
            ExpectTheRefusalNamesTheDatapathFile(t);
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    {"DatapathFileInUtf16",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            std::string wide;
            for (char c : ReadWhole(t.DataIni()))
                wide += std::string{c, '\0'};
            std::ofstream(t.DataIni(), std::ios::binary | std::ios::trunc) << "\xFF\xFE" << wide;
            t.kept = ReadWhole(t.DataIni());
            t.CopySampleImports();
        },
        {}, {}, {kReady, "CANCEL", "MESSAGE KITLDR_NOT_STORED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_TRUE(ReadWhole(t.DataIni()) == t.kept) << "the file is kept as it is";
            EXPECT_NE(t.ToolLog().find("Main.ini is not a supported encoding (UTF-16)"), std::string::npos);
            ExpectTheRefusalNamesTheDatapathFile(t);
        }},
    {"DatapathFileGoneAndItsBackupDamaged",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            fs::remove(t.DataIni());
            std::ofstream(t.DataIni() + ".bak", std::ios::binary | std::ios::trunc)
                << std::string("[VURuzided_#_Preferences]\r\n\0", 28);
            t.CopySampleImports();
        },
        {}, {}, {kReady, "CANCEL", "MESSAGE KITLDR_NOT_STORED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.IniValue("Preferences", "StandardDesignsetID"), "");
            ExpectTheRefusalNamesTheDatapathFile(t);
        }},
    // A damaged datapath file that holds what the run sets already: nothing is lost, and the run
    // completes on what it holds.
    {"DatapathFileCutShortHoldingWhatTheRunSets",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.CopySampleImports();
            t.Installed();
            std::ofstream(t.DataIni(), std::ios::binary | std::ios::app) << std::string(512, '\0');
            t.kept = ReadWhole(t.DataIni());
        },
        {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 3u);
            EXPECT_TRUE(ReadWhole(t.DataIni()) == t.kept) << "the damaged file is kept as it is";
        }},
    {"RelativeDatabasePath",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            t.SetIniValue("Locations", "DB", "DataBase\\Ferrovanta3.mdb");
            t.CopySampleImports();
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_NO_DATA_ROOT"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_FALSE(fs::exists(t.program + "/DataBase")) << "nothing beside the program, where the tool runs";
            EXPECT_EQ(t.IniValue("Locations", "DB"), "DataBase\\Ferrovanta3.mdb");
            EXPECT_EQ(t.Galleries().size(), 1u);
            EXPECT_NE(t.ToolLog().find("is not absolute"), std::string::npos);
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    {"ReadOnlyDataFolder",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.CopySampleImports();
            fs::create_directories(t.home + "/Data");
            std::ofstream(t.DataIni()).put('\n');
            fs::permissions(t.home + "/Data", fs::perms::owner_read | fs::perms::owner_exec);
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            fs::permissions(t.home + "/Data", fs::perms::owner_all);
            EXPECT_FALSE(fs::exists(t.Database()));
            EXPECT_NE(t.ToolLog().find("cannot be opened for writing"), std::string::npos);
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    {"ReadOnlyDatabase",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            t.CopySampleImports();
            fs::permissions(t.Database(), fs::perms::owner_read);
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            fs::permissions(t.Database(), fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(t.Galleries().size(), 1u);
            EXPECT_FALSE(fs::exists(t.Database() + ".repair")) << "a sound database is not marked for repair";
        }},
    {"DatabaseOfAnotherSchema",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            fs::remove(t.Database());
            t.Exec(t.Database(), "CREATE TABLE Galleries(title TEXT); INSERT INTO Galleries VALUES('theirs')");
            t.CopySampleImports();
        },
        {}, {}, {"CANCEL", "MESSAGE DBREP_OPEN_FAILED"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.TablesOf(t.Database()), std::vector<std::string>{"Galleries"}) << "nothing added to it";
            EXPECT_EQ(t.Query(t.Database(), "SELECT title FROM Galleries"), std::vector<std::string>{"theirs"});
            EXPECT_FALSE(fs::exists(t.Database() + ".repair")) << "another schema is no case for repair";
        }},
    {"DatabaseNeedingRepair",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            QXDB::SetDatabaseRepairStatus(t.Database().c_str(), 1, 0, 0, -1);
        },
        {}, {}, {"QUESTION DBREP_REPAIR_NOW", "QUESTION DBREP_RESTART_IF_FAIL", kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            int state = -1, count = -1;
            EXPECT_EQ(QXDB::GetDatabaseRepairStatus(t.Database().c_str(), &state, &count), 0);
            EXPECT_EQ(QXDB::GetSearchOrphantsFlag(t.Database().c_str()), 1);
            EXPECT_TRUE(fs::exists(t.Database() + ".backup")) << "a sound database is backed up first";
        }},
    {"CorruptBeyondRepairAndNoToGoOn",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            t.Garble(t.Database());
        },
        {"yes", "yes", "no"}, {},
        {"QUESTION DBREP_REPAIR_NOW", "QUESTION DBREP_RESTART_IF_FAIL", "QUESTION DBREP_REPAIR_FAILED", "CANCEL",
            "MESSAGE DBREP_REPAIR_FAILED_NO_BACKUP"},
        1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(fs::file_size(t.Database()), 5000u) << "the damaged file is kept";
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    {"CorruptBeyondRepairGivesUpAfterTwentyPasses",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            t.Garble(t.Database());
        },
        {}, {},
        Join({{"QUESTION DBREP_REPAIR_NOW", "QUESTION DBREP_RESTART_IF_FAIL"}, Repeated("QUESTION DBREP_REPAIR_FAILED", 18),
            {"CANCEL", "MESSAGE DBREP_REPAIR_FAILED_NO_BACKUP"}}),
        1, [](SetupRun& s) { EXPECT_TRUE(static_cast<ImportScenarios&>(s).CompressionMutexFree()); }},
    {"SetupCancels",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.Installed();
            t.Garble(t.Database());
        },
        {"no"}, {}, {"QUESTION DBREP_REPAIR_NOW", "CANCEL"}, 1,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.ToolLog().find("Sent EVT_KITLDR_COMPLETED"), t.ToolLog().rfind("Sent EVT_KITLDR_COMPLETED"))
                << "only the first run completed";
            EXPECT_TRUE(t.CompressionMutexFree());
        }},
    {"MissingDatabaseRestoredFromItsBackup",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.CopySampleImports();
            t.Installed();
            fs::rename(t.Database(), t.Database() + ".backup");
        },
        {}, {}, {"QUESTION DBREP_RESTORE_NOW", kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries().size(), 3u);
            EXPECT_NE(t.ToolLog().find("Skipped importing \"Classic\" (non-system)"), std::string::npos);
        }},
    {"ImportsThatThrowAreCountedAtOnce",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.WriteImport("bad.qxi", "Image=x.jpg\nfail=exception\n");
            t.WriteImport("bad.qxd", "Name=Bad\nPath=Basic\\Bad\\\nfail=exception\n");
            t.WriteImport("bad.qxs", "Name=Bad\nfail=exception\n");
            t.WriteImport("good.qxd", "Name=Good\nPath=Basic\\Good\\\nFile=a.html\n");
        },
        {}, {}, {kReady, "RETURNVALUE 1 1 0 0", "RETURNVALUE 1 1 1 0", "RETURNVALUE 1 1 1 1", "COMPLETED"}, 4,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.IniValue("Preferences", "StandardDesignsetID"), t.GalleryId("Good"));
            EXPECT_NE(t.ToolLog().find("Failed to import QXD(1) - '"), std::string::npos);
        }},
    {"ImportsThatFailAreLoggedAndCounted",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.WriteImport("full.qxd", "Name=Full\nPath=Basic\\Full\\\nfail=false\nerror=112\n");
            t.WriteImport("other.qxd", "Name=Other\nPath=Basic\\Other\\\nfail=false\nerror=5\n");
        },
        {}, {}, {kReady, "RETURNVALUE 1 0 1 0", "RETURNVALUE 1 0 2 0", "COMPLETED"}, 4,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            std::string log = t.ToolLog();
            EXPECT_NE(log.find("full.qxd\" -> Import Failed with error 'Disk Full' on \"" + t.home + "/Data/Web\\\"!"),
                std::string::npos);
            EXPECT_NE(log.find("other.qxd\" -> Import Failed with error code 5!"), std::string::npos);
            EXPECT_EQ(t.Galleries().size(), 3u) << "their galleries stay";
            // No default was chosen: the settings write no value for it (or the default, -1).
            std::string chosen = t.IniValue("Preferences", "StandardDesignsetID");
            EXPECT_TRUE(chosen.empty() || chosen == "-1") << chosen << ": a failed set is never the default";
        }},
    {"UnreadableDesignSetFiles",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.WriteImport("garbled.qxd", std::string("Name=Garbled\n") + '\0' + "no design set\n");
            t.WriteImport("locked.qxd", "Name=Locked\nPath=Basic\\Locked\\\nFile=a.html\n");
            fs::permissions(t.program + "/Imports/locked.qxd", fs::perms::none);
            t.WriteImport("skipped.qxd", "Name=Skipped\nPath=Basic\\Skipped\\\ncount=false\n");
            t.WriteImport("good.qxd", "Name=Good\nPath=Basic\\Good\\\nFile=a.html\n");
        },
        {}, {}, {kReady, "RETURNVALUE 1 0 1 0", "RETURNVALUE 1 0 2 0", "COMPLETED"}, 4,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            std::string log = t.ToolLog();
            EXPECT_NE(log.find("garbled.qxd\" cannot be read (error 13)!"), std::string::npos);
            EXPECT_NE(log.find("locked.qxd\" cannot be read (error 5)!"), std::string::npos);
            EXPECT_NE(log.find("Failed to import QXD(2) - '"), std::string::npos);
            EXPECT_EQ(log.find("skipped.qxd"), std::string::npos) << "a set that asks to be skipped leaves no trace";
            EXPECT_EQ(t.Galleries(), (std::vector<std::string>{"This Gallery is not valid", "Good"}));
        }},
    {"DesignSetWithoutPath",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).WriteImport("nopath.qxd", "Name=NoPath\nFile=a.html\n"); },
        {}, {}, {kReady, "RETURNVALUE 1 0 1 0", "COMPLETED"}, 4,
        [](SetupRun& s) { EXPECT_EQ(static_cast<ImportScenarios&>(s).Galleries().size(), 1u); }},
    {"NoImportsFolder", [](SetupRun&) {}, {}, {}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.Galleries(), std::vector<std::string>{"This Gallery is not valid"});
        }},
    {"ArgumentNamesTheDefaultSet",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).CopySampleImports(); },
        {}, {"-dMODERN.qxd"}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.IniValue("Preferences", "StandardDesignsetID"), t.GalleryId("Modern"));
        }},
    // Setup hands its arguments on in the engine's code page: an accented file name matches.
    {"AnAccentedArgumentNamesTheDefaultSet",
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            t.WriteImport("caf\xC3\xA9.qxd", "Name=Cafe\nPath=Basic\\Cafe\\\nFile=a.html\n");
            t.WriteImport("other.qxd", "Name=Other\nPath=Basic\\Other\\\nFile=a.html\n");
        },
        {}, {"-dcaf\xC3\xA9.qxd"}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.IniValue("Preferences", "StandardDesignsetID"), t.GalleryId("Cafe"));
        }},
    {"ALaterMatchOverridesAnEarlierOne",
        [](SetupRun& s) { static_cast<ImportScenarios&>(s).CopySampleImports(); },
        {}, {"-dclassic.qxd,modern.qxd"}, {kReady, "COMPLETED"}, 0,
        [](SetupRun& s) {
            auto& t = static_cast<ImportScenarios&>(s);
            EXPECT_EQ(t.IniValue("Preferences", "StandardDesignsetID"), t.GalleryId("Modern"));
        }},
};

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class Scenarios : public ImportScenarios {
};

TEST_P(Scenarios, EventsExitCodeAndDatabase)
{
    const Scenario& scenario = GetParam();
    scenario.arrange(*this);
    if (HasFatalFailure())
        return;
    Result result = Run(scenario.answers, scenario.arguments);
    EXPECT_EQ(result.events, scenario.events);
    EXPECT_EQ(result.exitCode, scenario.exitCode);
    scenario.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Import, Scenarios, testing::ValuesIn(kScenarios),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

class KilledSetup : public SetupRun {
};

TEST_F(KilledSetup, EndsTheToolWithACancelAndFreesTheMutex)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    Garble(Database());
    Result result = Run({"wait"}, {}, true);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(CompressionMutexFree());
    EXPECT_NE(ToolLog().find("Import cancelled"), std::string::npos);
}

class UnprovisionedHome : public SetupRun {
};

TEST_F(UnprovisionedHome, TheToolRefusesToPutTheDatabaseUnderTheCurrentFolder)
{
    std::string folder = home + "/elsewhere";
    fs::create_directories(folder);
    Result result = Wait(Start({}, {}, true, folder));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("the settings name no data folder"), std::string::npos) << result.errors;
    EXPECT_TRUE(fs::is_empty(folder));
    for (const auto& entry : fs::recursive_directory_iterator(home))
        EXPECT_EQ(entry.path().filename().string().find("DataBase"), std::string::npos) << entry.path();
    EXPECT_TRUE(CompressionMutexFree());
}

// A program of the application that runs on the home before Setup provisions it holds the
// settings it loaded without a datapath: Setup's tool, which works on the same shared settings,
// loads the ones Setup made, and the run completes in the home's own data folder.
TEST_F(UnprovisionedHome, SetupWhileAProgramRunsOnTheHomeCompletes)
{
    const std::string go = home + "/go";
    pid_t running = StartProgram({SETTINGS_HELPER, "touch", home + "/attached", "wait", go});
    ASSERT_GT(running, 0);
    for (int i = 0; i < 2000 && !fs::exists(home + "/attached"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Result result = Run({});
    std::ofstream(go).put('1');
    int status = 0;
    EXPECT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(result.events, (std::vector<std::string>{kReady, "COMPLETED"})) << result.errors;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::exists(Database()));
}

class SetupProvisioning : public SetupRun {
public:
    std::string Hive() const { return home + "/registry/machine.hive"; }
    std::string Product(const char* key) const
    {
        char value[256];
        GetPrivateProfileStringA("VURuzided_#_Datapaths", key, "", value, sizeof value, (home + "/plaxen.ini").c_str());
        return value;
    }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// A machine hive damaged before its first key reads without "IniFilePath"; Setup's write of it
// fails, and Setup stops, saying so, instead of provisioning over the user's settings.
TEST_F(SetupProvisioning, ADamagedMachineHiveStopsSetupAndIsKept)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    std::string hive = ReadAll(Hive());
    size_t firstKey = hive.find('\n') + 1;
    ASSERT_GT(firstKey, 0u);
    hive.insert(firstKey, std::string("\0\n", 2));
    std::ofstream(Hive(), std::ios::binary) << hive;
    std::string productBefore = ReadAll(home + "/plaxen.ini");

    Result result = Run({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.events.empty());
    EXPECT_NE(result.errors.find("machine.hive is damaged"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("the machine settings could not be written"), std::string::npos) << result.errors;
    EXPECT_TRUE(ReadAll(Hive()) == hive) << "the hive is kept byte for byte";
    EXPECT_TRUE(ReadAll(home + "/plaxen.ini") == productBefore);
}

// The machine hive lost, the product INI file kept: Setup names the file again and keeps its
// datapaths.
TEST_F(SetupProvisioning, AnExistingProductFileKeepsItsDatapaths)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    std::string ini = home + "/plaxen.ini", elsewhere = home + "/elsewhere/Main.ini";
    fs::create_directories(home + "/elsewhere");
    std::ofstream(elsewhere).put('\n');
    WritePrivateProfileStringA("VURuzided_#_Datapaths", "Path#", "2", ini.c_str());
    WritePrivateProfileStringA("VURuzided_#_Datapaths", "Path1", elsewhere.c_str(), ini.c_str());
    WritePrivateProfileStringA("VURuzided_#_Datapaths", "NextActivePath", "1", ini.c_str());
    fs::remove(Hive());
    Result result = Run({});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(Product("Path#"), "2");
    EXPECT_EQ(Product("Path1"), elsewhere);
    EXPECT_EQ(Product("NextActivePath"), "1");
}

// The product INI file emptied (its "IniFilePath" kept): Setup sets up the home's datapath again
// and the tool finds the database it made; a product file it cannot read stops Setup, saying so,
// and is left as it was.
TEST_F(SetupProvisioning, AnEmptiedProductFileGetsTheDatapathAgain)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    std::string ini = fs::exists(home + "/Plaxen.ini") ? home + "/Plaxen.ini" : home + "/plaxen.ini";
    fs::resize_file(ini, 0);
    Result result = Run({});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.events, (std::vector<std::string>{"RETURNVALUE 1 0 0 0", "COMPLETED"}));
    EXPECT_EQ(Product("Path#"), "1");
    EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Galleries WHERE name = 'This Gallery is not valid'"),
        std::vector<std::string>{"1"})
        << "the database of the datapath is found, not made anew";

    fs::resize_file(ini, 0);
    fs::permissions(ini, fs::perms::none);
    result = Run({});
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.events.empty());
    EXPECT_NE(result.errors.find("the product settings could not be written"), std::string::npos) << result.errors;
    EXPECT_EQ(fs::file_size(ini), 0u);
}

// The home's own data folder deleted, its datapath file with that file's backup, or its database
// (the user starts the galleries over): Setup sets the datapath up again where it is missing, and
// the run completes on the database there, made anew where it was deleted, instead of refusing
// every later Setup for a datapath or database out of reach.
TEST_F(SetupProvisioning, TheHomesOwnDatapathDeletedIsSetUpAgain)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    CopySampleImports();
    const std::vector<std::vector<std::string>> deletions = {
        {home + "/Data"}, {DataIni(), DataIni() + ".bak"}, {Database()}};
    for (const std::vector<std::string>& deleted : deletions) {
        SCOPED_TRACE(deleted.back());
        for (const std::string& path : deleted)
            fs::remove_all(path);
        Result result = Run({});
        EXPECT_EQ(result.events, (std::vector<std::string>{kReady, "COMPLETED"})) << result.errors;
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Galleries")[0], "3");
        EXPECT_EQ(Product("Path#"), "1");
    }
}

// The same, with the home spelled otherwise than when it was set up: it is the same home.
TEST_F(SetupProvisioning, TheHomesOwnDatapathIsKnownHoweverTheHomeIsSpelled)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    CopySampleImports();
    for (const char* spelled : {"/", "/./", "//."}) {
        fs::remove_all(home + "/Data");
        setenv("VIVLET_HOME", (home + spelled).c_str(), 1);
        Result result = Run({});
        setenv("VIVLET_HOME", home.c_str(), 1);
        EXPECT_EQ(result.events, (std::vector<std::string>{kReady, "COMPLETED"})) << spelled << "\n" << result.errors;
        EXPECT_EQ(result.exitCode, 0) << spelled;
        EXPECT_EQ(Product("Path#"), "1") << spelled;
    }
}

// A program folder without the tool, or with something else under its name: Setup says which
// program it could not find or start, and where it looked, and ends with 2.
TEST_F(SetupRun, SetupWithoutTheToolSaysSo)
{
    const std::string tool = program + "/Kitloader";
    fs::remove(tool);
    Result result = Run({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.events.empty());
    EXPECT_NE(result.errors.find("the import tool Kitloader was not found: Setup looks for it in its program folder, as "
                  + tool + "; nothing was imported"),
        std::string::npos)
        << result.errors;
    std::ofstream(tool) << "not a program\n";
    fs::permissions(tool, fs::perms::owner_all);
    result = Run({});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.errors.find("the import tool " + tool + " could not be started (error"), std::string::npos)
        << result.errors;
}

// The tool, Setup and the launcher asked for their usage say it and end with 0; given an option
// they do not take, they say so and end with 2. Either way nothing is imported or started, even
// with imports beside the tool, and no home is touched: not even a log or the shared settings
// are made.
TEST_F(SetupRun, TheProgramsSayTheirUsageOrRefuseAnOptionAndTouchNoHome)
{
    CopySampleImports();
    const std::string untouched = home + "/untouched", tool = program + "/Kitloader", setup = PROGRAM_DIR "/Setup",
                      launcher = PROGRAM_DIR "/Lumistart";
    setenv("VIVLET_HOME", untouched.c_str(), 1);
    struct {
        std::vector<std::string> command;
        int exitCode;
        const char* says; // on standard output for the usage, else on standard error
    } rows[] = {
        {{tool, "--help"}, 0, "usage: Kitloader [-dDESIGNSET.qxd]"},
        {{tool, "-h"}, 0, "usage: Kitloader [-dDESIGNSET.qxd]"},
        {{tool, "--bogus"}, 2, "Kitloader: \"--bogus\" is no option of Kitloader; nothing was imported\nusage: Kitloader"},
        {{tool, "-x"}, 2, "\"-x\" is no option of Kitloader"},
        {{tool, "--version", "-dclassic.qxd"}, 2, "\"--version\" is no option of Kitloader"},
        {{setup, "--help"}, 0, "usage: Setup [--answers FILE]"},
        {{setup, "--bogus"}, 2, "Setup: \"--bogus\" is no argument of Setup; nothing was set up\nusage: Setup"},
        {{setup, "--answers"}, 2, "Setup: --answers names no file"},
        {{launcher, "--help"}, 0, "usage: Lumistart"},
        {{launcher, "bogus"}, 2, "Lumistart: \"bogus\" is no argument of Lumistart\nusage: Lumistart"},
    };
    for (const auto& row : rows) {
        const std::string command = row.command[0] + " " + row.command[1];
        Result result = Wait(StartCommand(row.command, program));
        EXPECT_EQ(result.exitCode, row.exitCode) << command << "\n" << result.errors;
        std::string said;
        for (const std::string& line : result.events)
            said += line + "\n";
        EXPECT_NE((row.exitCode == 0 ? said : result.errors).find(row.says), std::string::npos)
            << command << "\n" << said << result.errors;
        EXPECT_FALSE(fs::exists(untouched)) << command;
    }
    setenv("VIVLET_HOME", home.c_str(), 1);
    EXPECT_FALSE(fs::exists(Database()));
}

// With /dev/shm full no shared settings record can be made: Setup and the tool run to their end
// on the defaults and say so, rather than ending with SIGBUS.
TEST_F(SetupProvisioning, AFullSharedMemoryLeavesTheToolOnItsDefaults)
{
    REQUIRE_NAMESPACE(std::system("unshare -rm true >/dev/null 2>&1") == 0, "mount namespace");
    std::string command = "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /dev/shm && "
                          "{ cat /dev/zero >/dev/shm/fill 2>/dev/null; exec \"$0\"; }' " PROGRAM_DIR "/Setup >'"
        + home + "/out' 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_LT(WEXITSTATUS(status), 128) << ReadAll(home + "/out");
    EXPECT_NE(ToolLog().find("working on the defaults"), std::string::npos) << ToolLog();
}

// On a home whose disk is full, Setup and the tool each end by themselves, saying what failed,
// instead of taking the full disk for another Setup or waiting for a lock no one holds.
TEST_F(SetupProvisioning, OnAFullHomeSetupAndTheToolEndAndSayWhatFailed)
{
    ASSERT_EQ(Run({}).exitCode, 0);
    CopySampleImports();
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } rows[] = {
        {"Setup", {PROGRAM_DIR "/Setup"}, 2, "the mutex that keeps one Setup on a home could not be made (error 112)"},
        {"the tool", {program + "/Kitloader"}, 1, "settings module 1"},
    };
    for (const Row& row : rows) {
        FullHomeRun run = RunOnFullHome(row.args, program);
        REQUIRE_NAMESPACE(run.exitCode != -1, "mount namespace");
        EXPECT_EQ(run.exitCode, row.exitCode) << row.what << " (137: still running after a minute)\n" << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << row.what << "\n" << run.output;
    }
    EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Galleries")[0], "1") << "the home outside is not touched";
}

class ConcurrentRuns : public SetupRun {
};

// Runs of the tool at once take their turns at the database, and the one that waited finds what
// the other imported: no image, site, gallery or design of the sets is there twice. Also where
// the database is still to be made (a datapath that names none yet): one run makes it, the
// other finds it.
TEST_F(ConcurrentRuns, AddNoRowTwice)
{
    CopySampleImports();
    WriteImport("home.qxs", "Name=Home\nNumber=1\nPage=index\n");
    ASSERT_EQ(Run({}).exitCode, 0);
    const char* counts = "SELECT (SELECT count(*) FROM Images), (SELECT count(*) FROM Sites), "
                         "(SELECT count(*) FROM Galleries), (SELECT count(*) FROM Designs), (SELECT count(*) FROM Dirs)";
    std::vector<std::string> once = Query(Database(), counts);
    ASSERT_EQ(once.size(), 1u);
    for (bool made : {true, false}) {
        if (!made) {
            fs::remove(Database());
            SetIniValue("Locations", "DB", nullptr);
        }
        Started first = Start({}, {}, true, program), second = Start({}, {}, true, program);
        EXPECT_EQ(Wait(first).exitCode, 0) << made;
        EXPECT_EQ(Wait(second).exitCode, 0) << made;
        EXPECT_EQ(Query(Database(), counts), once) << made;
    }
    std::vector<std::string> databases;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().extension() == ".mdb")
            databases.push_back(entry.path().string());
    EXPECT_EQ(databases, std::vector<std::string>{Database()}) << "one database, where the settings name it";
}

class SetupLock : public SetupRun {
};

TEST_F(SetupLock, ASecondSetupOnTheHomeRefusesWhileTheFirstRuns)
{
    Started first = StartAtRepairQuestion();
    if (HasFatalFailure())
        return;

    Result second = Run({"no"});
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_TRUE(second.events.empty()) << "it never saw the first one's events";
    EXPECT_NE(second.errors.find("another Setup is running on this home"), std::string::npos) << second.errors;
    EXPECT_EQ(EventsOf(first), std::vector<std::string>{"QUESTION DBREP_REPAIR_NOW"}) << "nor the first its";

    DeclareKilledProcesses();
    kill(first.pid, SIGKILL);
    Wait(first);
    int status = 0;
    EXPECT_GT(waitpid(-1, &status, 0), 0) << "the first one's tool ends by itself";
    Result after = Run({"no"});
    EXPECT_EQ(after.events, (std::vector<std::string>{"QUESTION DBREP_REPAIR_NOW", "CANCEL"}))
        << "the lock goes with the Setup that held it";
}

} // namespace

// A home whose own folder name the engine's code page cannot hold ("Фото"), named by VIVLET_HOME
// or lying under XDG_DATA_HOME: the engine sees it with '?'s, which every program of that home
// maps back to the home. Setup provisions it, the tool makes its database there, a second run
// finds it again, and nothing of '?'s is made. A home whose name holds a real '?' ("Q?") is
// found as it is.
struct OddHome {
    const char* name;
    const char* folder;
    bool underXdgDataHome;
};

class HomeOutsideTheCodePage : public SetupRun, public testing::WithParamInterface<OddHome> {
public:
    void SetUp() override
    {
        outer = std::getenv("VIVLET_HOME");
        folder = outer + "/" + GetParam().folder;
        fs::create_directories(folder);
        if (!GetParam().underXdgDataHome) {
            setenv("VIVLET_HOME", folder.c_str(), 1);
        } else {
            // Named for the fixture's own set-up, then left to the programs to find.
            setenv("XDG_DATA_HOME", folder.c_str(), 1);
            setenv("VIVLET_HOME", (folder + "/vivlet").c_str(), 1);
            fs::create_directories(folder + "/vivlet");
        }
        SetupRun::SetUp();
        if (GetParam().underXdgDataHome)
            unsetenv("VIVLET_HOME");
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        setenv("VIVLET_HOME", outer.c_str(), 1);
    }

    std::string outer, folder;
};

TEST_P(HomeOutsideTheCodePage, EveryProgramWorksOnItAndMakesNoFolderOfQuestionMarks)
{
    CopySampleImports();
    Result first = Run({});
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    ASSERT_FALSE(first.events.empty());
    EXPECT_EQ(first.events.back(), "COMPLETED");
    std::vector<std::string> galleries = Query(Database(), "SELECT name FROM Galleries ORDER BY id");
    EXPECT_GT(galleries.size(), 1u) << "the sets went into the database in the home";

    Result second = Run({});
    EXPECT_EQ(second.exitCode, 0) << second.errors;
    ASSERT_FALSE(second.events.empty());
    EXPECT_EQ(second.events.back(), "COMPLETED");
    EXPECT_EQ(Query(Database(), "SELECT count(*) FROM Galleries WHERE name = 'This Gallery is not valid'"),
        std::vector<std::string>{"1"})
        << "the second run found the database the first made";

    for (const auto& entry : fs::recursive_directory_iterator(outer))
        EXPECT_TRUE(entry.path() == folder || entry.path().filename().string().find('?') == std::string::npos)
            << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Home, HomeOutsideTheCodePage,
    testing::Values(OddHome{"NamedByVivletHome", "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", false},
        OddHome{"UnderXdgDataHome", "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE", true}, OddHome{"WithARealQuestionMark", "Q?", false}),
    [](const testing::TestParamInfo<OddHome>& info) { return std::string(info.param.name); });
