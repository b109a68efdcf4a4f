/*
 * Loads page element descriptions from hand-built archive records and checks how the schema
 * version decides which fields arrive and which keep their defaults. The version loops fill the
 * same spec on every pass and make the expected values depend on the version, so a failure points
 * to the schema where a field begins. Other tests go past loading: a value is activated into a
 * TestPage, groups build matrices from those registered on the page, and the setters are tried on
 * objects constructed directly.
 */
#include "pages/DynaEdit.h"
#include "pages/DynaFormattedText.h"
#include "pages/DynaGroup.h"
#include "pages/DynaObject.h"
#include "pages/DynaText.h"
#include "pages/DynaValue.h"
#include "runtime/TransformMatrix.h"
#include "runtime/Value.h"

#include "DescriptionLoad.h"
#include "PageElementRecords.h"
#include "ProjectRecords.h"
#include "TextSourceRecords.h"

#include "../../runtime/tests/TestPage.h"

#include <cstring>

namespace {

using ElementDescriptions = DescriptionLoad;

TEST_F(ElementDescriptions, ObjectRecordsCarryTheBlocksOfTheirSchema)
{
    // Covers each accepted schema. Fields come in steps: dragging at 11, the tiled flag at 12,
    // tile sizes at 13, the group name at 14 and the relative name at 15. At version 12, for
    // example, the object is tiled but its tile width is still 0.
    for (short version = 10; version <= 15; ++version) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        DynaObjectSpec spec;
        spec.version = version;
        spec.name = "Ball";
        spec.x = -5;
        // Too large for 16 bits, and expected back whole: object positions keep their full width,
        // unlike the text positions tested further down.
        spec.y = 70000;
        spec.seqName = "roll";
        spec.toDieSeqName = "burst";
        spec.groupName = "table";
        spec.relativeName = "hand";
        spec.zOrder = 7;
        spec.dragable = 1;
        spec.tiled = 1;
        spec.tiledXSize = 30;
        spec.tiledYSize = 40;
        spec.delay = 500;
        // Sequences are given as writer callbacks. The do-drag sequence is left unset, which is
        // why its getter must return null at every version.
        spec.killSeq = WriteEmptySequence;
        spec.beginDragSeq = WriteEmptySequence;
        WriteDynaObject(w, spec);
        // A second object of the class, which carries no schema word.
        spec.name = "Second";
        WriteDynaObject(w, spec);
        auto* o = Read<DynaObject>(w);
        ASSERT_NE(o, nullptr) << version;
        EXPECT_STREQ(o->GetObjectName(), "Ball");
        EXPECT_STREQ(o->GetElementName(), "Ball");
        EXPECT_EQ(o->GetPosition().x, -5);
        EXPECT_EQ(o->GetPosition().y, 70000);
        EXPECT_EQ(o->GetSeqName(nullptr), "roll");
        EXPECT_EQ(o->GetToDieSeqName(nullptr), "burst");
        EXPECT_EQ(o->GetZOrder(), 7);
        EXPECT_EQ(o->GetDelay(), 500);
        EXPECT_NE(o->GetKillSeq(), nullptr);
        EXPECT_EQ(o->GetRelativeName(nullptr), version >= 15 ? "hand" : "") << version;
        EXPECT_EQ(o->GetGroupName(nullptr), version >= 14 ? "table" : "") << version;
        EXPECT_EQ(o->GetTiledXSize(), version >= 13 ? 30 : 0) << version;
        EXPECT_EQ(o->IsTiled(), version >= 12) << version;
        EXPECT_EQ(o->IsDragable(), version >= 11) << version;
        EXPECT_EQ(o->GetBeginDragSeq() != nullptr, version >= 11) << version;
        EXPECT_EQ(o->GetDoDragSeq(), nullptr);
        // Reading the second object also proves that the first one consumed exactly its own bytes.
        // A field read at the wrong version would shift the stream, and this name would not come
        // out right.
        auto* second = Next<DynaObject>();
        ASSERT_NE(second, nullptr) << version;
        EXPECT_STREQ(second->GetObjectName(), "Second");
    }
}

TEST_F(ElementDescriptions, SchemasOutsideTheirRangesAreRefused)
{
    // Several rows sit directly beside versions that load elsewhere in these tests: objects accept
    // 10 to 15, so 9 and 16 are tried; text loads at 8 and 14, so 7 and 15 are tried; edit 14 and
    // formatted 4 are one past 13 and 3.
    struct Case {
        const char* what;
        std::function<void(ArchiveWriter&)> write;
    } cases[] = {
        {"object 9", [](ArchiveWriter& w) { DynaObjectSpec s; s.version = 9; WriteDynaObject(w, s); }},
        {"object 16", [](ArchiveWriter& w) { DynaObjectSpec s; s.version = 16; WriteDynaObject(w, s); }},
        {"text 7", [](ArchiveWriter& w) { DynaTextSpec s; s.version = 7; WriteDynaText(w, s); }},
        {"text 15", [](ArchiveWriter& w) { DynaTextSpec s; s.version = 15; WriteDynaText(w, s); }},
        {"value 4", [](ArchiveWriter& w) { WriteDynaValue(w, "v", nullptr, 4); }},
        {"group 4", [](ArchiveWriter& w) { DynaGroupSpec s; s.version = 4; WriteDynaGroup(w, s); }},
        {"edit 14", [](ArchiveWriter& w) { DynaEditSpec s; s.version = 14; WriteDynaEdit(w, s); }},
        {"formatted 4", [](ArchiveWriter& w) { DynaFormattedTextSpec s; s.version = 4; WriteDynaFormattedText(w, s); }},
    };
    for (const Case& c : cases) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        c.write(w);
        EXPECT_EQ(Fails(w), RUNTIME_CLASS(CNotSupportedException)) << c.what;
    }
}

TEST_F(ElementDescriptions, TextRecordsAndTheirAccessors)
{
    // The versions lie on different sides of the field thresholds: 8 has no group name, 11 has the
    // group name and line limit but no colour, and 14 has everything checked here.
    for (short version : {8, 11, 14}) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        DynaTextSpec spec;
        spec.version = version;
        spec.name = "Score";
        // Both coordinates exceed a signed 16-bit value to show the truncation: 70000 - 65536
        // gives 4464, and 40000 - 65536 gives -25536.
        spec.x = 70000;
        spec.y = 40000;
        spec.alignment = -2;
        spec.zOrder = 3;
        spec.maxwidth = 200;
        spec.maxlines = 4;
        spec.linespacing = 2;
        spec.colour[0] = 1;
        // This is the red value read back below; the colour entry before it is not one of the
        // three components.
        spec.colour[1] = 10;
        spec.colour[2] = 20;
        spec.colour[3] = 30;
        spec.rotate = 90;
        spec.format = "%d";
        spec.groupName = "board";
        spec.relativeName = "player";
        WriteDynaText(w, spec);
        auto* t = Read<DynaText>(w);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->GetTextName(), "Score");
        EXPECT_EQ(t->GetPosition().x, 4464) << "the low 16 bits";
        EXPECT_EQ(t->GetPosition().y, -25536);
        EXPECT_EQ(t->GetAlignmentValue(), -2) << "sign-extended";
        // The raw alignment of -2 is kept as it is, while this accessor maps it to an enumerator,
        // here Left.
        EXPECT_EQ(t->GetAligment(), TextObjectNS::Left);
        EXPECT_EQ(t->GetZOrder(), 3);
        EXPECT_EQ(t->GetFont(), nullptr);
        EXPECT_EQ(t->GetGroupName(nullptr), version >= 9 ? "board" : "");
        EXPECT_EQ(t->GetMaxlines(), version >= 11 ? 4 : 0);
        EXPECT_EQ(t->GetRotate(), version >= 14 ? 90 : 0);
        EXPECT_EQ(t->GetRelativeName(nullptr), version >= 14 ? "player" : "");
        // Starting values that the record does not contain, so an untouched output can be told
        // from one that was filled.
        BYTE r = 99, g = 99, b = 99;
        EXPECT_EQ(t->GetColor(r, g, b), version >= 12);
        EXPECT_EQ(r, version >= 12 ? 10 : 99) << "the bytes are filled only with colour";
    }
}

TEST_F(ElementDescriptions, TextColourSetter)
{
    DynaText text("T");
    EXPECT_STREQ(text.GetTextName(), "T");
    BYTE r = 1, g = 2, b = 3;
    // With the flag false, GetColor reports no colour and leaves the caller's bytes alone, so r
    // stays 1 and does not become 7.
    text.SetColor(false, 7, 8, 9);
    EXPECT_FALSE(text.GetColor(r, g, b));
    EXPECT_EQ(r, 1);
    text.SetColor(true, 7, 8, 9);
    EXPECT_TRUE(text.GetColor(r, g, b));
    EXPECT_EQ(b, 9);
}

TEST_F(ElementDescriptions, ValueActivatesIntoThePage)
{
    ArchiveWriter w;
    // The value itself is written by a nested callback, as a record inside the DynaValue record.
    WriteDynaValue(w, "Lives", [](ArchiveWriter& a) { WriteValue(a, 3); });
    auto* v = Read<DynaValue>(w);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->GetElementName(), "Lives");
    TestPage page;
    // Activation is the step that puts the loaded value into the page under the element's name;
    // the lookup below finds it by that name.
    v->ActivateElement(&page);
    EXPECT_EQ(page.GetValue("Lives"), 3);
}

TEST_F(ElementDescriptions, GroupsMakeProductsOrTranslations)
{
    ArchiveWriter w;
    DynaGroupSpec product;
    product.name = "Both";
    product.matrixName1 = "A";
    product.matrixName2 = "B";
    // This offset must not show up in the product: with both matrices found, the result comes from
    // A and B alone.
    product.x = 5;
    product.changedSeq1 = WriteEmptySequence;
    WriteDynaGroup(w, product);
    DynaGroupSpec single;
    single.name = "One";
    single.matrixName1 = "A";
    single.x = 11;
    single.y = -4;
    WriteDynaGroup(w, single);
    auto* both = Read<DynaGroup>(w);
    auto* one = Next<DynaGroup>();
    ASSERT_TRUE(both && one);
    EXPECT_NE(both->GetChangedSeq1(), nullptr);
    EXPECT_EQ(one->GetChangedSeq1(), nullptr);

    TestPage page;
    // Groups refer to matrices by name, so these must be named and added to the page before
    // MakeMatrix runs.
    auto* a = new TransformMatrix(100, 0);
    a->SetName("A");
    auto* b = new TransformMatrix(0, 7);
    b->SetName("B");
    page.AddTransformMatrix(a);
    page.AddTransformMatrix(b);

    // MakeMatrix hands a new matrix to the caller, who has to delete it. It bears the name of the
    // group, not of either source.
    std::unique_ptr<TransformMatrix> m(both->MakeMatrix(&page));
    EXPECT_STREQ(m->GetName(), "Both");
    int x = 1, y = 1;
    m->Apply(x, y);
    // 1 + 100 from A plus 0 from B. Had the group's own offset of 5 been applied too, this would
    // be 106.
    EXPECT_EQ(x, 101);
    EXPECT_EQ(y, 8);

    std::unique_ptr<TransformMatrix> t(one->MakeMatrix(&page));
    EXPECT_STREQ(t->GetName(), "One");
    // Starting from the origin makes the result equal to the translation itself.
    x = y = 0;
    t->Apply(x, y);
    EXPECT_EQ(x, 11) << "only one matrix name: the translation";
    EXPECT_EQ(y, -4);
}

TEST_F(ElementDescriptions, GroupWhoseMatrixIsMissingFallsBackToItsTranslation)
{
    DynaGroupSpec spec;
    spec.matrixName1 = "A";
    spec.matrixName2 = "Nowhere";
    spec.x = 3;
    ArchiveWriter w;
    WriteDynaGroup(w, spec);
    auto* g = Read<DynaGroup>(w);
    ASSERT_NE(g, nullptr);
    // No matrix is added to this page, so neither name can be resolved. MakeMatrix still returns a
    // usable matrix, built from the group's own offset of 3.
    TestPage page;
    std::unique_ptr<TransformMatrix> m(g->MakeMatrix(&page));
    int x = 0, y = 0;
    m->Apply(x, y);
    EXPECT_EQ(x, 3);
}

TEST_F(ElementDescriptions, EditRecordsOfOldSchemasHaveOnlyTheCommonFields)
{
    // Versions 2 and 3 give the same results, and only 13 delivers the further fields.
    for (short version : {2, 3, 13}) {
        SchemaVersionRegistry::ResetAll();
        DynaEditSpec spec;
        spec.version = version;
        spec.name = "Year";
        spec.maxwidth = 200;
        spec.maxChars = 4;
        spec.textName = "YearText";
        spec.caretName = "Caret";
        spec.enterSeq = WriteEmptySequence;
        spec.changedSeq = WriteEmptySequence;
        spec.nofocusSeq = WriteEmptySequence;
        spec.inSeq = WriteEmptySequence;
        spec.autoHScroll = 1;
        spec.startWithInsert = 1;
        spec.formatted = 1;
        spec.flow1 = 1;
        spec.minRange = 1900;
        spec.maxRange = 2100;
        spec.nextEntryField = "Month";
        spec.prevEntryField = "Day";
        spec.editmark = "Mark";
        ArchiveWriter w;
        WriteDynaEdit(w, spec);
        auto* e = Read<DynaEdit>(w);
        ASSERT_NE(e, nullptr);
        const bool all = version == 13;
        EXPECT_STREQ(e->GetName(), "Year");
        EXPECT_TRUE(e->IsNamed("Year"));
        // Name matching is case-sensitive.
        EXPECT_FALSE(e->IsNamed("year"));
        EXPECT_EQ(e->GetMaxwidth(), 200);
        EXPECT_EQ(e->GetTextName(nullptr), "YearText");
        EXPECT_STREQ(e->GetCaretName(), "Caret");
        EXPECT_NE(e->GetEnterSeq(), nullptr);
        EXPECT_EQ(e->GetMaxChars(), all ? 4 : 0);
        // Without a stored range the limits are the extremes of int, so no number is excluded;
        // zeros here would leave 0 as the only value in range.
        EXPECT_EQ(e->GetMinRange(), all ? 1900 : INT_MIN);
        EXPECT_EQ(e->GetMaxRange(), all ? 2100 : INT_MAX);
        EXPECT_EQ(e->IsFormatted(), all);
        EXPECT_EQ(e->GetFlow1(), all);
        EXPECT_EQ(e->GetAutoHScroll(), all ? 1 : 0);
        EXPECT_EQ(e->GetNextEntryField(nullptr), all ? "Month" : "");
        EXPECT_EQ(e->GetPrevEntryField(nullptr), all ? "Day" : "");
        EXPECT_EQ(e->GetEditmark(nullptr), all ? "Mark" : "");
        EXPECT_EQ(e->GetChangedSeq() != nullptr, all);
        EXPECT_EQ(e->GetNofocusSeq() != nullptr, all);
        EXPECT_EQ(e->GetInSeq() != nullptr, all);
        // Never set in the spec, so it stays null even at version 13, where the other sequences
        // arrive.
        EXPECT_EQ(e->GetOutSeq(), nullptr);
    }
}

TEST_F(ElementDescriptions, FormattedTextRecords)
{
    for (short version : {1, 3}) {
        SchemaVersionRegistry::ResetAll();
        DynaFormattedTextSpec spec;
        spec.version = version;
        spec.name = "Story";
        // Only the low 16 bits survive, which leaves 12.
        spec.x = 65536 + 12;
        spec.y = 20;
        // The components sit above the lowest byte: red is bits 8 to 15 (0x10), green 16 to 23
        // (0x20) and blue 24 to 31 (0x30). The 0xFF at the bottom is kept in the word but belongs
        // to none of them.
        spec.colour = 0x302010FF;
        spec.maxwidth = 300;
        spec.fontName = "Arial";
        spec.relativeName = "Frame";
        spec.vAlignment = 2;
        spec.hAlignment = 1;
        spec.italic = 1;
        spec.size = 18;
        spec.rtf = 1;
        spec.noWrap = 1;
        ArchiveWriter w;
        WriteDynaFormattedText(w, spec);
        auto* f = Read<DynaFormattedText>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->GetTextName(), "Story");
        EXPECT_EQ(f->GetPosition().x, 12);
        EXPECT_EQ(f->GetMaxwidth(), 300);
        EXPECT_EQ(f->GetFontName(nullptr), "Arial");
        EXPECT_EQ(f->GetVAlignment(), 2);
        EXPECT_EQ(f->GetHAlignment(), 1);
        EXPECT_TRUE(f->GetItalic());
        // Bold is not set in the spec, so this shows that the italic flag does not spill into it.
        EXPECT_FALSE(f->GetBold());
        EXPECT_EQ(f->GetSize(), 18);
        EXPECT_TRUE(f->GetRTF());
        EXPECT_EQ(f->GetNoWrap(), version == 3);
        EXPECT_EQ(f->GetRelativeName(nullptr), version >= 2 ? "Frame" : "");
        EXPECT_EQ(f->GetColorWord(), 0x302010FFu);
        BYTE r, g, b;
        f->GetColor(r, g, b);
        EXPECT_EQ(r, 0x10);
        EXPECT_EQ(g, 0x20);
        EXPECT_EQ(b, 0x30);
    }
}

TEST_F(ElementDescriptions, FormattedTextSetters)
{
    DynaFormattedText f("New");
    // The size given by the constructor when no record supplies one.
    EXPECT_EQ(f.GetSize(), 12);
    f.SetFontName("Courier");
    // A second call replaces the earlier font name.
    f.SetFontName("Times");
    EXPECT_EQ(f.GetFontName(nullptr), "Times");
    f.SetColor(1, 2, 3);
    // The setter packs in the same layout as the records: 1 goes to bits 8 to 15, 2 to bits 16 to
    // 23 and 3 to the top byte, while the lowest byte of this new object is 0.
    EXPECT_EQ(f.GetColorWord(), 0x03020100u);
}

} // namespace
