// The gallery database as the import tool uses it: galleries and folders, repair state,
// repair passes, backup and restore.
#include "GalleryTables.h"
#include "QXDB.h"
#include "Settings.h"
#include "SplashScreenPage.h"
#include "SqlDatabase.h"
#include "win32/LastError.h"

#include "ForkedProcesses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the gallery database classes on a real Gals.mdb in the folder VIVLET_HOME names. The
// fixture puts that path into Settings, so the table classes, built without arguments, work on the
// same file as the static calls that take the path; a test can change the file one way and look at
// it the other. Tests garble the file, edit it through a raw SqlDatabase or put a named pipe in
// its place, then check return values, the last error and the files left beside it. Backup,
// journal and repair state lie next to the database under its name plus a suffix.
class GalleryDatabase : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::getenv("VIVLET_HOME");
        db = home + "/Gals.mdb";
        Settings::SetDBFileName(db.c_str());
    }
    void Garble(const std::string& path)
    {
        // Truncating first leaves nothing of the old content. No SQLite file starts with these
        // bytes, so the file exists and has a size but does not open as a database.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    std::string home, db;
};

TEST_F(GalleryDatabase, GalleriesTakeIdsFromZeroAndOneNamePerFolder)
{
    GalleriesDB galleries;
    EXPECT_TRUE(galleries.GetGalName(0).IsEmpty());
    // NewGal returns the new id, and the first one is 0, so success has to be told from failure by
    // -1 and not by zero.
    EXPECT_EQ(galleries.NewGal("Invalid", -1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(galleries.NewGal("Classic", 3, nullptr, "Designset", false, false, -1, -1, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(galleries.NewGal("Classic", 3, nullptr, "Designset", false, false, -1, -1, nullptr, nullptr, nullptr), -1);
    // The same name is free in folder 4, and it gets id 2: the refused attempt above used up no
    // id.
    EXPECT_EQ(galleries.NewGal("Classic", 4, nullptr, "Designset", false, false, -1, -1, nullptr, nullptr, nullptr), 2);
    EXPECT_STREQ(galleries.GetGalName(1), "Classic");
    EXPECT_EQ(galleries.GetGalIDFromName(4, "Classic", false), 2);
    EXPECT_EQ(galleries.GetGalIDFromName(5, "Classic", false), -1);
    // With true the search goes beyond the folder given: folder 5 has no Classic, so the answer is
    // 1, the lower of the two ids that carry the name.
    EXPECT_EQ(galleries.GetGalIDFromName(5, "Classic", true), 1);
    EXPECT_EQ(galleries.GetGalIDFromName(3, "x' OR '1'='1", true), -1) << "values never become SQL";

    SetDirsDB dirs;
    EXPECT_EQ(dirs.GetDirIDFromName("Basic\\", false), -1);
    // With true an unknown folder is added and its id returned, where false gave -1. The next call
    // must find this entry under its other spelling and not add a second one.
    int basic = dirs.GetDirIDFromName("Basic\\", true);
    EXPECT_GE(basic, 0);
    EXPECT_EQ(dirs.GetDirIDFromName("BASIC\\", true), basic) << "folder names ignore letter case";
}

// A database edited by hand or damaged may hold ids no int holds: a gallery or folder entry
// found by its name under one is none, not cut to another record's id or a negative one.
TEST_F(GalleryDatabase, AnIdNoIntHoldsIsFoundAsNone)
{
    GalleriesDB galleries;
    SetDirsDB dirs;
    ASSERT_EQ(galleries.NewGal("Invalid", -1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(dirs.GetDirIDFromName("Basic\\", true), 1);
    {
        // A raw connection can store ids that the table classes would not hand out. The block
        // closes it before the lookups below.
        SqlDatabase raw(db.c_str(), SqlDatabase::Mode::Existing);
        for (const char* table : {"Galleries(id, name, folder)", "Dirs(id, name)"}) {
            // Only Galleries has a folder column to fill, and 3 is the folder the lookups below
            // search.
            std::string folder = std::string(table).find("folder") != std::string::npos ? ", 3" : "";
            // 2147483647 is the largest int and must come back as it is. Cut to 32 bits,
            // 2147483648 would turn negative and 4294967297, which is 2^32 + 1, would become 1,
            // the id that "Basic\" already has in Dirs. The -7 fits an int but is below the first
            // id.
            std::string sql = std::string("INSERT INTO ") + table + " VALUES(2147483647, 'Last'" + folder
                + "), (2147483648, 'Beyond'" + folder + "), (4294967297, 'Wrapped'" + folder + "), (-7, 'Below'" + folder
                + ")";
            ASSERT_TRUE(raw.Exec(sql.c_str())) << sql;
        }
    }
    struct {
        const char* name;
        int id;
    } rows[] = {{"Last", 2147483647}, {"Beyond", -1}, {"Wrapped", -1}, {"Below", -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(galleries.GetGalIDFromName(3, row.name, false), row.id) << row.name;
        // Although true adds names that are missing, an entry found under an unusable id gives -1
        // and not the id of a new entry.
        EXPECT_EQ(dirs.GetDirIDFromName(row.name, true), row.id) << row.name;
    }
    EXPECT_EQ(dirs.GetDirIDFromName("Basic\\", true), 1) << "the ids an int holds are found as before";
}

TEST_F(GalleryDatabase, RepairStatusComesFromTheSideTableAndTheFile)
{
    // Neither value is a state or count the call would give, so the 0 checked below must have been
    // written by it.
    int state = -5, count = -5;
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), -1);
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(Nv5Database::CheckFullStructure(db.c_str()));
    EXPECT_FALSE(Exists(db)) << "the check creates nothing";
    // This creates the database that the checks above left absent; from here on the structure is
    // complete and the status is 0 instead of -1.
    ImageDB().CreateStandardVariables();
    ASSERT_TRUE(Nv5Database::CheckFullStructure(db.c_str()));
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), 0);

    QXDB::SetDatabaseRepairStatus(db.c_str(), 3, 10, 0, -1);
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), 3);
    EXPECT_EQ(count, 10);
    // Back to 0 first, so the 1 read next comes from SetDatabaseToBeRepaired and is not left over
    // from state 3.
    QXDB::SetDatabaseRepairStatus(db.c_str(), 0, 0, 0, -1);
    QXDB::SetDatabaseToBeRepaired(db.c_str());
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), 1);

    QXDB::Engine engine;
    // The file was sound all along and only marked, so a pass succeeds, and once the cleanup has
    // run the mark is gone.
    EXPECT_TRUE(engine.TryRepairDatabase(db.c_str()));
    EXPECT_TRUE(engine.CleanupAfterRepair(db.c_str()));
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), 0);
    QXDB::SetSearchOrphantsFlag(db.c_str(), 1);
    EXPECT_EQ(QXDB::GetSearchOrphantsFlag(db.c_str()), 1);
}

TEST_F(GalleryDatabase, AGarbledFileIsMarkedNeverRebuiltAndEachPassCounts)
{
    Garble(db);
    EXPECT_FALSE(Nv5Database::CheckFullStructure(db.c_str()));
    int state = 0, count = 0;
    // No call here asked for a repair: state 1 comes from the garbled file itself, and the count
    // is 0 because no pass has run yet.
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), 1);
    EXPECT_EQ(count, 0);
    QXDB::Engine engine;
    // A failed pass moves the state from 1 to 2, where it stays, while the count goes up by one:
    // 1, 2, 3.
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_FALSE(engine.TryRepairDatabase(db.c_str()));
        QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count);
        EXPECT_EQ(state, 2);
        EXPECT_EQ(count, pass);
    }
    EXPECT_EQ(std::filesystem::file_size(db), 4096u) << "the damaged file stays as it was";
    EXPECT_TRUE(GalleriesDB().GetGalName(0).IsEmpty());
    EXPECT_EQ(GalleriesDB().NewGal("A", 0, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr), -1);
    // Measured again because the lookup and the refused NewGal above must not have put a fresh
    // database over the damaged file either.
    EXPECT_EQ(std::filesystem::file_size(db), 4096u);
}

TEST_F(GalleryDatabase, RestoreTakesTheBackupPlusTheJournal)
{
    GalleriesDB galleries;
    galleries.NewGal("Before", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SplashScreenPage::staticSaveBackup(nullptr));
    // Added after the backup was saved, so once the file is garbled only the journal can bring
    // this gallery back.
    galleries.NewGal("After", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
    Garble(db);
    EXPECT_FALSE(SplashScreenPage::staticSaveBackup(nullptr)) << "a damaged file never replaces the backup";

    QXDB::Engine engine;
    ASSERT_TRUE(engine.RestoreFromBackupPlusJournal(db.c_str(), nullptr, false, nullptr));
    // The garbled file is kept under this name, not thrown away, when the restored one takes its
    // place.
    EXPECT_TRUE(Exists(db + ".damaged"));
    EXPECT_STREQ(galleries.GetGalName(0), "Before");
    // The gallery from the journal gets back id 1, the one it had before the damage, so references
    // to it would still hold.
    EXPECT_STREQ(galleries.GetGalName(1), "After");
    int state = 0, count = 0;
    // The backup has a repair state of its own, which the damage to Gals.mdb must not have
    // touched.
    EXPECT_EQ(QXDB::GetDatabaseRepairStatus((db + ".backup").c_str(), &state, &count), 0);
}

TEST_F(GalleryDatabase, RestoreFromAnUnsoundBackupLeavesTheDatabase)
{
    ImageDB().CreateStandardVariables();
    Garble(db + ".backup");
    QXDB::Engine engine;
    EXPECT_FALSE(engine.RestoreFromBackupPlusJournal(db.c_str(), nullptr, false, nullptr));
    SqlDatabase still(db.c_str(), SqlDatabase::Mode::Existing);
    EXPECT_TRUE(still.IsSound());
    // The backup has to be judged before the database is moved aside; in the other order a refused
    // restore would leave its trace here.
    EXPECT_FALSE(Exists(db + ".damaged"));
    // With no database left to protect, a garbled backup must still not be copied into the empty
    // place.
    std::filesystem::remove(db);
    EXPECT_FALSE(engine.RestoreFromBackupPlusJournal(db.c_str(), nullptr, true, nullptr));
    EXPECT_FALSE(Exists(db));
}

TEST_F(GalleryDatabase, InstallMarkVariablesAndCleanEnd)
{
    InstallDB install;
    // With no database yet the flag reads as 0, the same as one that was never set.
    EXPECT_EQ(install.GetNewInstalledFlag(), 0);
    EXPECT_TRUE(install.SetNewInstalledFlag(1));
    EXPECT_TRUE(install.SetDate(1234));
    EXPECT_EQ(install.GetNewInstalledFlag(), 1);
    ImageDB images;
    EXPECT_TRUE(images.CreateStandardVariables());
    EXPECT_STREQ(GlobalsDB().GetValue("DatabaseVersion"), "3");
    GalleriesDB().NewGal("A", 0, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
    // The count is taken when this runs, so it has to follow NewGal to come out as 1.
    EXPECT_TRUE(images.UpdateSystemFlags());
    EXPECT_STREQ(GlobalsDB().GetValue("GalleryCount"), "1");
    EXPECT_FALSE(QXWasTerminatedCorrectly());
    QXTerminatedCorrectly();
    EXPECT_TRUE(QXWasTerminatedCorrectly());
}

TEST_F(GalleryDatabase, ADatabaseOfAnotherSchemaIsNeitherUsedNorMarkedForRepair)
{
    // The first schema has a Galleries table with the wrong columns and the second has none. The
    // third writes the name in lower case, which SQLite treats as the same table, and its columns
    // fit, so it counts as ours although the other tables are absent.
    struct Case {
        const char* schema;
        bool ours;
    } const cases[] = {
        {"CREATE TABLE Galleries(title TEXT)", false},
        {"CREATE TABLE Customers(id INTEGER PRIMARY KEY, name TEXT)", false},
        {"CREATE TABLE galleries(id INTEGER PRIMARY KEY, name TEXT NOT NULL, folder INTEGER NOT NULL, description TEXT,"
         " kind TEXT, published INTEGER, shared INTEGER, project INTEGER, layout INTEGER, ftp TEXT, pubtime INTEGER)",
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema);
        db = home + "/Theirs.mdb";
        // The cases share one path, so the database and the repair state of the case before have
        // to go first, or they would decide this one.
        std::filesystem::remove(db);
        std::filesystem::remove(db + ".repair");
        Settings::SetDBFileName(db.c_str());
        {
            SqlDatabase theirs(db.c_str(), SqlDatabase::Mode::Create);
            ASSERT_TRUE(theirs.Exec(c.schema));
        }
        EXPECT_EQ(Nv5Database::CheckFullStructure(db.c_str()), c.ours);
        int state = -1, count = -1;
        EXPECT_EQ(QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count), 0) << "no case for repair";
        EXPECT_EQ(ImageDB().CreateStandardVariables(), c.ours);
        // Cleared so that the code read below was set by NewGal and not by the calls above.
        SetLastError(ERROR_SUCCESS);
        GalleriesDB galleries;
        int first = galleries.NewGal("A", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
        // NewGal returns -1 both for a gallery that exists and for a database it cannot write;
        // only the last error tells the two apart.
        if (c.ours) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(galleries.NewGal("A", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr), -1);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the gallery exists";
        } else {
            EXPECT_EQ(first, -1);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT)) << "the database cannot take it";
            SqlDatabase theirs(db.c_str(), SqlDatabase::Mode::Existing);
            // This table has one row for each table and index. Both foreign schemas make a single
            // table, so more than 1 would mean the library had added its own.
            SqlStatement tables(theirs, "SELECT count(*) FROM sqlite_master");
            ASSERT_TRUE(tables.Step());
            EXPECT_EQ(tables.Int(0), 1) << "nothing was added to it";
        }
    }
}

// Every operation the import tool makes on a database, made once a named pipe took the place of
// one of its files (`pipe`): 0 when the pipe is left where it is and the library names it as
// what stands in the database's way.
int UseDatabaseBesidePipe(const std::string& db, const std::string& pipe)
{
    Settings::SetDBFileName(db.c_str());
    GalleriesDB galleries;
    // A gallery, a backup and a later gallery come first, so that the operations below have real
    // files to work on beside the pipe.
    galleries.NewGal("Before", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
    // The results tell the stages apart: 1 and 2 mean the preparation failed, 3 that the pipe is
    // gone or replaced, 4 that it was not named as the obstacle.
    if (!SplashScreenPage::staticSaveBackup(nullptr))
        return 1;
    galleries.NewGal("After", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
    // mkfifo fails when the name is taken, so a file the steps above may have made there is
    // removed; removing one that does not exist is no error.
    std::filesystem::remove(pipe);
    if (mkfifo(pipe.c_str(), 0600) != 0)
        return 2;
    int state = 0, count = 0;
    // Results are ignored from here to the orphan flag, as they depend on which file the pipe
    // replaced; what matters is that each call returns.
    Nv5Database::CheckFullStructure(db.c_str());
    QXDB::GetDatabaseRepairStatus(db.c_str(), &state, &count);
    QXDB::SetDatabaseToBeRepaired(db.c_str());
    SplashScreenPage::staticSaveBackup(nullptr);
    galleries.NewGal("Later", 1, nullptr, "x", false, false, -1, -1, nullptr, nullptr, nullptr);
    QXDB::Engine engine;
    engine.TryRepairDatabase(db.c_str());
    engine.CleanupAfterRepair(db.c_str());
    engine.RestoreFromBackupPlusJournal(db.c_str(), nullptr, false, nullptr);
    QXDB::SetDatabaseRepairStatus((db + ".backup").c_str(), 0, 0, 0, -1);
    QXDB::SetSearchOrphantsFlag(db.c_str(), 1);
    struct stat info;
    // stat looks at the name without opening it, so this check cannot itself wait for the pipe's
    // other end.
    if (stat(pipe.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
        return 3;
    return QXDB::FindForeignFile(db.c_str()) == ("\"" + pipe + "\" is a named pipe").c_str() ? 0 : 4;
}

// A named pipe in place of any file the library keeps for a database: every operation on the
// database ends at once (in a child that an alarm ends, should one wait for the pipe's other end)
// and leaves the pipe where it is.
TEST_F(GalleryDatabase, APipeInPlaceOfADatabaseFileIsLeftAndWaitedOnByNone)
{
    // The empty suffix stands for Gals.mdb itself.
    for (const char* suffix :
        {"", ".backup", ".journal", ".repair", "-journal", ".tmp", ".backup.tmp", ".repairing", ".damaged"}) {
        // Each suffix gets a folder of its own, so files left by one round cannot affect the next.
        const std::string folder = home + "/Pipe" + suffix;
        std::filesystem::create_directory(folder);
        const std::string database = folder + "/Gals.mdb";
        EXPECT_TRUE(RunInChildren(1, [&](int) {
            alarm(10);
            return UseDatabaseBesidePipe(database, database + suffix);
        })) << "the pipe is Gals.mdb" << suffix;
    }
}

} // namespace
