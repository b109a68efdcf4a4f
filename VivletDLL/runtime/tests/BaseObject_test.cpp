/*
 * Checks how sprite data gets from a file into an object's pixel store, and who frees what
 * afterwards. The first tests feed record streams straight to the reader and compare the resulting
 * bytes. The next go through a loaded project and follow the load counter, which decides when the
 * file is read and when memory is given back. The last ones load archives with sprite sets of
 * different versions, unload them and require the process's pool block count to return to zero, so
 * they must unload each project they load.
 */
#include "ImageFiles.h"
#include "ProjectFixture.h"
#include "ScreenDataFiles.h"
#include "SpriteSetRecords.h"

#include "runtime/BaseObject.h"

#include "core/KwMemoryStream.h"
#include "core/MemoryPool.h"
#include "mfc/CException.h"

#include <gtest/gtest.h>

namespace {

using ScreenDataFiles::KwcRecord;
using Bytes = std::vector<uint8_t>;

// Gives the tests a way to set the data name, which Load uses to find the file. Tests that read
// from a stream leave it null.
class TestBaseObject : public BaseObject {
public:
    explicit TestBaseObject(const char* dataName = nullptr) { m_dataName = dataName; }

    // The store after reading the content of a sprite data file.
    Bytes Read(uint32_t storeSize, const std::vector<KwcRecord>& records)
    {
        Bytes content = ScreenDataFiles::KwcContent(storeSize, records);
        KwMemoryStream in(content.data(), content.size());
        size_t written = ReadSpriteData(&in);
        // Only the bytes reported as written are copied, so the rest of the store takes no part in
        // the comparison. The copy stays valid after the object is gone.
        return Bytes(GetPixelStore(), GetPixelStore() + written);
    }
};

// A 24-bit bitmap file whose pixel (x, y from the bottom) is (x, y, 7).
Bytes Bitmap(int width, int height)
{
    ImageFiles::Pixels p{ width, height, Bytes(static_cast<size_t>(width) * height * 3) };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The row is flipped so that y counts from the bottom: in an image two rows high, y =
            // 0 goes to row 1. The tests expect the store to begin with that bottom row.
            uint8_t* px = p.At(x, height - 1 - y);
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = 7;
        }
    return ImageFiles::Png(p);
}

// A length given here is kept apart from the real byte count, so a record can announce more than
// it holds, such as 1000 for two bytes.
KwcRecord Raw(Bytes bytes, int64_t length = -1)
{
    KwcRecord r;
    r.raw = std::move(bytes);
    r.rawLength = length;
    return r;
}

// In the cases below, flags 1 stands for an image alone, 2 for a mask alone and 3 for both.
KwcRecord Rec(uint8_t flags, uint8_t format, int16_t width, int16_t height, Bytes image, Bytes mask = {})
{
    KwcRecord r;
    r.flags = flags;
    r.format = format;
    r.width = width;
    r.height = height;
    r.image = std::move(image);
    r.mask = std::move(mask);
    return r;
}

// Builds the bytes expected for chosen columns of one row, with the same pixel formula as Bitmap,
// so a wrong column or row shows up in the values.
Bytes Pixels(int y, std::initializer_list<int> columns)
{
    Bytes out;
    for (int x : columns)
        out.insert(out.end(), { static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7 });
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SpriteData, RecordsFillThePixelStore)
{
    // Each case lists the records and the exact store they must leave. In the ten-pixel row only
    // columns 0, 1, 2, 8 and 9 are stored after the mask bytes; columns 3 to 7 take no room. A 2
    // by 1 record without a bitmap still takes 2 * 1 * 3 = 6 zero bytes, so the record after it
    // starts at offset 6.
    const struct {
        const char* name;
        std::vector<KwcRecord> records;
        Bytes store;
    } cases[] = {
        { "raw bytes", { Raw({ 1, 2, 3 }) }, { 1, 2, 3 } },
        { "image and mask: codes, then the pixels of the stored runs",
            { Rec(3, 1, 10, 1, Bitmap(10, 1), { 0x01, 0xFF, 0xC4, 0x81, 0x00, 0x40 }) },
            Concat({ { 0x01, 0xFF, 0xC4, 0x81, 0x00, 0x40 }, Pixels(0, { 0, 1, 2, 8, 9 }) }) },
        { "a run longer than the row is cut; the next row starts after its bytes",
            { Rec(3, 1, 3, 2, Bitmap(3, 2), { 0x84, 1, 2, 3, 4, 5, 0xC2 }) },
            Concat({ { 0x84, 1, 2, 3, 4, 5 }, Pixels(0, { 0, 1, 2 }), { 0xC2 } }) },
        { "image alone: whole rows", { Rec(1, 1, 2, 2, Bitmap(2, 2)) },
            Concat({ Pixels(0, { 0, 1 }), Pixels(1, { 0, 1 }) }) },
        { "no bitmap still takes its rows", { Rec(1, 1, 2, 1, {}), Raw({ 9 }) },
            { 0, 0, 0, 0, 0, 0, 9 } },
        { "mask alone", { Rec(2, 1, 4, 1, {}, { 0xC3 }) }, { 0xC3 } },
        { "records in order", { Raw({ 5 }), Rec(2, 1, 1, 1, {}, { 0xC0 }) }, { 5, 0xC0 } },
        { "a record past the store is refused", { Raw({ 1, 2 }), Raw(Bytes(40, 3)) },
            { 1, 2 } },
        { "a short payload ends the data", { Raw({ 1, 2 }, 1000) }, { 1, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBaseObject object;
        // The store size of 32 matters to the refused record: 2 bytes are already in, and 40 more
        // would not fit. It is dropped whole, not cut to the space left.
        EXPECT_EQ(object.Read(32, c.records), c.store);
    }
}

TEST(SpriteData, UnreadableImagesRaiseTheUserException)
{
    std::vector<std::string> boxes;
    // The hook stands in for the message box, so the test needs nobody to answer it, and keeps
    // each text for the check at the end.
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        boxes.push_back(text);
        return 1;
    });
    const std::vector<KwcRecord> cases[] = {
        { Rec(1, 2, 2, 1, Bitmap(2, 1)) }, // format 2
        { Rec(1, 1, 2, 1, Bytes{ 'B', 'M', 0, 1, 2 }) }, // no bitmap from the blob
    };
    for (const auto& records : cases) {
        TestBaseObject object;
        try {
            object.Read(64, records);
            // Reached only if the read returned normally, which would mean the unreadable image
            // went unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (CUserException* e) {
            // The exception arrives as a pointer, so it is handed to a guard; leaving the catch
            // block would not free it by itself.
            CExceptionGuard guard(e);
        }
    }
    // The hook holds a reference to boxes, so it is taken out before that vector goes out of
    // scope.
    SetMessageBoxHook({});
    // Two equal texts: each unreadable image shows one box before its exception.
    EXPECT_EQ(boxes, std::vector<std::string>(2, "LiveScreen16M::LoadSprites\nError reading "));
}

TEST(SpriteData, OversizedStoresAndCutStreamsGiveNothing)
{
    TestBaseObject object;
    // The announced size is just below 4 GB while the single record holds one byte. The reader has
    // to turn it down before committing memory, hence the check that the committed size is still
    // 0.
    Bytes huge = ScreenDataFiles::KwcContent(0xFFFFFFF0u, { Raw({ 1 }) });
    KwMemoryStream in(huge.data(), huge.size());
    EXPECT_EQ(object.ReadSpriteData(&in), 0u);
    EXPECT_EQ(object.GetCommittedSize(), 0u);
    // Two bytes are too few for even a 32-bit store size.
    Bytes cut{ 4, 0 };
    KwMemoryStream shortIn(cut.data(), cut.size());
    EXPECT_EQ(object.ReadSpriteData(&shortIn), 0u);
}

class BaseObjectLoad : public ProjectFixture {};

TEST_F(BaseObjectLoad, LoadsOncePerUserAndFreesWithTheLast)
{
    // The object is given the name without the extension; the file on disk carries it.
    Write(ScreenDataFiles::Kwc(16, { Raw({ 4, 5, 6 }) }), "sprites.KWC");
    Project* project = Load(Write(WriteProjectArchive(ProjectSpec{})));
    ASSERT_NE(project, nullptr);
    TestBaseObject object("sprites");
    object.Load(project);
    ASSERT_EQ(object.GetCommittedSize(), 16u);
    EXPECT_EQ(object.GetPixelStore()[2], 6);
    // A second load does not read the file again.
    object.GetPixelStore()[2] = 99;
    object.Load(project);
    EXPECT_EQ(object.GetPixelStore()[2], 99);
    EXPECT_EQ(object.GetLoadCounter(), 2);
    object.Unload();
    // The counter went from 0 to 2 with the two loads, so the first Unload only brings it to 1 and
    // the memory stays. The second reaches 0 and releases it.
    EXPECT_EQ(object.GetCommittedSize(), 16u);
    object.Unload();
    EXPECT_EQ(object.GetCommittedSize(), 0u);
    EXPECT_EQ(object.GetLoadCounter(), 0);
    // The reservation stays and is used again.
    unsigned char* store = object.GetPixelStore();
    object.Load(project);
    EXPECT_EQ(object.GetPixelStore(), store);
    // The address is the old one, but the 6 shows that the content was read from the file again
    // and the 99 is gone.
    EXPECT_EQ(object.GetPixelStore()[2], 6);

    TestBaseObject missing("nothing");
    missing.Load(project);
    EXPECT_EQ(missing.GetCommittedSize(), 0u);
    // A load that finds no file still counts as a use, so it needs its own Unload like a
    // successful one.
    EXPECT_EQ(missing.GetLoadCounter(), 1);
}

// A compressed file whose stream ends in damage (a cut, a wrong checksum) gives no sprite data,
// though the records before the damage came through; the next load tries again.
TEST_F(BaseObjectLoad, ADamagedCompressedFileGivesNothing)
{
    Project* project = Load(Write(WriteProjectArchive(ProjectSpec{})));
    ASSERT_NE(project, nullptr);
    Bytes whole = ScreenDataFiles::Kwc(16, { Raw({ 4, 5, 6 }) });
    Bytes badChecksum = whole;
    // XOR with a non-zero value changes the byte whatever it was, so the damage is certain.
    badChecksum.back() ^= 0x5A;
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        { "checksum", badChecksum },
        { "cut", Bytes(whole.begin(), whole.end() - 3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file, "damaged.KWC");
        TestBaseObject object("damaged");
        object.Load(project);
        EXPECT_EQ(object.GetCommittedSize(), 0u);
        EXPECT_EQ(object.GetPixelStore(), nullptr);
        Write(whole, "damaged.KWC");
        // The failed load was counted too. Without this Unload the next Load would be a second use
        // and would not read the repaired file.
        object.Unload();
        object.Load(project);
        ASSERT_EQ(object.GetCommittedSize(), 16u);
        EXPECT_EQ(object.GetPixelStore()[2], 6);
    }
}

// Sprite sets of an old archive only refer to their frames (the project owns them); those of a
// new archive own theirs. Each set knows which it read, whatever other sets or projects read.
class SpriteSetOwnership : public ProjectFixture {
protected:
    static void Sets(ArchiveWriter& w, std::vector<short> versions)
    {
        for (short version : versions) {
            BaseObjectRecord set;
            set.version = version;
            set.dataName = "sprites";
            // The test versions 3 and 11 lie on either side of 9, so the name tells which kind of
            // set was written. The frame takes the same name and can be looked up by it.
            set.name = version < 9 ? "Old" : "New";
            ObjectPictureRecord frame;
            frame.width = frame.height = 4;
            frame.name = set.name;
            set.pictures.push_back(frame);
            WriteBaseObject(w, set);
        }
    }
    Project* LoadSets(std::vector<short> versions, const char* file)
    {
        ProjectSpec spec;
        spec.version = 17;
        spec.spriteSets = [versions](ArchiveWriter& w) { Sets(w, versions); };
        // The caller gets a project it must unload itself, since the tests count the pool blocks
        // left after that.
        return _AnimateLoad(nullptr, Write(WriteProjectArchive(spec), file).c_str(), -1);
    }
};

TEST_F(SpriteSetOwnership, OldAndNewSetsInOneArchiveOrInTwoProjectsFreeEachFrameOnce)
{
    Project* both = LoadSets({ 3, 11 }, "both.car");
    ASSERT_NE(both, nullptr);
    CObList& sets = both->GetBaseObjectList();
    ASSERT_EQ(sets.GetCount(), 2);
    EXPECT_NE(static_cast<BaseObject*>(sets.GetHead())->Pic("Old"), nullptr);
    EXPECT_NE(static_cast<BaseObject*>(sets.GetTail())->Pic("New"), nullptr);
    _AnimateUnload(both);
    // Zero means that the blocks of sets, frames and project have all come back; a frame that
    // neither the set nor the project freed would still be counted if it came from the pool.
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);

    // The second project is read while the first is still loaded. If ownership hung on the version
    // read last, the first project would then be freed by the wrong rule, so both orders are
    // tried.
    for (bool oldFirst : { true, false }) {
        SCOPED_TRACE(oldFirst ? "old project loaded first" : "new project loaded first");
        Project* first = LoadSets({ short(oldFirst ? 3 : 11) }, "first.car");
        Project* second = LoadSets({ short(oldFirst ? 11 : 3) }, "second.car");
        ASSERT_TRUE(first && second);
        _AnimateUnload(first);
        _AnimateUnload(second);
        EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
    }
}

// Frames of older schemas name the files they were made from, and may share one; none of them
// owns the file records, which go with the project.
TEST_F(SpriteSetOwnership, SourceFilesOfFramesGoWithTheProject)
{
    ProjectSpec spec;
    spec.spriteSets = [](ArchiveWriter& w) {
        BaseObjectRecord set;
        set.name = "Sources";
        // Both frames point to these same two references, which makes them share their source
        // files. They are declared outside the loop because the frames keep their addresses until
        // WriteBaseObject runs.
        ArchiveWriter::Ref data, mask;
        for (const char* name : { "First", "Second" }) {
            ObjectPictureRecord frame;
            frame.version = 13;
            frame.width = frame.height = 4;
            frame.name = name;
            frame.dataSource = &data;
            frame.maskSource = &mask;
            set.pictures.push_back(frame);
        }
        WriteBaseObject(w, set);
    };
    Project* project = _AnimateLoad(nullptr, Write(WriteProjectArchive(spec)).c_str(), -1);
    ASSERT_NE(project, nullptr);
    EXPECT_NE(project->GetBaseObject("Sources")->Pic("Second"), nullptr);
    _AnimateUnload(project);
    // A shared file record freed by neither side would show here as a remaining block.
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
}

} // namespace
