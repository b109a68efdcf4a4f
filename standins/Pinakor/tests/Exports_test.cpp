// Setup's import files: the format, and what each importer makes of it and of its failures.
#include "Exports.h"
#include "GalleryTables.h"
#include "ImportFile.h"
#include "ProgressBarClient.h"
#include "Settings.h"
#include "SqlDatabase.h"
#include "mfc/CException.h"
#include "win32/LastError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Checks the import file parser alone, then runs the design set, image and site importers over
// small files. The fixture points Settings at Gals.mdb in the folder VIVLET_HOME names; a test
// writes its input there with Write, counts or scans it, imports it, and reads the number of rows
// back through Count. Count opens the database on its own connection, so it sees what an import
// stored and not what the importer reports. The failures are asked for by entries in the import
// files themselves.
TEST(ImportFileFormat, AcceptsEntriesCommentsAndBlankLinesOnly)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"Name=Classic\r\nPath=Basic\\\n", true},
        {"  # comment\n\n name = spaced \n", true},
        {"", true},
        {"no equals sign\n", false},
        {"=value\n", false},
    };
    for (const Case& c : cases) {
        ImportFile file;
        EXPECT_EQ(file.Parse(c.text), c.ok) << c.text;
    }
    ImportFile file;
    // The length 8 is given because a string made from the bare literal would end at the NUL and
    // hold only the six characters of "Name=a".
    EXPECT_FALSE(file.Parse(std::string("Name=a\0b", 8))) << "a NUL byte";
    EXPECT_FALSE(file.Parse("Name=" + std::string(ImportFile::kMaxValue + 1, 'v')));
    // One byte past the limit, and all of it a comment, so the content gives no other reason to
    // refuse it.
    EXPECT_FALSE(file.Parse(std::string(ImportFile::kMaxBytes + 1, '#')));
    ASSERT_TRUE(file.Parse(" name = spaced \nFILE=a\nfile=b\nerror=112x\n"));
    EXPECT_EQ(*file.Get("Name"), "spaced");
    // FILE and file both answer to File: keys ignore letter case, and a repeated key keeps both
    // values.
    EXPECT_EQ(file.GetAll("File").size(), 2u);
    // The value 112x is not cut to 112; the caller's default comes back instead.
    EXPECT_EQ(file.GetInt("error", -1), -1);
}

class Importers : public testing::Test {
protected:
    void SetUp() override
    {
        // VIVLET_HOME must be set before these tests run, as a string cannot be assigned from a
        // null pointer.
        home = std::getenv("VIVLET_HOME");
        Settings::SetDBFileName((home + "/Gals.mdb").c_str());
    }
    std::string Write(const char* name, const char* text)
    {
        std::string path = home + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before an importer opens it.
        std::ofstream(path) << text;
        return path;
    }
    int64_t Count(const char* table)
    {
        SqlDatabase db((home + "/Gals.mdb").c_str(), SqlDatabase::Mode::Existing);
        SqlStatement row(db, (std::string("SELECT count(*) FROM ") + table).c_str());
        // The -1 keeps a query that gave no row apart from an empty table, which counts 0.
        return row.Step() ? row.Int(0) : -1;
    }

    std::string home;
};

TEST_F(Importers, DesignSetItemsCountsAndFailures)
{
    ProgressBarClient progress;
    ExportDesign design(-1);
    std::string path = Write("a.qxd", "name=Classic\nPath=Basic\\Classic\\\nFile=index.html\nFile=style.css\n");
    ASSERT_TRUE(design.ImportCountWork(path.c_str(), &progress, false));
    // The total is 2 for the two File entries; the name and path add nothing to it.
    EXPECT_EQ(progress.GetTotal(), 2);
    ASSERT_NE(design.GetItems()->GetSubItem("Name"), nullptr);
    EXPECT_STREQ(design.GetItems()->GetSubItem("Name")->GetValueText(), "Classic");
    EXPECT_EQ(design.GetItems()->GetSubItem("Missing"), nullptr);
    EXPECT_TRUE(design.Import(path.c_str(), 7, &progress, true, true));
    EXPECT_EQ(Count("Designs"), 2);

    EXPECT_FALSE(ExportDesign().ImportCountWork(Write("skip.qxd", "Name=S\ncount=false\n").c_str(), nullptr, false));
    EXPECT_FALSE(ExportDesign().ImportCountWork((home + "/none.qxd").c_str(), nullptr, false));
    // Cleared first, so the disk-full code read below can only come from this import and its
    // error=112 entry.
    SetLastError(0);
    EXPECT_FALSE(ExportDesign().Import(Write("full.qxd", "Name=F\nfail=false\nerror=112\n").c_str(), 1, nullptr, true, true));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    try {
        ExportDesign().Import(Write("bad.qxd", "Name=B\nfail=exception\n").c_str(), 1, nullptr, true, true);
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        CExceptionGuard guard(e);
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
    }
    // Still the two rows of the first import: neither the failed import nor the one that threw
    // left any behind.
    EXPECT_EQ(Count("Designs"), 2);
}

TEST_F(Importers, ImagesAndSites)
{
    ExportImages images(true);
    ProgressBarClient progress;
    std::string qxi = Write("a.qxi", "Source=C:\\Pictures\nImage=a.jpg\nImage=b.jpg\n");
    int count = 0;
    ASSERT_TRUE(images.ImportCountWork(qxi.c_str(), &progress, false, nullptr, nullptr, &count, false, nullptr));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(images.Import(qxi.c_str(), &progress, true, -1));
    EXPECT_EQ(Count("Images"), 2);
    EXPECT_TRUE(images.Import(qxi.c_str(), &progress, true, -1));
    EXPECT_EQ(Count("Images"), 2) << "the images the database holds are not added again";
    EXPECT_TRUE(images.Import(qxi.c_str(), &progress, true, 3));
    EXPECT_EQ(Count("Images"), 4) << "into another gallery they are";
    EXPECT_THROW(
        {
            try {
                images.Import((home + "/missing.qxi").c_str(), nullptr, true, -1);
            } catch (CException* e) {
                // The exception arrives as a pointer, so it is released here, and an int is thrown
                // in its place to give EXPECT_THROW a type to match.
                e->Delete();
                throw 1;
            }
        },
        int);

    ExportSite site;
    // Left unset because ImportScan fills them in; they may be read only after it has returned
    // true, which the ASSERT_TRUE before each check ensures.
    bool known, present, newer;
    int number = 0;
    KwString name;
    CList<int, int> ids;
    std::string qxs = Write("a.qxs", "Name=Home\nNumber=4\nPage=index\n");
    ASSERT_TRUE(site.ImportScan(qxs.c_str(), &known, &present, &newer, &number, &name, &ids));
    EXPECT_FALSE(known || present);
    EXPECT_TRUE(newer);
    EXPECT_EQ(number, 4);
    // Name and number are the ones the scan has just read, so the scan has to come first.
    EXPECT_TRUE(site.Import(qxs.c_str(), 0, name, number, nullptr, true, nullptr, -1));
    ASSERT_TRUE(site.ImportScan(qxs.c_str(), &known, &present, &newer, &number, &name, &ids));
    EXPECT_FALSE(newer);
    EXPECT_TRUE(known && present) << "a stored site is not imported again";
    EXPECT_EQ(ids.GetCount(), 1);
    // No site called Old was imported: the Skip entry alone gets the answer that a stored site
    // gets.
    std::string skipped = Write("b.qxs", "Name=Old\nSkip=true\n");
    ASSERT_TRUE(site.ImportScan(skipped.c_str(), &known, &present, &newer, &number, &name, &ids));
    EXPECT_TRUE(known && present);
}

} // namespace
