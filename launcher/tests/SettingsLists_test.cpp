// Lists, counters, credentials and the temporary database, on this process's record loaded
// from a test home.
#include "NetCodeCodec.h"
#include "Settings.h"
#include "SettingsHome.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The home is a member, so its files exist before SetUp loads the settings from them. Tests write
// entries straight into those files and compare what Settings stores or answers.
struct Lists : testing::Test {
    SettingsHome home;
    void SetUp() override { Settings::InitTheSettings(); }

    // Reads the entry from the datapath file and not through Settings, so it shows what was
    // written.
    std::string Pages() { return home.Data("Preferences", "MostRecentPages"); }
    std::vector<int> Got()
    {
        CList<int, int> list;
        Settings::GetMostRecentPages(list);
        std::vector<int> ids;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            ids.push_back(list.GetNext(pos));
        return ids;
    }
};

} // namespace

// Adding puts the id in front, drops its other copies and negative ids, then cuts the list to
// MostRecentCount. With 7 added, "3,7,7,-2,5" becomes "7,3,5". In a full list of ten, re-adding 4
// loses nothing, while a new 11 pushes out the 10. Text that is no number counts as id 0 and
// stays.
TEST_F(Lists, MostRecentIds)
{
    struct Case {
        const char* stored;
        const char* count;
        int add;
        const char* written;
    } cases[] = {
        {"3,7,7,-2,5", "10", 7, "7,3,5"},
        {"1,2,3,4,5,6,7,8,9,10", "10", 4, "4,1,2,3,5,6,7,8,9,10"},
        {"1,2,3,4,5,6,7,8,9,10", "10", 11, "11,1,2,3,4,5,6,7,8,9"},
        {"x,2", "10", 5, "5,0,2"},
        {"   ", "10", 5, "5"},
        {"3,4", "0", 5, ""},
        {"4294967303,2147483648,6", "10", 5, "5,6"}, // ids no int holds: none, not 7 and -2147483648
    };
    for (const Case& c : cases) {
        // No InitTheSettings follows these writes: the list and its count must be taken from the
        // file at the time of the call.
        home.SetData("Preferences", "MostRecentPages", c.stored);
        home.SetData("Preferences", "MostRecentCount", c.count);
        Settings::AddMostRecentPage(c.add);
        EXPECT_EQ(Pages(), c.written) << c.stored << " + " << c.add;
    }
    home.SetData("Preferences", "MostRecentCount", "10");
    home.SetData("Preferences", "MostRecentIBDirs", "5,3");
    // The second argument names an id to drop, so 9 takes the place of 5 in "5,3".
    Settings::AddMostRecentIBDir(9, 5);
    EXPECT_EQ(home.Data("Preferences", "MostRecentIBDirs"), "9,3");

    home.SetData("Preferences", "MostRecentPages", "4");
    Settings::RemoveMostRecentPage(4);
    EXPECT_EQ(Pages(), "") << "removing the only id writes an empty text";
    home.SetData("Preferences", "MostRecentPages", "4");
    Settings::ClearMostRecentPages();
    EXPECT_EQ(Pages(), "") << "a single blank";
    EXPECT_TRUE(Got().empty());
    // Reading keeps the duplicate and the negative id that adding would drop.
    home.SetData("Preferences", "MostRecentPages", "8,-1,8");
    EXPECT_EQ(Got(), (std::vector<int>{8, -1, 8})) << "read without filtering";
    home.SetData("Preferences", "MostRecentPages", "8,4294967303");
    EXPECT_EQ(Got(), (std::vector<int>{8, -1})) << "an id no int holds is none";
}

TEST_F(Lists, RecentPathsKeepEveryEntryAndForgetRemovedOnes)
{
    home.SetData("Preferences", "RecentItems", "3");
    // The settings are loaded again so that the limit of three recent items takes effect.
    Settings::InitTheSettings();
    // Stored behind the loaded settings' back; the adds below must leave no trace of it in slot 2.
    home.SetData("Preferences", "RecentMCPath2", "Z:\\Old");
    Settings::AddRecentMCPath("C:\\A");
    Settings::AddRecentMCPath("C:\\A");
    Settings::AddRecentMCPath("c:\\a");
    Settings::AddRecentMCPath("C:\\B");
    EXPECT_EQ(home.Data("Preferences", "RecentMCPath0"), "C:\\B");
    EXPECT_EQ(home.Data("Preferences", "RecentMCPath1"), "c:\\a") << "only the first of one path in two cases";
    EXPECT_EQ(home.Data("Preferences", "RecentMCPath2"), "<none>") << "a removed entry does not come back";
    // An index far past the end gives an empty text, a negative one the first entry.
    EXPECT_EQ(std::string(Settings::GetRecentMCPath(150)), "");
    EXPECT_EQ(std::string(Settings::GetRecentMCPath(-3)), "C:\\B");
    CStringList paths;
    Settings::GetRecentMCPaths(paths);
    EXPECT_EQ(paths.GetCount(), 3) << "B, a and one empty entry";

    Settings::AddRecentExportPath("E:\\1");
    Settings::AddRecentExportPath("E:\\2");
    Settings::AddRecentExportPath("E:\\3");
    // The newest path goes to slot 0, so after three adds the oldest sits in slot 2.
    EXPECT_EQ(home.Data("Preferences", "RecentExportPath2"), "E:\\1") << "all RecentItems entries are kept";
    Settings::ClearRecentExportPaths();
    EXPECT_EQ(home.Data("Preferences", "RecentExportPath0"), "");
}

TEST_F(Lists, ShortcutsAndTheImageArchiveCounter)
{
    for (int i = 0; i < 8; ++i)
        Settings::SetShortCut(i, "n", "p");
    // Slot 5 gets a name but no program. The count is then 5, for slots 0 to 4, although 6 and 7
    // were filled just before.
    Settings::SetShortCut(5, "name", "");
    EXPECT_EQ(Settings::GetShortCutCount(), 5);
    Settings::SetShortCut(20, "n", "p");
    KwString name, program;
    EXPECT_FALSE(Settings::GetShortCut(5, &name, &program));
    EXPECT_TRUE(Settings::GetShortCut(4, &name, &program));
    EXPECT_EQ(Settings::CompactShortCuts(), 0);

    // With a limit of 2 and a count of 0, two adds succeed and the third is refused without
    // raising the count.
    Settings::SetImgArchiveMaxImages(2, 0);
    EXPECT_TRUE(Settings::AddImgArchiveImage());
    EXPECT_TRUE(Settings::AddImgArchiveImage());
    EXPECT_FALSE(Settings::AddImgArchiveImage());
    EXPECT_TRUE(Settings::IsImgArchiveFull());
    Settings::IgnoreImgArchiveMaxImages(true);
    EXPECT_TRUE(Settings::AddImgArchiveImage());
    int max = 0, count = 0;
    EXPECT_TRUE(Settings::GetImgArchiveMaxImages(&max, &count));
    EXPECT_EQ(count, 2) << "an ignored limit counts nothing";
    // The count starts again at 0 while the limit is still being ignored; removing an image then
    // reports false.
    Settings::SetImgArchiveMaxImages(1, 0);
    EXPECT_FALSE(Settings::RemoveImgArchiveImage());
}

TEST_F(Lists, CompactionThresholds)
{
    // Setting 40 leaves the file without an entry, whereas -1 is written out.
    Settings::SetCompactDBIfExeedMB(40);
    EXPECT_EQ(home.Data("Preferences", "CompactDBIfExeedMB"), "<none>");
    Settings::SetCompactDBIfExeedMB(-1);
    EXPECT_EQ(home.Data("Preferences", "CompactDBIfExeedMB"), "-1");
    Settings::SetCompactDBLimit(2, 70);
    // A lower value does not replace a higher one: after 70, setting 60 leaves 70 in the file and
    // as the answer. The key carries the first argument as its suffix.
    Settings::SetCompactDBLimit(2, 60);
    int megabytes = 0, percent = 0;
    EXPECT_EQ(Settings::GetCompactDBLimits(2, &megabytes, &percent), 70);
    EXPECT_EQ(percent, 25);
    EXPECT_EQ(home.Data("Preferences", "CompactDBIfExeedMB2"), "70");
}

TEST_F(Lists, NetworkCredentialsKeepThePasswordInThePrivateFile)
{
    CString value;
    EXPECT_FALSE(Settings::GetNetCode(value));
    Settings::SetNetUser("joe", 0);
    Settings::SetNetCode("s3cret", 0);
    // A call with 5 as its second argument must not disturb the password stored with 0.
    Settings::SetNetCode("x", 5);
    EXPECT_TRUE(Settings::GetNetUser(value));
    EXPECT_STREQ(value, "joe");
    EXPECT_TRUE(Settings::GetNetCode(value));
    EXPECT_STREQ(value, "s3cret");
    EXPECT_EQ(home.Data("Preferences", "NetCode"), "<none>");
    struct stat info;
    ASSERT_EQ(stat((home.home + "/credentials").c_str(), &info), 0);
    // The mask keeps the permission bits alone, since st_mode also holds the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream file(home.home + "/credentials");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);

    chmod((home.home + "/credentials").c_str(), 0644);
    EXPECT_FALSE(Settings::GetNetCode(value)) << "a file others may read is not trusted";
    // The mode is put back first, so that the next failed read comes from the cleared password and
    // not from the permissions.
    chmod((home.home + "/credentials").c_str(), 0600);
    Settings::SetNetCode("", 0);
    EXPECT_FALSE(Settings::GetNetCode(value));
}

// The first read decodes the entry in the datapath file, moves the password to the private file
// and deletes the entry. The second read can therefore only be answered from the private file.
TEST_F(Lists, AStoredCodedPasswordMovesIntoTheFileOnce)
{
    home.SetData("Preferences", "NetCode", NetCodeCodec::Encode("old pass"));
    CString value;
    EXPECT_TRUE(Settings::GetNetCode(value));
    EXPECT_STREQ(value, "old pass");
    EXPECT_EQ(home.Data("Preferences", "NetCode"), "<none>");
    EXPECT_TRUE(Settings::GetNetCode(value));
    EXPECT_STREQ(value, "old pass");

    home.SetData("Preferences", "NetCode", "!!!!");
    // Empties the private file, so that "old pass" from above cannot answer in place of the
    // damaged entry.
    Settings::SetNetCode("", 0);
    EXPECT_FALSE(Settings::GetNetCode(value)) << "a text that does not decode gives no password";
    EXPECT_EQ(home.Data("Preferences", "NetCode"), "<none>");
}

TEST_F(Lists, TemporaryDatabaseClaimsANumberWhileItsLockIsHeld)
{
    // Settings answers with backslash paths, so the expected names use this form, while the direct
    // file calls below use the form with slashes.
    std::string galleries = home.data + "Galleries\\";
    std::filesystem::create_directories(home.data + "Galleries");
    std::string folder = home.data + "Galleries/";
    // Number 1 held by another open file description, number 2 left by a process that ended.
    int held = open((folder + "Filtered1.dlck").c_str(), O_RDWR | O_CREAT, 0600);
    // The zeroed fields make the lock start at the file's first byte and leave l_pid at 0, which
    // open file description locks require.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_len = 2;
    // This kind of lock belongs to the open file description, so it conflicts even within one
    // process. An ordinary fcntl lock would not stop the search running in this same process.
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    std::ofstream(folder + "Filtered2.dlck") << "QXT LockFile";

    // Number 1 is locked and number 2 is stale. The stale file is deleted, but its number is not
    // reused in the same search, so 3 is claimed.
    EXPECT_EQ(std::string(Settings::GetTempDataBaseName()), galleries + "Filtered3.mdb");
    EXPECT_TRUE(std::filesystem::exists(folder + "Filtered1.dlck")) << "a held lock file stays";
    EXPECT_FALSE(std::filesystem::exists(folder + "Filtered2.dlck")) << "a stale one goes";
    std::ifstream claimed(folder + "Filtered3.dlck");
    std::string text;
    std::getline(claimed, text);
    EXPECT_EQ(text, "QXT LockFile");
    EXPECT_EQ(std::string(Settings::GetTempDataBaseName()), galleries + "Filtered3.mdb") << "chosen once";

    // A separate open gives a new file description, so the attempt fails if the claim still holds
    // its lock. Closing the probe leaves that lock in place.
    int probe = open((folder + "Filtered3.dlck").c_str(), O_RDWR);
    EXPECT_NE(fcntl(probe, F_OFD_SETLK, &lock), 0) << "the claim's lock is held";
    close(probe);
    close(held);
    // An empty name drops the choice and makes the next call search again. Filtered1.dlck still
    // exists, though unlocked by now, so number 1 is passed over; number 2 was freed by the first
    // search and is taken.
    Settings::SetTempDataBaseName("");
    EXPECT_EQ(std::string(Settings::GetTempDataBaseName()), galleries + "Filtered2.mdb");
}

// A pipe or a folder under a lock file's name is no lock file left by a process: its number is
// passed over and it stays.
TEST_F(Lists, TemporaryDatabasePassesOverWhatIsNoLockFile)
{
    std::string galleries = home.data + "Galleries\\";
    std::string folder = home.data + "Galleries/";
    std::filesystem::create_directories(folder + "Filtered2.dlck");
    // Opening a pipe for reading normally waits for a writer, so a search that treated it as a
    // plain file could hang here.
    ASSERT_EQ(mkfifo((folder + "Filtered1.dlck").c_str(), 0600), 0);
    // The settings record belongs to the process, so a name chosen by an earlier test has to be
    // dropped before searching.
    Settings::SetTempDataBaseName("");
    EXPECT_EQ(std::string(Settings::GetTempDataBaseName()), galleries + "Filtered3.mdb");
    EXPECT_TRUE(std::filesystem::is_fifo(folder + "Filtered1.dlck"));
    // The folder is empty, so a plain remove would succeed on it; it must still be there.
    EXPECT_TRUE(std::filesystem::is_directory(folder + "Filtered2.dlck"));
    // Leaves no chosen name behind for tests that run later in this process.
    Settings::SetTempDataBaseName("");
}
