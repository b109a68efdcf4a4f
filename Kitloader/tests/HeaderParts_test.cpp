// The gallery interface's small operations the tool compiles in, each against the library's
// SQLite-backed classes, and the item access with its error.
#include "ADODatabase.h"
#include "GalleryHeaderParts.h"
#include "GalleryTables.h"
#include "ImageManager.h"
#include "QXDB.h"
#include "Settings.h"
#include "SplashScreenPage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <string>

namespace {

// Each test starts on a database file that SetUp names in Settings, creates and fills. Exec and
// One open a connection of their own, so a check reads what lies in the file and not what the
// classes under test hold in memory.
class HeaderParts : public testing::Test {
protected:
    void SetUp() override
    {
        db = std::string(std::getenv("VIVLET_HOME")) + "/Ferrovanta3.mdb";
        Settings::SetDBFileName(db.c_str());
        // Has to come before the inserts, which need its tables; the ASSERT leaves SetUp at once
        // if it fails.
        ASSERT_TRUE(ImageDB().CreateStandardVariables());
        // The five exif bytes 1 to 5 are what ImageManagerForwards reads back: size 5, exif[4]
        // equal to 5. No IPTC data is given, so that lookup finds nothing.
        Exec("INSERT INTO Images(id, name, source, external, exif) VALUES(1, 'a.jpg', 'C:\\a.jpg', 1, x'0102030405')");
        Exec("INSERT INTO ImageCache VALUES(1, 10, 10, 0, 0), (1, 800, 600, 1, 0)");
        Exec("INSERT INTO Galleries(id, name, folder) VALUES(0, 'A', 0), (1, 'B', 0)");
    }
    void Exec(const char* sql)
    {
        sqlite3* handle = nullptr;
        sqlite3_open(db.c_str(), &handle);
        ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(handle);
    }
    // The first column of the first row as text, or "none" when the query gives no row. The text
    // belongs to the statement, so it is copied before the statement is finalized.
    std::string One(const char* sql)
    {
        sqlite3* handle = nullptr;
        sqlite3_stmt* statement = nullptr;
        sqlite3_open(db.c_str(), &handle);
        sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
        std::string value = sqlite3_step(statement) == SQLITE_ROW
            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
            : "none";
        sqlite3_finalize(statement);
        sqlite3_close(handle);
        return value;
    }
    std::string db;
};

// Supplies a timer method declared in a class derived from SplashScreenPage, as a real page would
// have.
class TimedSplash : public SplashScreenPage {
public:
    void Tick(unsigned long) {}
};

TEST_F(HeaderParts, ForwardsOfTheDatabaseClasses)
{
    CADODatabase database(db.c_str());
    EXPECT_TRUE(database.GetTables()->Contains("Galleries"));
    EXPECT_STREQ(database.GetDatabaseNameAsKwString(), db.c_str());
    QXDB::Table table(&database, "Galleries");
    EXPECT_STREQ(table.GetTableName(), "Galleries");
    EXPECT_STREQ(table.GetDatabaseName(), db.c_str());
    ASSERT_NE(table.GetTableInfo(), nullptr);
    EXPECT_EQ(table.GetTableInfo()->rows, 2);
    EXPECT_EQ(QXDB::Table(&database, "Nothing").GetTableInfo(), nullptr);
    CADOQuery query(db.c_str(), "ImageCache");
    // The wrapper hands back the very query it was given, compared by address.
    EXPECT_EQ(QXDB::Query(&query).GetIP(), &query);
    // Built without a database, the engine takes the one SetUp named in Settings.
    QXDB::Engine engine;
    ASSERT_NE(engine.DataBase(), nullptr);
    EXPECT_STREQ(engine.DataBase()->GetDatabaseNameAsKwString(), db.c_str());
}

TEST_F(HeaderParts, ImageCacheThroughTheLockingQuery)
{
    ImageDB images;
    // Image 1 is cached at 10 x 10 and 800 x 600 only, so 20 x 20 gives -1; the next call finds
    // its row and sets the lock in the file.
    EXPECT_EQ(images.GetCacheLockingTable(1, 20, 20, false), -1);
    int row = images.GetCacheLockingTable(1, 10, 10, false);
    ASSERT_GT(row, 0);
    EXPECT_EQ(One("SELECT locked FROM ImageCache WHERE width = 10"), "1");
    ImageDB copy(images);
    EXPECT_TRUE(copy.UnlockCacheTable()) << "a copy works on the same query";
    EXPECT_EQ(One("SELECT locked FROM ImageCache WHERE width = 10"), "0");
    // Takes no argument: it removes the row that images found above. Of the two cache rows the 800
    // x 600 one is left.
    EXPECT_TRUE(images.RemoveCacheRecord());
    EXPECT_EQ(One("SELECT count(*) FROM ImageCache"), "1");
    EXPECT_FALSE(images.RemoveCacheRecord()) << "the row is gone";
    images.SetBatchedMode(true);
    EXPECT_TRUE(images.IsBatchedMode());
    ImageDB assigned;
    assigned = images;
    EXPECT_TRUE(assigned.IsBatchedMode());
}

TEST_F(HeaderParts, ImageManagerForwards)
{
    int handle = 0;
    ImageManager manager(&handle);
    EXPECT_EQ(manager.QueryThreadID(), &handle);
    EXPECT_TRUE(manager.ImageHasExternalSource(1));
    EXPECT_FALSE(manager.ImageHasExternalSource(2));
    int size = 0;
    unsigned char* exif = manager.GetOriginalExifData(1, &size);
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(exif[4], 5);
    // The caller owns the buffer and frees it as an array.
    delete[] exif;
    // size still holds 5 from the exif call, so the 0 checked next shows that it is written even
    // when null is returned.
    EXPECT_EQ(manager.GetOriginalIptcData(1, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(manager.CheckOrigCache(1, true), 1);
    EXPECT_EQ(manager.CheckOrigCache(2, true), 0);
    // Each call puts its image at the head of the queue: after 7 and then 8, the lowest position
    // belongs to 8.
    EXPECT_TRUE(manager.CropRotate(7));
    EXPECT_TRUE(manager.CropRotate(8));
    EXPECT_EQ(One("SELECT image FROM ImageQueue ORDER BY position LIMIT 1"), "8") << "the head of the queue";
    manager.GetImageDB()->SetBatchedMode(true);
    // The copy takes over the batched flag but has an ImageDB of its own, hence the two different
    // pointers.
    ImageManager copy(manager);
    EXPECT_TRUE(copy.GetImageDB()->IsBatchedMode());
    EXPECT_NE(copy.GetImageDB(), manager.GetImageDB());
    GlobalsDB* globals = new ImageManager::CacheGlobals;
    globals->SetValue("CacheSize", "12");
    // Read through a new manager, so the value must have gone to a store both share and not into
    // the globals object alone.
    EXPECT_STREQ(ImageManager().GetCacheGlobals().GetValue("CacheSize"), "12");
    delete globals;
}

TEST_F(HeaderParts, SplashPageTimerIsThePagesTimer)
{
    TimedSplash page;
    // SetTimer takes a SplashScreenPage member pointer, so the derived class's method needs the
    // explicit cast.
    Page::TimerCallback* timer = page.SetTimer(100, static_cast<void (SplashScreenPage::*)(unsigned long)>(&TimedSplash::Tick), 42);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->callback == static_cast<Page::TimerFunction>(&TimedSplash::Tick));
    EXPECT_EQ(timer->cancelCallback, nullptr);
    EXPECT_EQ(timer->data, 42u);
    page.CancelTimer(timer);
}

TEST(ItemAccess, ValuesSubItemsAndTheMissingItemError)
{
    GalleryItem root;
    root.SetSubItem("Name", "Classic");
    GiPtr items(&root);
    EXPECT_STREQ(items.GetItem("Name").GetValueText(), "Classic");
    // Looking up an absent name is no error in itself; it gives an empty pointer, and only using
    // that one throws.
    GiPtr missing = items.GetItem("Path");
    EXPECT_TRUE(missing.IsEmpty()) << "a name the item does not hold";
    try {
        missing.GetItem("Name");
        ADD_FAILURE() << "no error";
    } catch (CGiPtrError* e) {
        // The error is thrown as a pointer and must be released by its handler, here by the guard
        // because the message is still read below, in the later handlers by Delete().
        CExceptionGuard guard(e);
        EXPECT_STREQ(e->m_message, "Name:Item Not found");
        char text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "Name:Item Not found");
    }
    EXPECT_FALSE(missing.IsBusy()) << "the busy flag is clear after the error";
    try {
        missing.GetValueText();
        ADD_FAILURE() << "no error";
    } catch (CGiPtrError* e) {
        e->Delete();
    }
    EXPECT_FALSE(missing.IsBusy());
}

// The debug monitor reads its channel file once, when the engine library loads: the error is
// looked for in a fresh run of this test program whose program folder lists the channel.
TEST(ItemAccess, TheMissingItemErrorReachesTheDebuggerOnItsChannel)
{
    // The child's half of the test: the parent starts this same test again with GIPTR_CHILD set,
    // and returning here keeps the child from forking in turn.
    if (std::getenv("GIPTR_CHILD")) {
        try {
            GiPtr().GetItem("Name");
        } catch (CGiPtrError* e) {
            e->Delete();
        }
        return;
    }
    std::string program = std::getenv("VIVLET_HOME");
    // Must be written before the child starts, since the list is read only once, at load.
    std::ofstream(program + "/QXDebug.txt") << "GiPtr\n";
    std::string captured = program + "/stderr.txt";
    pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the parent's own environment stays as it was.
        setenv("GIPTR_CHILD", "1", 1);
        setenv("VIVLET_PROGRAM_DIR", program.c_str(), 1);
        setenv("VIVLET_DEBUG_OUTPUT", "1", 1);
        int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        dup2(fd, 1);
        // The filter repeats this test's name and must change with it; otherwise the child runs no
        // test and the error never reaches the captured file.
        execl("/proc/self/exe", "kitloader_tests", "--gtest_filter=ItemAccess.TheMissingItemErrorReachesTheDebuggerOnItsChannel",
            static_cast<char*>(nullptr));
        // Reached only when execl fails; 127 then fails the status check, and _exit skips the
        // cleanup handlers inherited from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(captured);
    std::string debugger((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The trace log's own copy of the line reaches the debugger between the two halves.
    size_t head = debugger.find("GiPtr [QXDeMon]: ");
    ASSERT_NE(head, std::string::npos) << debugger;
    // Searched from head on, so the message counts only if it follows the channel's prefix.
    EXPECT_NE(debugger.find("\nError: Name:Item Not found\n", head), std::string::npos) << debugger;
}

} // namespace
