/*
 * Builds archive records of page commands by hand, loads them back and checks the class, the
 * command type and the name or text they carry. Records go into an ArchiveWriter; Read loads the
 * first one and Next takes the following one from the same archive, so objects must be fetched in
 * the order they were written. Records with an unacceptable schema go to Fails, which yields the
 * runtime class of the exception raised. Loops that build one archive per pass reset the schema
 * registry first, so that no pass depends on the versions of the one before.
 */
#include "pages/DynaButtonCommands.h"
#include "pages/DynaElementCommands.h"
#include "pages/DynaGroupCommands.h"
#include "pages/DynaPageCommands.h"

#include "core/ContextHelpManager.h"
#include "core/DynaCloneHandler.h"

#include "DescriptionLoad.h"
#include "ElementCommandRecords.h"

#include <functional>

namespace {

using ElementCommands = DescriptionLoad;

TEST_F(ElementCommands, RecordsReadWithTheirTypesAndNames)
{
    // The pooled flag picks both the writer and the base class used for the name check. A new row
    // must match the real base of its class, because the static_cast below is unchecked.
    struct Case {
        const char* className;
        DynaCom::ComType type;
        bool pooled;
        // In these rows threshold is one less than version, except for DynaKillObjectCom, where
        // both are 2.
        short version, threshold;
    } cases[] = {
        {"DynaKillButtonCom", DynaCom::KillButtonCom, true, 3, 2},
        {"DynaKillObjectCom", DynaCom::KillObjectCom, true, 2, 2},
        {"DynaObjectCom", DynaCom::ObjectCom, false, 3, 2},
        {"DynaDialogCom", DynaCom::DialogCom, true, 3, 2},
        {"DynaKillDialogCom", DynaCom::KillDialogCom, true, 3, 2},
        {"DynaKillRadioCom", DynaCom::KillRadioCom, true, 3, 2},
        {"DynaEditCom", DynaCom::EditCom, false, 2, 1},
        {"DynaKillEditCom", DynaCom::KillEditCom, true, 3, 2},
        {"DynaKillBubbleCom", DynaCom::KillBubbleCom, false, 2, 1},
        {"DynaDisableButton", DynaCom::DisableButton, false, 1, 0},
        {"DynaEnableButton", DynaCom::EnableButton, false, 1, 0},
        {"DynaCursorCom", DynaCom::CursorCom, false, 1, 0},
        {"DynaMenuCom", DynaCom::MenuCom, false, 1, 0},
        {"DynaKillMenuCom", DynaCom::KillMenuCom, false, 1, 0},
        {"DynaHelpCom", DynaCom::HelpCom, false, 1, 0},
    };
    for (const Case& c : cases) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        if (c.pooled)
            WritePooledNameCommand(w, c.className, "Thing", c.version, c.threshold);
        else
            WriteSourceNameCommand(w, c.className, "Thing", c.version, c.threshold);
        auto* command = Read<DynaCom>(w);
        // An assertion rather than an expectation, since the lines below dereference the pointer.
        ASSERT_NE(command, nullptr) << c.className;
        EXPECT_EQ(command->GetComType(), c.type) << c.className;
        if (c.pooled)
            EXPECT_STREQ(static_cast<DynaPooledNameCom*>(command)->GetElementName(), "Thing") << c.className;
        else
            EXPECT_EQ(static_cast<DynaSourceNameCom*>(command)->GetName(nullptr), "Thing") << c.className;
    }
    // These two records are written without a name, so only the type is checked. std::pair turns
    // the literals into plain pointers, which gives both entries the same type although the
    // strings differ in length, as the braced list requires.
    for (auto [name, type] : {std::pair{"DynaDisableButtons", DynaCom::DisableButtons},
                              std::pair{"DynaEnableButtons", DynaCom::EnableButtons}}) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        WritePlainCommand(w, name, 2, 1);
        auto* command = Read<DynaCom>(w);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->GetComType(), type);
    }
}

TEST_F(ElementCommands, SchemasOutsideTheirSetsAreRefused)
{
    // The refused numbers are not only those past the end: button 2 fails although 1 and 3 both
    // load in the next test, so the accepted schemas form a set and not a range.
    struct Case {
        const char* what;
        std::function<void(ArchiveWriter&)> write;
    } cases[] = {
        {"button 2", [](ArchiveWriter& w) { WriteDynaButtonCom(w, "B", 2); }},
        {"button 4", [](ArchiveWriter& w) { WriteDynaButtonCom(w, "B", 4); }},
        {"kill button 1", [](ArchiveWriter& w) { WritePooledNameCommand(w, "DynaKillButtonCom", "B", 1, 2); }},
        {"edit 3", [](ArchiveWriter& w) { WriteSourceNameCommand(w, "DynaEditCom", "E", 3, 1); }},
        {"cursor 2", [](ArchiveWriter& w) { WriteSourceNameCommand(w, "DynaCursorCom", "C", 2, 0); }},
        {"text 4", [](ArchiveWriter& w) { WriteDynaTextCom(w, "T", "x", 4); }},
        {"radio 4", [](ArchiveWriter& w) { WriteDynaRadioCom(w, "R", 4); }},
    };
    for (const Case& c : cases) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        c.write(w);
        // Compares runtime class pointers, so the exception must be of exactly this class. A
        // mismatch is reported with its label and the remaining rows still run.
        EXPECT_EQ(Fails(w), RUNTIME_CLASS(CNotSupportedException)) << c.what;
    }
}

TEST_F(ElementCommands, OldButtonAndRadioRecordsCarryTheNameAsAStringObject)
{
    for (short version : {1, 3}) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        WriteDynaButtonCom(w, "Start", version);
        WriteDynaRadioCom(w, "Choice", version);
        auto* button = Read<DynaButtonCom>(w);
        auto* radio = Next<DynaRadioCom>();
        ASSERT_TRUE(button && radio) << version;
        EXPECT_EQ(button->GetName(nullptr), "Start");
        EXPECT_EQ(radio->GetName(nullptr), "Choice");
    }
}

TEST_F(ElementCommands, TextAndBubbleRecords)
{
    ArchiveWriter w;
    WriteDynaTextCom(w, "Score", "42");
    // The second offset of the first line is negative, so reading it back as -2 shows that the
    // sign survives.
    WriteDynaBubbleCom(w, "Hello", {{"first", 1, -2}, {"second", 3, 4}});
    auto* text = Read<DynaTextCom>(w);
    auto* bubble = Next<DynaBubbleCom>();
    ASSERT_TRUE(text && bubble);
    EXPECT_STREQ(text->GetDynaTextName(), "Score");
    EXPECT_EQ(text->GetText(nullptr), "42");
    EXPECT_EQ(bubble->GetName(nullptr), "Hello");
    // The count is asserted before GetHead, which needs a list that is not empty. The head must be
    // the line written first.
    ASSERT_EQ(bubble->GetLines()->GetCount(), 2);
    auto* line = static_cast<DynaBubbleComLine*>(bubble->GetLines()->GetHead());
    EXPECT_EQ(line->GetText(nullptr), "first");
    EXPECT_EQ(line->GetYOffset(), -2);
}

} // namespace
