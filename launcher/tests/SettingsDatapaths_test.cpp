// Datapaths and folders, on this process's record loaded from a test home.
#include "Settings.h"
#include "SettingsHome.h"

#include "win32/AtomicFile.h"
#include "win32/PathMapping.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Datapaths : testing::Test {
    SettingsHome home;
    void SetUp() override { Settings::InitTheSettings(); }

    int Add(const std::string& path, const char* name, const char* root, const char* galleries = "G\\",
        const char* db = "")
    {
        return Settings::AddDatapath(path.c_str(), name, root, "L", "X", galleries, "I", "C", "W", db, "S", "P", "M");
    }
};

} // namespace

TEST_F(Datapaths, AddFindsDuplicatesAndFillsTheNewStore)
{
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 1);
    std::string second = home.data + "Second.ini";
    EXPECT_EQ(Add(second, "Two", "R2\\"), 1);
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 2);
    EXPECT_EQ(home.Data("Locations", "DB", second), "G\\Gals.mdb") << "galleries + Gals.mdb, no separator added";
    EXPECT_EQ(home.Data("Locations", "Web", second), "W");
    EXPECT_EQ(Add(home.data + "Other.ini", "two", "R3\\"), -1) << "names compare without letter case";
    EXPECT_EQ(Add(home.data + "SECOND.INI", "Three", "R3\\"), -1);
    EXPECT_EQ(Add(home.data + "Third.ini", "Three", "r2\\"), -1) << "data roots compare without letter case";
    EXPECT_EQ(Settings::GetDatapathIdxByName("TWO"), 1);
    EXPECT_EQ(Settings::GetDatapathIdxByDataroot("R2\\"), 1);
    EXPECT_EQ(Settings::GetDatapathName(1), KwString("Two"));
    EXPECT_TRUE(Settings::GetDatapathPath(7).IsEmpty());
    EXPECT_FALSE(Settings::SetDatapathName(0, "two"));
    EXPECT_TRUE(Settings::SetDatapathName(0, "First"));
    EXPECT_FALSE(Settings::SetDatapathName(2, "Beyond")) << "an index past the list";
    EXPECT_FALSE(Settings::SetDatapathName(-1, "Before"));
    EXPECT_EQ(home.Product("Datapaths", "Name2"), "<none>");
}

TEST_F(Datapaths, AddReRootsAStoredDatabaseCaseSensitively)
{
    std::string moved = home.data + "Moved.ini";
    home.SetData("Locations", "DataRoot", "X:\\Old\\", moved);
    home.SetData("Locations", "DB", "X:\\Old\\Galleries\\Gals.mdb", moved);
    EXPECT_EQ(Add(moved, "Moved", "Y:\\New\\"), 1);
    EXPECT_EQ(home.Data("Locations", "DB", moved), "Y:\\New\\Galleries\\Gals.mdb");

    std::string db3 = home.data + "Db3.ini";
    home.SetData("Locations", "DataRoot", "X:\\Old\\", db3);
    home.SetData("Locations", "DB3", "x:\\old\\Gals3.mdb", db3);
    EXPECT_EQ(Add(db3, "Db3", "Z:\\", "G\\", "Q.mdb"), 2);
    EXPECT_EQ(home.Data("Locations", "DB3", db3), "x:\\old\\Gals3.mdb") << "another letter case is not re-rooted";
    EXPECT_EQ(home.Data("Locations", "DB", db3), "Q.mdb");
}

TEST_F(Datapaths, DeleteMovesTheLastIntoTheFreedSlotAndKeepsTheActiveInside)
{
    Add(home.data + "B.ini", "B", "RB");
    Add(home.data + "C.ini", "C", "RC");
    Settings::DeleteDatapath(0);
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 3) << "the active datapath stays";
    Settings::SetActiveDatapath(1);
    Settings::DeleteDatapath(1);
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 3) << "the next active one stays";
    Settings::SetActiveDatapath(2);
    Settings::SetActiveDatapath(9);
    EXPECT_EQ(Settings::GetActiveDatapath(false), 2);
    Settings::SetActiveDatapath(0);

    Settings::SetActiveDatapath(2);
    Settings::DeleteDatapath(1);
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 2);
    EXPECT_EQ(Settings::GetDatapathName(1), KwString("C"));
    EXPECT_EQ(home.Product("Datapaths", "Path2"), "<none>");
    EXPECT_EQ(Settings::GetActiveDatapath(false), 1) << "the next choice followed its datapath";
}

// Each operation on the list replaces the product file once: whichever file write fails, the
// list is as it was before the operation or as after it, never in between, and a failed add
// answers -1.
TEST_F(Datapaths, AFailedWriteLeavesTheListAsItWas)
{
    auto list = [&] {
        std::string all;
        for (const char* key : {"Path#", "Path0", "Name0", "Path1", "Name1", "Path2", "Name2", "NextActivePath"})
            all += home.Product("Datapaths", key) + "|";
        return all;
    };
    struct Operation {
        const char* what;
        std::function<bool()> run; // true when it reports success
    } operations[] = {
        {"add", [&] { return Add(home.data + "New.ini", "New", "RN") == 2; }},
        {"delete", [&] { Settings::DeleteDatapath(1); return true; }},
    };
    ASSERT_EQ(Add(home.data + "B.ini", "B", "RB"), 1);
    Settings::SetActiveDatapath(0);
    for (const Operation& op : operations) {
        std::string before = list();
        std::string after;
        for (int k = 1;; ++k) {
            int writes = 0;
            SetFileReplaceHook([&](const std::string&) { return ++writes == k ? ERROR_DISK_FULL : ERROR_SUCCESS; });
            bool reported = op.run();
            SetFileReplaceHook({});
            after = list();
            if (writes < k) {
                EXPECT_TRUE(reported) << op.what;
                break;
            }
            EXPECT_EQ(after, before) << op.what << ", write " << k << " failing";
            if (std::string(op.what) == "add") {
                EXPECT_FALSE(reported) << op.what << ", write " << k << " failing";
            }
        }
        EXPECT_NE(after, before) << op.what << " done at last";
    }
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 2);
    EXPECT_EQ(Settings::GetDatapathName(1), KwString("New"));
}

// A path or name holding a line break would leave an entry without its value: it is refused.
TEST_F(Datapaths, ALineBreakInAPathOrNameIsRefused)
{
    std::string before = home.Product("Datapaths", "Path#");
    EXPECT_EQ(Add(home.data + "Two\nlines.ini", "Two", "R2"), -1);
    EXPECT_EQ(Add(home.data + "Two.ini", "Two\r", "R2"), -1);
    EXPECT_EQ(Add(home.data + "Two.ini", "Two", "R2\nX"), -1);
    EXPECT_EQ(home.Product("Datapaths", "Path#"), before);
    EXPECT_FALSE(std::filesystem::exists(home.data + "Two.ini"));
    EXPECT_FALSE(Settings::SetDatapathName(0, "Two\nlines"));
    EXPECT_EQ(home.Product("Datapaths", "Name0"), "Main");
}

TEST_F(Datapaths, FoldersOfTheCurrentAndOfOtherDatabases)
{
    const std::string db = home.data + "Galleries\\Gals.mdb";
    EXPECT_EQ(std::string(Settings::GetDBFileName()), db);
    EXPECT_EQ(std::string(Settings::GetDataRoot(Settings::GetDBFileName())), home.data);
    Settings::SetCacheDir("");
    EXPECT_EQ(std::string(Settings::GetCacheDir(db.c_str())), home.data + "Galleries\\");
    EXPECT_EQ(std::string(Settings::GetImagesDir("D:\\Archive\\Galleries\\Gals.mdb")), "D:\\Archive\\Galleries\\");
    EXPECT_EQ(std::string(Settings::GetDataRoot("D:\\Archive\\Galleries\\Gals.mdb")), "D:\\Archive\\");
    EXPECT_TRUE(Settings::GetDataRoot("Gals.mdb").IsEmpty());

    Settings::SetLastDayRepaired("2024-01-01");
    Settings::SetLastDayRepaired(std::string(40, '1').c_str());
    EXPECT_EQ(std::string(Settings::GetLastDayRepaired()), "2024-01-01");
    EXPECT_EQ(std::string(Settings::GetRootDir()), home.data + "Web\\");
    EXPECT_EQ(std::string(Settings::GetSrcPath()), "\\");
}

TEST_F(Datapaths, NextImageStoreFileName)
{
    for (auto [from, to] : {std::pair{"images.stg", "Img00001.stg"}, {"Img00041.stg", "Img00042.stg"},
             {"Img99999.stg", "Img100000.stg"}, {"abc", "Img00001.stg"}, {"Img-5.stg", "Img00001.stg"}}) {
        Settings::SetImagesSTGFilename(from);
        Settings::NextImagesSTGFilename();
        EXPECT_EQ(std::string(Settings::GetImagesSTGFilename()), to) << from;
    }
}

TEST_F(Datapaths, TheDatabaseSetWhileSetupRunsIsStoredAtOnce)
{
    home.SetProduct("Setup", "Setup", "1");
    home.SetData("Locations", "Log", "K:\\Log\\");
    Settings::InitTheSettings();
    EXPECT_EQ(std::string(Settings::GetLogDir()), "K:\\Log\\") << "the folders load all the same";
    Settings::SetDBFileName("K:\\Gals.mdb");
    EXPECT_EQ(home.Data("Locations", "DB"), "K:\\Gals.mdb");
}

TEST_F(Datapaths, AMovedDatapathReMapsItsFoldersThatExist)
{
    std::string moved = home.home + "/moved/";
    std::filesystem::create_directories(moved + "Log");
    home.SetData("Locations", "DataRoot", "X:\\Data\\");
    home.SetData("Locations", "Log", "X:\\Data\\Log\\");
    home.SetData("Locations", "Lex", "X:\\Data\\Lex\\");
    std::filesystem::rename(home.datapath, moved + "Main.ini");
    home.SetProduct("Datapaths", "Path0", moved + "Main.ini");
    Settings::InitTheSettings();
    EXPECT_EQ(std::string(Settings::GetLogDir()), moved + "Log\\");
    EXPECT_EQ(std::string(Settings::GetLexDir()), "X:\\Data\\Lex\\") << "no such folder there";
    EXPECT_EQ(std::string(Settings::GetDataRoot(Settings::GetDBFileName())), moved);

    home.SetData("Locations", "DataRoot", "\\\\srv\\Data\\", moved + "Main.ini");
    Settings::InitTheSettings();
    EXPECT_EQ(std::string(Settings::GetDataRoot(Settings::GetDBFileName())), "\\\\srv\\Data\\")
        << "a network data root is never re-mapped";
}

// A datapath in a folder whose name the engine's code page cannot hold ("Фото") reaches the
// engine with '?'s: it is not stored, since the next process would take them for a folder "????".
// Across processes: the next one finds no such datapath and makes no such folder.
TEST_F(Datapaths, APathOutsideTheCodePageIsNotAdded)
{
    const std::string photos = home.home + "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE"; // "Фото"
    std::filesystem::create_directories(photos);
    const std::string engine = EnginePath(photos);
    ASSERT_NE(engine.find('?'), std::string::npos);
    EXPECT_EQ(Add(engine + "/Main.ini", "Photos", (engine + "\\").c_str()), -1);
    EXPECT_EQ(Add(home.data + "Other.ini", "Other", "R\\", (engine + "\\G\\").c_str()), -1) << "nor any folder of it";
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 1);
    EXPECT_EQ(home.Product("Datapaths", "Path1"), "<none>");
    EXPECT_EQ(RunHelper({"attached"}), 0);
    EXPECT_FALSE(std::filesystem::exists(home.home + "/????"));
    EXPECT_TRUE(std::filesystem::is_empty(photos));

    // A folder whose name holds a real '?' is no such folder: a datapath in it is added, and its
    // file is written there.
    const std::string real = home.home + "/Q?";
    std::filesystem::create_directories(real);
    EXPECT_EQ(Add(real + "/Main.ini", "Real", (real + "/").c_str()), 1);
    EXPECT_EQ(home.Data("Locations", "DataRoot", real + "/Main.ini"), real + "/");
}

// A path is kept whole or not at all: 258 characters come back from the datapath file as they
// went in; a longer one is refused by the setters and by AddDatapath, and a default of the load
// that would be longer stays empty instead of naming a shorter path.
TEST_F(Datapaths, APathLongerThanTheSettingsKeepIsNeverCut)
{
    const std::string kept = "K:\\" + std::string(Settings::kLongestPath - 3, 'k');
    const std::string longer = kept + "x";
    EXPECT_TRUE(Settings::SetDBFileName(kept.c_str()));
    EXPECT_FALSE(Settings::SetDBFileName(longer.c_str()));
    EXPECT_EQ(std::string(Settings::GetDBFileName()), kept);
    std::string log(Settings::GetLogDir());
    Settings::SetLogDir(longer.c_str());
    EXPECT_EQ(std::string(Settings::GetLogDir()), log);
    home.SetData("Locations", "Log", kept);
    home.SetData("Locations", "Lex", longer);
    Settings::InitTheSettings();
    EXPECT_EQ(std::string(Settings::GetLogDir()), kept) << "what a setter takes comes back whole";
    EXPECT_EQ(std::string(Settings::GetLexDir()), "") << "a stored path too long is left out, not cut";

    EXPECT_EQ(Add(home.data + "Long.ini", "Long", "R\\", longer.c_str()), -1) << "galleries";
    EXPECT_EQ(Add(home.data + "Long.ini", "Long", "R\\", kept.substr(0, 251).c_str()), -1) << "galleries + Gals.mdb";
    EXPECT_EQ(Settings::GetNumOfDatapaths(), 1);

    // A datapath file whose folder leaves room for its own name but not for "Galleries\Gals.mdb".
    std::string deep = home.home + "/" + std::string(Settings::kLongestPath - home.home.size() - 12, 'd') + "/";
    std::filesystem::create_directories(deep);
    std::filesystem::rename(home.datapath, deep + "Main.ini");
    home.SetProduct("Datapaths", "Path0", deep + "Main.ini");
    Settings::InitTheSettings();
    EXPECT_EQ(std::string(Settings::GetDataRoot(Settings::GetDBFileName())), deep);
    EXPECT_EQ(std::string(Settings::GetDBFileName()), "") << "empty, not cut";
    EXPECT_EQ(std::string(Settings::GetICCProfilesDir()), deep + "ICC\\") << "what fits is kept";
}

// The active datapath's file gone with its drive (the mount point left empty): a preference
// written through and the database set while setup runs make no new file there. AddDatapath
// makes its file.
TEST_F(Datapaths, AMissingDatapathFileIsMadeByNoWriter)
{
    for (const char* file : {"", ".bak"})
        std::filesystem::remove(home.datapath + file);
    Settings::SetDefaultDesignset(5);
    home.SetProduct("Setup", "Setup", "1");
    Settings::InitTheSettings();
    Settings::SetDBFileName("K:\\Gals.mdb");
    EXPECT_FALSE(std::filesystem::exists(home.datapath));

    std::string added = home.data + "Added.ini";
    EXPECT_EQ(Add(added, "Added", "A\\"), 1);
    EXPECT_EQ(home.Data("Locations", "DataRoot", added), "A\\");
}
