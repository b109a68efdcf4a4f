/*
 * Button descriptions are written into archive bytes in memory, read back through CArchive and
 * checked through the getters of the resulting object. A ButtonSpec goes through WriteDynaButton
 * into an ArchiveWriter, and ReadAny swaps in a fresh string pool, file and archive before it
 * reads the object. Objects read stay with the fixture until TearDown, so tests only borrow the
 * pointers. Failure takes the same path but turns an exception into its class name. DragRules
 * builds on this and also feeds in key messages, because RestrictDrag depends on the modifier keys
 * held.
 */
#include "ButtonRecords.h"
#include "core/ArchiveOwnership.h"
#include "PageRecords.h"
#include "TextSourceRecords.h"

#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "pages/DynaButton.h"
#include "pages/DynaNameSet.h"
#include "pages/DynaPage.h"
#include "core/SimpString.h"
#include "runtime/Project.h"
#include "win32/InputState.h"
#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Reads button descriptions inside a project's string pool, as a project load does.
class ButtonRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The registry is static state, so versions recorded by an earlier test could otherwise
        // carry over into this one.
        SchemaVersionRegistry::ResetAll();
        project = new Project;
        pool = new StringPool(0);
        project->SetStringPool(pool);
        // Boxes are recorded instead of shown. The result 1 equals IDOK, so the caller goes on as
        // if the box had been confirmed.
        SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        SetMessageBoxHook({});
        DObject::UseMemoryPool(nullptr);
        // The objects are destroyed while the project and its pool still exist, and the project
        // lets go of the pool before the pool is deleted.
        objects.clear();
        project->SetStringPool(nullptr);
        delete pool;
        delete project;
    }

    // Every archive has pooled indexes of its own.
    CObject* ReadAny(ArchiveWriter& w)
    {
        // The project is detached first so that it does not hold a pointer to a deleted pool in
        // between.
        project->SetStringPool(nullptr);
        delete pool;
        pool = new StringPool(0);
        project->SetStringPool(pool);
        // The bytes live in a member because CMemFile works directly on this buffer and the
        // archive on that file; tests may go on reading from ar after this returns.
        bytes = w.Bytes();
        file = std::make_unique<CMemFile>(bytes.data(), UINT(bytes.size()));
        ar = std::make_unique<CArchive>(file.get(), CArchive::load);
        // A null class sets no expectation, so this also reads pages; Read narrows the result with
        // a dynamic_cast and gives null for another class.
        CObject* object = ArchiveOwnership::ReadOwned(*ar, static_cast<const CRuntimeClass*>(nullptr));
        objects.emplace_back(object);
        return object;
    }
    DynaButton_Scripted* Read(ArchiveWriter& w) { return dynamic_cast<DynaButton_Scripted*>(ReadAny(w)); }
    DynaButton_Scripted* Read(const ButtonSpec& spec)
    {
        // The writer can be local, since ReadAny keeps its own copy of the bytes.
        ArchiveWriter w;
        WriteDynaButton(w, spec);
        return Read(w);
    }
    // The exception class the read raises, "" when none.
    std::string Failure(ArchiveWriter& w)
    {
        try {
            Read(w);
        } catch (CException* e) {
            CExceptionGuard guard(e);
            // The load owns what failed; here that is the test.
            for (CObject* unfinished : ar->GetUnfinishedObjects())
                objects.emplace_back(unfinished);
            // The returned string is built from the class name while the guard, and so the
            // exception, is still there.
            return e->GetRuntimeClass()->m_lpszClassName;
        }
        return "";
    }

    Project* project = nullptr;
    StringPool* pool = nullptr;
    std::vector<std::string> boxes;
    std::vector<std::unique_ptr<CObject>> objects;
    std::vector<BYTE> bytes;
    std::unique_ptr<CMemFile> file;
    std::unique_ptr<CArchive> ar;
};

// Schema 13 is the lowest one accepted. Values it carries must come back as written, and the
// others must be 0, empty or null, except the two keep-visible values, whose default is
// kNoKeepVisible.
TEST_F(ButtonRecordsTest, TheOldestRecordLeavesEveryLaterValueAtItsDefault)
{
    ButtonSpec spec;
    spec.version = 13;
    spec.name = "Play";
    spec.x = 12, spec.y = -7, spec.z = 30, spec.keepCursor = 1;
    spec.inactive = "play", spec.active = "play_on", spec.focus = "play_hi", spec.mask = "play_mask";
    spec.disabled = "play_off";
    spec.sequences["ClickSeq"] = WriteEmptySequence;
    DynaButton_Scripted* b = Read(spec);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), "Play");
    EXPECT_EQ(b->GetX(), 12);
    EXPECT_EQ(b->GetY(), -7);
    EXPECT_EQ(b->GetZOrder(), 30);
    EXPECT_EQ(b->GetKeepCursor(), 1);
    EXPECT_STREQ(b->GetInactiveName(nullptr), "play");
    EXPECT_STREQ(b->GetActiveName(nullptr), "play_on");
    EXPECT_STREQ(b->GetFocusName(nullptr), "play_hi");
    EXPECT_STREQ(b->GetMaskName(nullptr), "play_mask");
    EXPECT_STREQ(b->GetDisabledName(nullptr), "play_off");
    EXPECT_NE(b->GetClickSeq(), nullptr);
    EXPECT_EQ(b->GetInSeq(), nullptr);
    EXPECT_EQ(b->GetDragMaxX(), 0);
    EXPECT_EQ(b->GetDownDelay(), 0);
    EXPECT_STREQ(b->GetClickKey(nullptr), "");
    EXPECT_EQ(b->GetDoDragDropFunc(), nullptr);
    EXPECT_EQ(b->GetDragKeepVisible(), DynaButton::kNoKeepVisible);
    EXPECT_EQ(b->GetRDragKeepVisible(), DynaButton::kNoKeepVisible);
    EXPECT_EQ(b->GetDragDirections(), nullptr);
}

TEST_F(ButtonRecordsTest, TheNewestRecordPutsEveryBlockInItsOwnField)
{
    ButtonSpec spec;
    spec.dragGroup = "left group", spec.rDragGroup = "right group", spec.group = "placed";
    // The order is minimum x, minimum y, maximum x, maximum y: drag[0] is read back as GetDragMinX
    // (-5) and drag[3] as GetDragMaxY (8). Neighbouring fields get different values so that a swap
    // shows.
    spec.drag[0] = -5, spec.drag[1] = -6, spec.drag[2] = 7, spec.drag[3] = 8;
    spec.rDrag[0] = -1, spec.rDrag[1] = -2, spec.rDrag[2] = 3, spec.rDrag[3] = 4;
    spec.step[0] = 9, spec.step[1] = 10;
    // The left button's initial delay and repeat delay come first, then the same pair for the
    // right button.
    spec.delays[0] = 500, spec.delays[1] = 100, spec.delays[2] = 300, spec.delays[3] = 50;
    spec.keepVisible = 4, spec.rKeepVisible = 6;
    // Each rule is the right-button flag, the modifier mask and the allowed angles in degrees.
    // Mask 3 is Shift and Ctrl, as in DragRules::Hold.
    spec.rules = {{true, 3, {0, 90}}, {false, 0, {45}}};
    spec.downIgnore = true;
    spec.clickKey = "a", spec.rClickKey = "b", spec.cursor = "hand", spec.relative = "Other";
    spec.layoutInfo = "fill", spec.rActive = "r_on", spec.rlActive = "rl_on";
    spec.checkFunc = "CheckIt", spec.checkParm = "c", spec.doFunc = "DoIt", spec.doParm = "d";
    // The second name of a set is the inactive one, so "p1" is expected there. Names beyond the
    // end of the list, such as the mask, read as empty.
    spec.pressed = [](ArchiveWriter& w) { WriteNameSet(w, {"p0", "p1"}); };
    for (const char* field : {"DownSeq", "RDownSeq", "ClickSeq", "RClickSeq", "CancelClickSeq", "CancelRClickSeq",
                              "DoubleClickSeq", "RDoubleClickSeq", "InSeq", "OutSeq", "BeginDragSeq",
                              "RBeginDragSeq", "CancelDragSeq", "InitSeq", "KillSeq"})
        spec.sequences[field] = WriteEmptySequence;
    DynaButton_Scripted* b = Read(spec);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetDragGroupName(nullptr), "left group");
    EXPECT_STREQ(b->GetRDragGroupName(nullptr), "right group");
    EXPECT_STREQ(b->GetGroupName(nullptr), "placed");
    EXPECT_EQ(b->GetDragMinX(), -5);
    EXPECT_EQ(b->GetDragMaxY(), 8);
    EXPECT_EQ(b->GetRDragMinY(), -2);
    EXPECT_EQ(b->GetRDragMaxX(), 3);
    EXPECT_EQ(b->GetStepX(), 9);
    EXPECT_EQ(b->GetStepY(), 10);
    EXPECT_EQ(b->GetDownInitialDelay(), 500);
    EXPECT_EQ(b->GetDownDelay(), 100);
    EXPECT_EQ(b->GetRDownInitialDelay(), 300);
    EXPECT_EQ(b->GetRDownDelay(), 50);
    EXPECT_EQ(b->GetDragKeepVisible(), 4);
    EXPECT_EQ(b->GetRDragKeepVisible(), 6);
    ASSERT_NE(b->GetDragDirections(), nullptr);
    ASSERT_EQ(b->GetDragDirections()->size(), 2u);
    EXPECT_TRUE((*b->GetDragDirections())[0].RightButton);
    EXPECT_EQ((*b->GetDragDirections())[0].Modifiers, 3);
    EXPECT_EQ((*b->GetDragDirections())[0].Angles, (std::vector<int32_t>{0, 90}));
    EXPECT_TRUE(b->GetDownIgnore());
    // Only the left flag was set, so this catches one flag being read into both fields.
    EXPECT_FALSE(b->GetRDownIgnore());
    EXPECT_STREQ(b->GetClickKey(nullptr), "a");
    EXPECT_STREQ(b->GetRClickKey(nullptr), "b");
    EXPECT_STREQ(b->GetDynaCursorName(nullptr), "hand");
    EXPECT_STREQ(b->GetRelativeName(nullptr), "Other");
    EXPECT_STREQ(SimpString::Char(b->GetLayoutInfo(), nullptr, nullptr), "fill");
    EXPECT_STREQ(b->GetRActiveName(nullptr), "r_on");
    EXPECT_STREQ(b->GetRLActiveName(nullptr), "rl_on");
    EXPECT_STREQ(b->GetCheckDragDropFunc(), "CheckIt");
    EXPECT_STREQ(b->GetDoDragDropFunc(), "DoIt");
    EXPECT_STREQ(SimpString::Char(b->GetDoDragDropFuncParm(), nullptr, nullptr), "d");
    ASSERT_NE(b->GetPressedNameSet(), nullptr);
    EXPECT_STREQ(b->GetPressedNameSet()->GetInactiveName(nullptr), "p1");
    EXPECT_STREQ(b->GetPressedNameSet()->GetMaskName(nullptr), "");
    EXPECT_EQ(b->GetGrayedNameSet(), nullptr);
    const DynaSeq* sequences[] = {b->GetDownSeq(), b->GetRDownSeq(), b->GetClickSeq(), b->GetRClickSeq(),
        b->GetCancelClickSeq(), b->GetCancelRClickSeq(), b->GetDoubleClickSeq(), b->GetRDoubleClickSeq(),
        b->GetInSeq(), b->GetOutSeq(), b->GetBeginDragSeq(), b->GetRBeginDragSeq(), b->GetCancelDragSeq(),
        b->GetInitSeq(), b->GetKillSeq()};
    for (const DynaSeq* s : sequences)
        EXPECT_NE(s, nullptr);
}

TEST_F(ButtonRecordsTest, EverySchemaFrom13To29ReadsItsBlocksAndNoOtherIsAccepted)
{
    // The range runs one past each end: 12 and 30 must be refused, 13 to 29 must load.
    for (short version = 12; version <= 30; ++version) {
        SchemaVersionRegistry::ResetAll();
        ButtonSpec spec;
        spec.version = version;
        spec.name = "Last";
        spec.x = 3, spec.y = 4;
        spec.sequences["OutSeq"] = WriteEmptySequence;
        ArchiveWriter w;
        WriteDynaButton(w, spec);
        // This string is read correctly only if the button consumed exactly its own bytes; a block
        // read too long or too short would shift it.
        WriteSimpString(w, "after");
        if (version < 13 || version > 29) {
            EXPECT_EQ(Failure(w), "CNotSupportedException") << version;
            continue;
        }
        DynaButton_Scripted* b = Read(w);
        ASSERT_NE(b, nullptr) << version;
        // The fields of block 13 come last: any misread block before them shows here.
        EXPECT_STREQ(b->GetName(), "Last") << version;
        EXPECT_EQ(b->GetY(), 4) << version;
        EXPECT_NE(b->GetOutSeq(), nullptr) << version;
        // The archive still stands right behind the button. The string joins the owned objects
        // before the assertions, so a failing one does not leak it.
        SimpString* after = SimpString::ReadSource(*ar);
        objects.emplace_back(after);
        ASSERT_NE(after, nullptr) << version;
        EXPECT_STREQ(after->GetName(), "after") << version;
    }
}

TEST_F(ButtonRecordsTest, APageDescriptionFindsItsButtonsByName)
{
    ArchiveWriter w;
    DynaPageSpec page;
    page.buttons = [](ArchiveWriter& w) {
        ButtonSpec first;
        first.name = "First";
        WriteDynaButton(w, first);
        ButtonSpec second;
        second.name = "Second";
        second.x = 5;
        WriteDynaButton(w, second);
    };
    WriteDynaPage(w, page);
    // The outermost object is a page here, so ReadAny is used; Read would give null.
    auto* description = dynamic_cast<DynaPage*>(ReadAny(w));
    ASSERT_NE(description, nullptr);
    auto* second = dynamic_cast<DynaButton*>(description->SearchButton("Second"));
    ASSERT_NE(second, nullptr);
    // Only the second button sets x to 5, which proves that the name selected it and not merely
    // some button.
    EXPECT_EQ(second->GetX(), 5);
    EXPECT_EQ(description->SearchButton("Third"), nullptr);
}

TEST_F(ButtonRecordsTest, AnObjectOfTheAbstractDescriptionIsAMisuse)
{
    ArchiveWriter w;
    // The record names the class and holds no data. The load must stop at the class itself, first
    // telling the user and then raising CUserException, so both the box and the exception are
    // checked.
    w.Object("DynaButton");
    EXPECT_EQ(Failure(w), "CUserException");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Object of pure virtual class DynaButton in archive");
}

TEST_F(ButtonRecordsTest, AHugeRuleCountIsRefused)
{
    ArchiveWriter w;
    w.Object("DynaButton_Scripted");
    w.Schema("DynaButton_Scripted", 24, 7);
    // This is the largest signed 32-bit count, with no rules behind it. Failure catches only
    // CException, so a std::bad_alloc from reserving that much would escape and fail the test.
    w.Int(0x7FFFFFFF);
    EXPECT_EQ(Failure(w), "CArchiveException");
}

// Drag rules read from a record, with the modifier keys held as the case says.
class DragRules : public ButtonRecordsTest {
protected:
    DynaButton* WithRules(std::vector<DragRuleSpec> rules)
    {
        ButtonSpec spec;
        spec.rules = std::move(rules);
        return Read(spec);
    }
    // Bit 0 is Shift, bit 1 Ctrl and bit 2 Alt. A message goes out for all three keys, down or up,
    // so the result does not depend on what was held before: 3 presses Shift and Ctrl and releases
    // Alt.
    static void Hold(int modifiers)
    {
        const int keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
        for (int bit = 0; bit < 3; ++bit) {
            MSG msg{};
            msg.message = (modifiers >> bit) & 1 ? WM_KEYDOWN : WM_KEYUP;
            msg.wParam = WPARAM(keys[bit]);
            vivlet::ApplyToKeyState(msg);
        }
    }
    // The key state lives outside the fixture, so held keys would leak into later tests.
    void TearDown() override
    {
        Hold(0);
        ButtonRecordsTest::TearDown();
    }
};

// The expected result is the displacement projected on the nearest allowed direction. For (10, 0)
// on 45 degrees the length is 10 * cos 45 = 7.07, which gives 5 along each axis.
TEST_F(DragRules, DisplacementsSnapToTheAllowedDirections)
{
    struct Case {
        int modifiers;
        bool right;
        int dx, dy;
        int wantX, wantY;
    } cases[] = {
        {0, false, 10, 0, 10, 0},  // on an allowed direction
        {0, false, 10, 10, 10, 0}, // exactly between 0 and 90: the lower one
        {0, false, 3, 10, 0, 10},  // 73 degrees: 90
        {0, true, 10, 0, 5, 5},    // below the first allowed angle (45): the first
        {3, false, 10, 3, 0, 3},   // Shift and Ctrl: only the rule for both (90 alone) applies
        {1, false, 10, 3, 10, 3},  // Shift alone: no rule
        {1, true, 10, 0, 10, 0},
    };
    // One rule is for the left button alone, one for the left button with Shift and Ctrl, and one
    // for the right button alone.
    DynaButton* b = WithRules({{false, 0, {0, 90}}, {false, 3, {90}}, {true, 0, {45, 135}}});
    ASSERT_NE(b, nullptr);
    for (const Case& c : cases) {
        Hold(c.modifiers);
        // RestrictDrag changes its arguments in place, so it works on copies and the case keeps
        // its input for the failure message.
        int dx = c.dx, dy = c.dy;
        b->RestrictDrag(c.right, dx, dy);
        EXPECT_EQ(dx, c.wantX) << c.dx << "," << c.dy;
        EXPECT_EQ(dy, c.wantY) << c.dx << "," << c.dy;
    }
}

} // namespace
