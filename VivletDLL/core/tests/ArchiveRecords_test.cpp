/*
 * Writes records with the helpers of CoreRecords.h, loads them back through the archive classes
 * and checks the objects, or the exception and message box, that come out. A test fills an
 * ArchiveWriter, hands it to Load and reads root objects or pool entries from the archive it gets.
 * Failing object reads go through ThrownInArena, which also checks what the failed object leaves
 * in memory. Schema words are shared static state, so tests that try several versions reset them
 * between passes. The last test leaves archives aside and searches real files.
 */
#include "core/ArchiveOwnership.h"
#include "core/CObString.h"
#include "core/DObject.h"
#include "core/FilePath.h"
#include "core/MemoryPool.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SourceFile.h"
#include "core/StringPool.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"

#include "win32/MessageBox.h"

#include "CoreRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads an archive built by a writer, with the schema words reset as before every load, and
// records the message boxes shown.
class ArchiveRecords : public testing::Test {
protected:
    void SetUp() override
    {
        SchemaVersionRegistry::ResetAll();
        // The hook captures this, so TearDown has to remove it before the fixture is destroyed.
        // Answering IDOK lets the code under test go on without a user.
        SetMessageBoxHook([this](HWND, const char* text, const char* caption, UINT) {
            boxes.push_back(std::string(caption) + ": " + text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHook({}); }

    CArchive& Load(ArchiveWriter& w)
    {
        bytes = w.Bytes();
        file = std::make_unique<CMemFile>(bytes.data(), static_cast<UINT>(bytes.size()));
        ar = std::make_unique<CArchive>(file.get(), CArchive::load);
        return *ar;
    }

    // Reads inside an arena, as a project load does: an object whose record fails stays in it
    // (holding nothing outside), and goes with the arena.
    template <class F> std::string ThrownInArena(F f)
    {
        // The pool is a local, so DObject is detached from it before it is examined and goes out
        // of scope.
        MemoryPool pool(EObject::kProjectBlockSize);
        DObject::UseMemoryPool(&pool);
        DObject::SetBlockAlloc(1);
        std::string thrown = Thrown(f);
        DObject::UseMemoryPool(nullptr);
        // Exactly the object whose record failed is still alive. The test never receives its
        // address, so the line below works it out from the start of the first block; freeing it
        // must leave the pool without blocks.
        EXPECT_EQ(pool.GetLiveObjects(), 1);
        pool.Free(const_cast<char*>(pool.GetFirstBlock()) + MemoryPool::kAlignment);
        EXPECT_EQ(pool.GetFirstBlock(), nullptr);
        return thrown;
    }

    // The cause of the MFC exception the call throws: "not supported", "user", "archive <cause>",
    // or "none".
    template <class F> std::string Thrown(F f)
    {
        // MFC throws its exceptions as pointers, hence the pointer catches. The returned text is
        // built before the guard goes out of scope, so m_cause is read while the exception still
        // exists.
        try {
            f();
        } catch (CNotSupportedException* e) {
            CExceptionGuard guard(e);
            return "not supported";
        } catch (CUserException* e) {
            CExceptionGuard guard(e);
            return "user";
        } catch (CArchiveException* e) {
            CExceptionGuard guard(e);
            return "archive " + std::to_string(e->m_cause);
        }
        return "none";
    }

    // The order matters: members are destroyed in reverse, so the archive goes before the file it
    // reads from, and the file before its bytes.
    std::vector<BYTE> bytes;
    std::unique_ptr<CMemFile> file;
    std::unique_ptr<CArchive> ar;
    std::vector<std::string> boxes;
};

TEST_F(ArchiveRecords, CObStringSchemaWordFollowsTheThreshold)
{
    for (short version : {1, 2}) {
        // SetUp resets once per test; without this the second pass would start with the schema
        // left by the first.
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        WriteCObString(w, "first", version);
        // A second record in the same archive shows that the reader stands at the right place
        // after the first, whichever version was written.
        WriteCObString(w, "second", version);
        CArchive& in = Load(w);
        CObString* a = ArchiveOwnership::ReadRoot<CObString>(in);
        CObString* b = ArchiveOwnership::ReadRoot<CObString>(in);
        ASSERT_TRUE(a && b);
        EXPECT_STREQ(*a, "first");
        EXPECT_STREQ(*b, "second");
        EXPECT_EQ(CObString::s_schema, version);
        CObString::Kill(a);
        CObString::Kill(b);
    }
    CObString::Kill(static_cast<CObString*>(nullptr));
}

TEST_F(ArchiveRecords, CObStringRefusesOtherSchemasAndShortTexts)
{
    // The values just below and just above the accepted versions 1 and 2.
    for (short bad : {0, 3}) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        WriteCObString(w, "x", bad);
        CArchive& in = Load(w);
        EXPECT_EQ(ThrownInArena([&] { ArchiveOwnership::ReadRoot<CObString>(in); }), "not supported");
    }
    SchemaVersionRegistry::ResetAll();
    ArchiveWriter w;
    WriteCObString(w, "truncated");
    bytes = w.Bytes();
    // Three bytes fewer than the record needs, so the archive runs dry while reading. The test
    // builds its own file and archive because Load takes the writer's bytes whole.
    bytes.resize(bytes.size() - 3);
    CMemFile shortFile(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive shortAr(&shortFile, CArchive::load);
    EXPECT_EQ(ThrownInArena([&] { ArchiveOwnership::ReadRoot<CObString>(shortAr); }), "archive " + std::to_string(CArchiveException::endOfFile));
}

TEST_F(ArchiveRecords, CObStringOperations)
{
    CObString abc("abc");
    CObString left = abc.Left(2);
    EXPECT_STREQ(left, "ab");
    EXPECT_STREQ(abc, "abc");
    EXPECT_STREQ(abc + "d", "abcd");
    EXPECT_STREQ("z" + abc, "zabc");
    EXPECT_STREQ(abc + '!', "abc!");
    EXPECT_STREQ(abc + left, "abcab");
    EXPECT_STREQ(abc.Mid(1), "bc");
    EXPECT_STREQ(abc.Right(1), "c");
    // The argument is a set whose order does not matter: 'a' and 'b' belong to it and 'c' ends the
    // span.
    EXPECT_STREQ(abc.SpanIncluding("ba"), "ab");
    CObString x('x', 3);
    x += "y";
    x += 'z';
    EXPECT_STREQ(x, "xxxyz");
    // 0x20AC is the euro sign, which Windows-1252 stores as the single byte 0x80.
    const unsigned short wide[] = {0x20AC, 'a', 0};
    x = wide;
    // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_STREQ(x, "\x80" "a");
}

TEST_F(ArchiveRecords, StringPoolSharesTextsByIndex)
{
    // Must hold the 65535-character text read below along with the others.
    MemoryPool arena(200000);
    DObject::UseMemoryPool(&arena);
    DObject::SetBlockAlloc(1);
    ArchiveWriter w;
    WritePooledIndex(w, 0, "name");
    WritePooledIndex(w, 0);
    WritePooledIndex(w, -1);
    // Index 7 lies past the single entry present, so the text is expected at the next free index,
    // 1, where the following record finds it.
    WritePooledIndex(w, 7, "appended");
    WritePooledIndex(w, 1);
    // MFC writes a length below 255 in one byte, a longer one as 0xFF and 16 bits, and one that
    // does not fit there as 0xFF, 0xFFFF and 32 bits. These two lengths are the first to need the
    // longer forms at 255 and the full 16-bit value at 65535.
    std::string s255(255, 'a');
    std::string s65535(65535, 'b');
    WritePooledIndex(w, 2, s255.c_str());
    WritePooledIndex(w, 3, s65535.c_str());
    CArchive& in = Load(w);
    StringPool pool(0);
    const char* first = pool.Load(in);
    EXPECT_STREQ(first, "name");
    EXPECT_TRUE(arena.Contains(first));
    // Both sides are pointers, so this compares addresses: a repeated index returns the same text,
    // not an equal copy. The comparisons with s255 and s65535 below compare characters, as those
    // are std::string.
    EXPECT_EQ(pool.Load(in), first);
    EXPECT_EQ(pool.Load(in), nullptr);
    const char* appended = pool.Load(in);
    EXPECT_STREQ(appended, "appended");
    EXPECT_EQ(pool.Load(in), appended);
    EXPECT_EQ(pool.Load(in), s255);
    EXPECT_EQ(pool.Load(in), s65535);
    EXPECT_EQ(pool.GetCount(), 4);
    DObject::UseMemoryPool(nullptr);
}

TEST_F(ArchiveRecords, StringPoolRefusesMalformedEntries)
{
    MemoryPool arena(EObject::kProjectBlockSize);
    DObject::UseMemoryPool(&arena);
    DObject::SetBlockAlloc(1);
    // Numbers are little-endian. In order: index -2, below the -1 that stands for null; a length
    // of 5 with two characters; a 32-bit length of 4294967295 with no text; a length of 0x100000,
    // or 1048576, with no text; and an index cut after two of its four bytes.
    const struct {
        std::vector<BYTE> bytes;
        std::string thrown;
    } cases[] = {
        {{0xFE, 0xFF, 0xFF, 0xFF}, "archive " + std::to_string(CArchiveException::badIndex)},
        {{0, 0, 0, 0, 5, 'a', 'b'}, "archive " + std::to_string(CArchiveException::endOfFile)},
        {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "archive " + std::to_string(CArchiveException::endOfFile)},
        {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00}, "archive " + std::to_string(CArchiveException::endOfFile)},
        {{0, 0}, "archive " + std::to_string(CArchiveException::endOfFile)},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> data = c.bytes;
        CMemFile in(data.data(), static_cast<UINT>(data.size()));
        CArchive ar(&in, CArchive::load);
        StringPool pool(0);
        EXPECT_EQ(Thrown([&] { pool.Load(ar); }), c.thrown);
        // A refused entry must not be counted, or later indexes would shift.
        EXPECT_EQ(pool.GetCount(), 0);
    }
    DObject::UseMemoryPool(nullptr);

    // A pool made for storing refuses to load whatever the record says; even the null index -1
    // raises the alert and the user exception.
    StringPool storing(1);
    ArchiveWriter w;
    WritePooledIndex(w, -1);
    CArchive& in = Load(w);
    EXPECT_EQ(Thrown([&] { storing.Load(in); }), "user");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Alert: StringPool::Load on storing StringPool");
}

TEST_F(ArchiveRecords, FilePathReadsItsFolders)
{
    ArchiveWriter w;
    // "sound" has no closing separator and has to stay that way, whereas AddDir appends one to a
    // folder it is given.
    const char* folders[] = {"data\\", "..\\shared\\", "C:\\Presentations\\", "/srv/media/", "sound"};
    WriteFilePath(w, {folders[0], folders[1], folders[2], folders[3], folders[4]});
    CArchive& in = Load(w);
    FilePath* path = ArchiveOwnership::ReadRoot<FilePath>(in);
    ASSERT_NE(path, nullptr);
    // Folders from the archive are kept as they are, wherever they lead.
    ASSERT_EQ(path->GetPathList()->GetCount(), 5);
    POSITION pos = path->GetPathList()->GetHeadPosition();
    for (const char* folder : folders)
        EXPECT_STREQ(*static_cast<CObString*>(path->GetPathList()->GetNext(pos)), folder);
    DObject::Kill(path);
}

TEST_F(ArchiveRecords, FilePathRefusesOldAndUnknownVersions)
{
    // Version 1 is refused with a message to the user, version 4 without one. The boxes are
    // cleared in each pass because the hook keeps appending to the same list.
    for (short version : {1, 4}) {
        SchemaVersionRegistry::ResetAll();
        boxes.clear();
        ArchiveWriter w;
        WriteFilePath(w, {}, version);
        CArchive& in = Load(w);
        EXPECT_EQ(ThrownInArena([&] { ArchiveOwnership::ReadRoot<FilePath>(in); }), "not supported");
        EXPECT_EQ(boxes, version == 1 ? std::vector<std::string>{"Alert: Old CAR/CAS file is incompatible"}
                                       : std::vector<std::string>{});
    }
}

TEST_F(ArchiveRecords, SourceFileReadsItsName)
{
    // Both versions yield the name unchanged, folder and backslash included; version 3 below is
    // refused.
    for (short version : {1, 2}) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        WriteSourceFile(w, "frames\\walk.bmp", version);
        WriteSourceFile(w, "second.bmp", version);
        CArchive& in = Load(w);
        SourceFile* a = ArchiveOwnership::ReadRoot<SourceFile>(in);
        SourceFile* b = ArchiveOwnership::ReadRoot<SourceFile>(in);
        ASSERT_TRUE(a && b);
        EXPECT_STREQ(a->GetName(), "frames\\walk.bmp");
        EXPECT_STREQ(b->GetName(), "second.bmp");
        DObject::Kill(a);
        DObject::Kill(b);
    }
    SchemaVersionRegistry::ResetAll();
    ArchiveWriter w;
    WriteSourceFile(w, "x", 3);
    CArchive& in = Load(w);
    EXPECT_EQ(ThrownInArena([&] { ArchiveOwnership::ReadRoot<SourceFile>(in); }), "not supported");
}

TEST(FilePath, AddDirAndSearch)
{
    // VIVLET_HOME must be set, as a path cannot be built from the null that getenv returns
    // otherwise.
    std::filesystem::path home = getenv("VIVLET_HOME");
    std::filesystem::create_directories(home / "Data");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // search.
    std::ofstream(home / "Data" / "Walk.KWC") << "x";
    std::ofstream(home / "here.txt") << "x";
    // Names are also looked up in the current folder, which this changes for the whole process.
    std::filesystem::current_path(home);

    FilePath path;
    CString found;
    EXPECT_EQ(path.SearchFile("walk.kwc", found), -1);
    EXPECT_STREQ(path.GetFirstFilePath(), "");

    // AddDir does not take in an empty folder, so the test still owns this object and kills it
    // itself; the folders added below are left to the path.
    auto* empty = new CObString("");
    path.AddDir(empty);
    path.AddDir(nullptr);
    EXPECT_EQ(path.GetPathList()->GetCount(), 0);
    DObject::Kill(empty);

    path.AddDir(new CObString("missing"));
    path.AddDir(new CObString((home.string() + "/data\\").c_str()));
    // "missing" has gained a closing backslash, while the second folder already ended in one and
    // is unchanged.
    EXPECT_STREQ(path.GetFirstFilePath(), "missing\\");
    EXPECT_STREQ(*static_cast<CObString*>(path.GetPathList()->GetTail()), (home.string() + "/data\\").c_str());

    // Names made on Windows are found whatever their letter case.
    EXPECT_EQ(path.SearchFile("walk.kwc", found), 0);
    // The result joins the folder and the name as they were given, not as the disk spells them:
    // the file is Data/Walk.KWC.
    EXPECT_STREQ(found, (home.string() + "/data\\walk.kwc").c_str());
    EXPECT_EQ(path.SearchFile("HERE.txt", found), 0);
    EXPECT_STREQ(found, "HERE.txt");
    EXPECT_EQ(path.SearchFile("absent.kwc", found), -1);
}

} // namespace
