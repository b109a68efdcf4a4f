/*
 * Checks the byte format of the object archive in both directions, and the cause reported when a
 * stream is broken. Streams written as hex are loaded through ReadAll and in several tests rebuilt
 * with ArchiveWriter, which must give the same bytes; other tests store through CArchive and
 * inspect the result. Classes and objects draw their indexes from one count that starts at 1, and
 * the expected tags depend on it. Loaded objects belong to the TestObject list, not to the vectors
 * that name them.
 */
#include "ArchiveTestClasses.h"
#include "ArchiveTestAccess.h"
#include "ArchiveWriter.h"

#include <gtest/gtest.h>

namespace {

class ArchiveTest : public testing::Test {
protected:
    // Runs even when an ASSERT leaves the test body early, so objects left by one test cannot
    // change LiveCount in the next.
    void TearDown() override { TestObject::DeleteAll(); }
};

// The cause of the archive exception that f throws, or -1 when it throws none.
template <class F>
int ArchiveFailure(F f)
{
    // Only CArchiveException is caught. Another exception type passes through and fails the test
    // instead of being taken for -1.
    try {
        f();
    } catch (CArchiveException* e) {
        // The return value is read before the guard's destructor runs, so the cause is fetched
        // while the exception still exists.
        CExceptionGuard guard(e);
        return e->m_cause;
    }
    return -1;
}

TestLeaf* Leaf(CObject* ob)
{
    EXPECT_NE(ob, nullptr);
    EXPECT_TRUE(ob->IsKindOf(RUNTIME_CLASS(TestLeaf)));
    return static_cast<TestLeaf*>(ob);
}

// Each tag form, written by hand from the format, read back, and made again by the writer.
TEST_F(ArchiveTest, NewClassIntroducesTheClassAndItsFirstObject)
{
    // FFFF announces a new class, followed by schema 1, name length 8 and the name, with 16-bit
    // values low byte first. The object's record comes next, here length 2 and "ab", and 0000 is
    // the null reference that ends ReadAll.
    auto bytes = Hex("FFFF 0100 0800 'TestLeaf' 02 'ab' 0000");
    auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Leaf(objects[0])->text, "ab");

    ArchiveWriter w;
    w.Object("TestLeaf");
    w.String("ab");
    w.Null();
    EXPECT_EQ(w.Bytes(), bytes);
}

TEST_F(ArchiveTest, ClassReferenceAndObjectBackReferenceShareOneIndexSpace)
{
    // class 1, object 2, object 3 by class reference 0x8001, back-reference to object 2, null
    auto bytes = Hex("FFFF 0100 0800 'TestLeaf' 01 'x' 0180 01 'y' 0200 0000");
    auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(Leaf(objects[0])->text, "x");
    EXPECT_EQ(Leaf(objects[1])->text, "y");
    EXPECT_EQ(objects[2], objects[0]);

    ArchiveWriter w;
    auto x = w.Object("TestLeaf");
    w.String("x");
    // The class is already known, so the writer must emit the tag 0x8001, bytes 01 80, instead of
    // the name again.
    w.Object("TestLeaf");
    w.String("y");
    w.Reference(x);
    w.Null();
    EXPECT_EQ(w.Bytes(), bytes);
}

TEST_F(ArchiveTest, WideTagCarriesClassAndObjectIndexesIn32Bits)
{
    // FF7F is 0x7FFF, the mark that a 32-bit tag follows. In that tag the top bit marks a class:
    // 01000080 is 0x80000001, class 1, while 02000000 and 03000000 are objects 2 and 3.
    auto bytes = Hex("FFFF 0100 0800 'TestLeaf' 01 'x' FF7F 01000080 01 'y' FF7F 02000000 FF7F 03000000 0000");
    auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(Leaf(objects[1])->text, "y");
    EXPECT_EQ(objects[2], objects[0]);
    EXPECT_EQ(objects[3], objects[1]);

    ArchiveWriter w;
    // Makes the writer use wide tags from index 1, so the form can be tested without first writing
    // thousands of objects.
    w.WideTagsFrom(1);
    auto x = w.Object("TestLeaf");
    w.String("x");
    auto y = w.Object("TestLeaf");
    w.String("y");
    w.Reference(x);
    w.Reference(y);
    w.Null();
    EXPECT_EQ(w.Bytes(), bytes);
}

TEST_F(ArchiveTest, RecordMayReferToTheObjectStillBeingRead)
{
    // After the value 7, the child tag 0200 names object 2, which is the node itself. This works
    // only if an object receives its index before its record is read.
    auto bytes = Hex("FFFF 0100 0800 'TestNode' 0700 0200 0000");
    auto objects = ReadAll(bytes);
    ASSERT_EQ(objects.size(), 1u);
    auto* node = static_cast<TestNode*>(objects[0]);
    EXPECT_EQ(node->value, 7);
    EXPECT_EQ(node->child, node);

    ArchiveWriter w;
    auto n = w.Object("TestNode");
    w.Word(7);
    w.Reference(n);
    w.Null();
    EXPECT_EQ(w.Bytes(), bytes);
}

TEST_F(ArchiveTest, NullReferenceReadsAsNull)
{
    EXPECT_TRUE(ReadAll(Hex("0000")).empty());
}

// The real streams switch to the 32-bit form at index 0x7FFF, for classes and objects alike.
TEST_F(ArchiveTest, IndexesFrom0x7FFFTakeTheWideFormWhenStoring)
{
    std::vector<TestLeaf*> leaves;
    {
        CMemFile file;
        {
            // The archive has its own scope because it buffers: its destructor hands the last
            // bytes to the file before the length is taken.
            CArchive ar(&file, CArchive::store);
            // class 1, objects 2 .. 0x7FFE
            for (int i = 2; i < 0x7FFF; ++i) {
                // The loop makes 0x7FFD leaves, and the last one gets index 0x7FFE, the highest
                // that still fits a narrow tag.
                leaves.push_back(new TestLeaf);
                ar << leaves.back();
            }
            auto* node = new TestNode; // class 0x7FFF, object 0x8000
            auto* node2 = new TestNode; // class reference 0x7FFF, object 0x8001
            node->child = leaves.back();
            node2->child = node;
            ar << node << node2 << static_cast<CObject*>(nullptr);
        }
        std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        // The last 34 bytes start at the introduction of TestNode. The first node has value 0 and
        // the narrow reference FE7F to the last leaf. The second has the wide class tag
        // 0x80007FFF, value 0 and the wide reference 0x8000 to the first node, and the null
        // reference closes the stream.
        std::vector<BYTE> tail(bytes.end() - 34, bytes.end());
        EXPECT_EQ(tail, Hex("FFFF 0100 0800 'TestNode' 0000 FE7F FF7F FF7F0080 0000 FF7F 00800000 0000"));

        auto objects = ReadAll(bytes);
        // 0x7FFD leaves and two nodes; the null reference is not in the vector.
        ASSERT_EQ(objects.size(), 0x7FFFu - 2 + 2);
        auto* readNode2 = static_cast<TestNode*>(objects.back());
        auto* readNode = static_cast<TestNode*>(readNode2->child);
        EXPECT_EQ(readNode, objects[objects.size() - 2]);
        // Index 1 is the class TestLeaf and the first leaf has index 2, so the leaf with index n
        // is at position n - 2.
        EXPECT_EQ(readNode->child, objects[0x7FFE - 2]);
    }
}

TEST_F(ArchiveTest, ExpectedClassIsCheckedForNewObjectsAndBackReferences)
{
    std::vector<BYTE> leafFirst = Hex("FFFF 0100 0800 'TestLeaf' 00 0000");
    EXPECT_EQ(ReadAll(leafFirst, RUNTIME_CLASS(TestLeaf)).size(), 1u);
    // A base class is accepted as the expected class, since a TestLeaf is also a CObject.
    EXPECT_EQ(ReadAll(leafFirst, RUNTIME_CLASS(CObject)).size(), 1u);
    EXPECT_EQ(ArchiveFailure([&] { ReadAll(leafFirst, RUNTIME_CLASS(TestNode)); }), CArchiveException::badClass);
    // The two loads that succeeded left one leaf each, so a third object would have come from the
    // refused load.
    EXPECT_EQ(TestObject::LiveCount(), 2u) << "the refused class was never created";

    // A node whose child must be a node, but refers back to a leaf.
    std::vector<BYTE> copy = Hex("FFFF 0100 0800 'TestLeaf' 00 0200");
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_NE(CArchiveTestAccess::ReadObject(ar, RUNTIME_CLASS(TestLeaf)), nullptr);
    EXPECT_EQ(ArchiveFailure([&] { CArchiveTestAccess::ReadObject(ar, RUNTIME_CLASS(TestNode)); }), CArchiveException::badClass)
        << "a back-reference to a leaf was taken for a node";
}

struct Malformed {
    const char* name;
    std::vector<BYTE> bytes;
    int cause;
};

std::vector<Malformed> MalformedStreams()
{
    // The less obvious cases rest on the shared count. After one leaf, index 1 is the class and
    // index 2 the object, so 0100 fails as an object reference and 0280 fails as a class
    // reference. The name length 4100 is 65, one above the limit.
    std::vector<Malformed> cases = {
        {"empty stream", {}, CArchiveException::endOfFile},
        {"half a tag", Hex("FF"), CArchiveException::endOfFile},
        {"class name cut short", Hex("FFFF 0100 0800 'Test'"), CArchiveException::endOfFile},
        {"record cut short", Hex("FFFF 0100 0800 'TestNode' 07"), CArchiveException::endOfFile},
        {"wide tag cut short", Hex("FF7F 0200"), CArchiveException::endOfFile},
        {"unknown class", Hex("FFFF 0100 0700 'Unknown'"), CArchiveException::badClass},
        {"class name over 64 bytes", Hex("FFFF 0100 4100"), CArchiveException::badClass},
        {"class name with a NUL", Hex("FFFF 0100 0900 'TestLeaf' 00"), CArchiveException::badClass},
        {"class without serialization", Hex("FFFF FFFF 0700 'CObject'"), CArchiveException::badClass},
        {"wrong schema", Hex("FFFF 0200 0800 'TestLeaf' 00"), CArchiveException::badSchema},
        {"object index not yet given", Hex("0500"), CArchiveException::badIndex},
        {"wide object index not yet given", Hex("FF7F 05000000"), CArchiveException::badIndex},
        {"wide object index 0", Hex("FF7F 00000000"), CArchiveException::badIndex},
        {"class index 0", Hex("0080"), CArchiveException::badIndex},
        {"wide class index 0", Hex("FF7F 00000080"), CArchiveException::badIndex},
        {"class index used as object", Hex("FFFF 0100 0800 'TestLeaf' 00 0100"), CArchiveException::badIndex},
        {"object index used as class", Hex("FFFF 0100 0800 'TestLeaf' 00 0280 00"), CArchiveException::badIndex},
        {"string longer than the stream", Hex("FFFF 0100 0800 'TestLeaf' 05 'ab'"), CArchiveException::endOfFile},
        {"16-bit string length past the end", Hex("FFFF 0100 0800 'TestLeaf' FF 0001 'ab'"), CArchiveException::endOfFile},
        {"huge 32-bit string length", Hex("FFFF 0100 0800 'TestLeaf' FF FFFF FFFFFFFF"), CArchiveException::endOfFile},
        {"wide-string marker", Hex("FFFF 0100 0800 'TestLeaf' FF FEFF 02 'ab'"), CArchiveException::generic},
    };
    // Objects nested deeper than the reader allows.
    std::vector<BYTE> deep = Hex("FFFF 0100 0800 'TestNode' 0000");
    // Each group is a TestNode by class reference with value 0, and the next group is its child.
    // Going ten levels past the limit makes the depth check fail before the bytes run out, which
    // would give endOfFile instead.
    for (int i = 0; i < CArchive::kMaxObjectDepth + 10; ++i)
        for (BYTE b : Hex("0180 0000"))
            deep.push_back(b);
    cases.push_back({"nesting too deep", deep, CArchiveException::generic});
    return cases;
}

TEST_F(ArchiveTest, MalformedStreamsThrowArchiveException)
{
    for (const Malformed& m : MalformedStreams()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(ArchiveFailure([&] { ReadAll(m.bytes); }), m.cause);
        // TearDown runs only once, after the whole loop, so each case clears its own objects.
        TestObject::DeleteAll();
    }
}

TEST_F(ArchiveTest, StringLengthPrefixTakesTheNextWidthAtEachLimit)
{
    struct Case {
        DWORD length;
        const char* prefix;
    };
    // FF leads to a 16-bit length, so 254 is the last length that fits one byte. In the 16-bit
    // field FFFF leads to 32 bits and FFFE marks a wide string, so 0xFFFD is the last length
    // there, and 0xFFFE already takes the 32-bit form.
    for (Case c : {Case{0, "00"}, Case{254, "FE"}, Case{255, "FF FF00"}, Case{0xFFFD, "FF FDFF"},
             Case{0xFFFE, "FF FFFF FEFF0000"}, Case{0xFFFF, "FF FFFF FFFF0000"}, Case{0x10000, "FF FFFF 00000100"}}) {
        SCOPED_TRACE(c.length);
        CString text('q', static_cast<int>(c.length));
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << text;
        }
        std::vector<BYTE> prefix = Hex(c.prefix);
        std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        // Must be an ASSERT: the comparison below would read past the end if the output were
        // shorter than the prefix.
        ASSERT_EQ(bytes.size(), prefix.size() + c.length);
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));

        file.SeekToBegin();
        CArchive in(&file, CArchive::load);
        CString back;
        in >> back;
        EXPECT_EQ(back, text);
    }
}

TEST_F(ArchiveTest, IntegersAreLittleEndianAtFixedWidths)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The plain literal 0x789ABCDE fits an int and so tests that overload. The float 1.5 has
        // the bits 0x3FC00000, stored as 0000C03F.
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<SHORT>(-2) << 0x789ABCDE
           << static_cast<DWORD>(0xF0E0D0C0) << static_cast<LONGLONG>(-3) << 1.5f;
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(bytes, Hex("12 5634 FEFF DEBC9A78 C0D0E0F0 FDFFFFFFFFFFFFFF 0000C03F"));

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    BYTE b;
    WORD w;
    SHORT s;
    int i;
    DWORD d;
    LONGLONG l;
    float f;
    ar >> b >> w >> s >> i >> d >> l >> f;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x789ABCDE);
    EXPECT_EQ(d, 0xF0E0D0C0u);
    EXPECT_EQ(l, -3);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(ar.Read(&b, 1), 0u) << "Read reports the end instead of throwing";
    EXPECT_EQ(ArchiveFailure([&] { ar >> b; }), CArchiveException::endOfFile);
}

// Counts read from a stream are checked against what it still holds, buffered or not.
TEST_F(ArchiveTest, RemainingAtLeastCountsTheBufferAndTheRestOfTheFile)
{
    std::vector<BYTE> bytes(10000, 7);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    // With a 16-byte buffer nearly all of the 10000 bytes are still in the file, so a check that
    // looked at the buffer alone would fail here.
    CArchive ar(&file, CArchive::load, 16);
    EXPECT_TRUE(ar.RemainingAtLeast(10000));
    EXPECT_FALSE(ar.RemainingAtLeast(10001));
    int i = 0;
    ar >> i;
    // The int took 4 bytes, so exactly 9996 remain.
    EXPECT_TRUE(ar.RemainingAtLeast(9996));
    EXPECT_FALSE(ar.RemainingAtLeast(9997));
    // The largest 64-bit count: a check that added it to a position would wrap round and accept
    // it.
    EXPECT_FALSE(ar.RemainingAtLeast(~0ull));
}

TEST_F(ArchiveTest, WriterWritesTheSchemaWordWhileTheRememberedWordIsAtOrBelowTheThreshold)
{
    // The remembered word 2 is not above the threshold 2, so the second call writes it again.
    ArchiveWriter old; // version 2 with threshold 2: before every object
    old.Schema("X", 2, 2);
    old.Schema("X", 2, 2);
    EXPECT_EQ(old.Bytes(), Hex("0200 0200"));

    ArchiveWriter newer; // version 3 with threshold 2: before the first object only
    newer.Schema("X", 3, 2);
    newer.Schema("X", 3, 2);
    newer.Schema("Y", 3, 2);
    // One word is for the first X and one for the first Y. The second X writes nothing, because
    // its remembered 3 is above the threshold.
    EXPECT_EQ(newer.Bytes(), Hex("0300 0300"));
    // A name keeps the version it was first given; another one for X is refused.
    EXPECT_THROW(newer.Schema("X", 4, 2), std::logic_error);
}

TEST_F(ArchiveTest, WriterPoolsStringsByIndex)
{
    ArchiveWriter w;
    w.Pooled("ab");
    w.Pooled(nullptr);
    w.Pooled("cd");
    w.Pooled("ab");
    // A new string is its 32-bit index followed by the text, and a repeated one is the index
    // alone. Null is FFFFFFFF and uses up no index, so "cd" gets 1.
    EXPECT_EQ(w.Bytes(), Hex("00000000 02 'ab' FFFFFFFF 01000000 02 'cd' 00000000"));
}

} // namespace

TEST_F(ArchiveTest, ARecordThatFailsLeavesItsObjectsUnfinishedInnermostFirst)
{
    // A node holding a node whose child is a leaf cut short; a finished leaf before them.
    ArchiveWriter w;
    w.Object("TestLeaf");
    w.String("done");
    w.Object("TestNode");
    w.Word(1);
    w.Object("TestNode");
    w.Word(2);
    w.Object("TestLeaf");
    auto bytes = w.Bytes();
    // A length of 5 with no characters behind it, so the innermost leaf is created but its record
    // cannot be finished.
    bytes.push_back(5);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    // Read on its own first, to show that an object completed before the failure is not listed as
    // unfinished.
    CObject* leaf = CArchiveTestAccess::ReadObject(ar, nullptr);
    EXPECT_FALSE(ar.IsUnfinished(leaf));
    EXPECT_EQ(ArchiveFailure([&] { CArchiveTestAccess::ReadObject(ar, nullptr); }), CArchiveException::endOfFile);
    // The exception leaves the leaf's record first, then the node with value 2, then the outer
    // node with value 1, and the list keeps that order.
    const auto& unfinished = ar.GetUnfinishedObjects();
    ASSERT_EQ(unfinished.size(), 3u);
    EXPECT_TRUE(unfinished[0]->IsKindOf(RUNTIME_CLASS(TestLeaf)));
    EXPECT_EQ(static_cast<TestNode*>(unfinished[1])->value, 2);
    EXPECT_EQ(static_cast<TestNode*>(unfinished[2])->value, 1);
    for (CObject* ob : unfinished)
        EXPECT_TRUE(ar.IsUnfinished(ob));
    EXPECT_FALSE(ar.IsUnfinished(leaf));
}
