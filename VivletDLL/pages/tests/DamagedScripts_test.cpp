// Archives of scripted pages damaged on purpose: a command that two places own, a text source that
// two commands own, and archives cut at every reference of the first page. Each fails its load
// with the archive error and leaves nothing behind: no arena block, no current project, no release
// the pool had to refuse.
#include "../../runtime/tests/ProjectFixture.h"

#include "ElementCommandRecords.h"
#include "PageRecords.h"
#include "ScriptRecords.h"
#include "TextSourceRecords.h"

#include "core/MemoryPool.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class DamagedScripts : public ProjectFixture {
protected:
    void ExpectCleanFailure(const std::vector<BYTE>& bytes)
    {
        const int refused = MemoryPool::GetRefusedReleases();
        EXPECT_EQ(LoadFailure(bytes), "CArchiveException");
        EXPECT_EQ(Project::GetCurrentProject(), nullptr);
        EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
        EXPECT_EQ(DObject::GetCurrentMemoryPool(), nullptr);
        EXPECT_EQ(MemoryPool::GetRefusedReleases(), refused);
    }

    // The script of the first page: commands that name their elements by pooled strings, a
    // wait, and a named key sequence after its commands.
    static void InitScript(ArchiveWriter& w)
    {
        WriteDynaSeq(w, [&] {
            WriteDynaWait(w, 100);
            WriteDynaTextCom(w, "Title", "Hello");
            WritePooledNameCommand(w, "DynaKillObjectCom", "Sprite", 3, 2);
            WritePooledNameCommand(w, "DynaKillButtonCom", "Go", 3, 2);
        });
    }
    static void KeyScripts(ArchiveWriter& w)
    {
        WriteDynaNamedSeq(w, "F1", [&] {
            WritePooledNameCommand(w, "DynaKillObjectCom", "Help", 3, 2);
            WriteDynaTextCom(w, "Title", "Help");
        });
        WriteDynaNamedSeq(w, "F2", [&] { WriteDynaWait(w, 5); });
    }
};

// A sequence that lists one command twice would delete it twice: the second reference is
// refused as a bad byte is, whether it stands in the same sequence or in another one.
TEST_F(DamagedScripts, ACommandListedTwiceFailsTheLoad)
{
    ArchiveWriter::Ref wait;
    ExpectCleanFailure(WriteScriptedProject([&](ArchiveWriter& w) {
        WriteDynaSeq(w, [&] {
            wait = w.Object("DynaWait");
            WriteDynaComSchema(w);
            w.Schema("DynaWait", 2, 1);
            w.Int(100);
            w.Reference(wait);
        });
    }));
    ExpectCleanFailure(WriteScriptedProject(InitScript, [&](ArchiveWriter& w) {
        WriteDynaNamedSeq(w, "F1", [&] {
            wait = w.Object("DynaWait");
            WriteDynaComSchema(w);
            w.Schema("DynaWait", 2, 1);
            w.Int(5);
        });
        WriteDynaNamedSeq(w, "F2", [&] { w.Reference(wait); });
    }));
    // The same script without the shared command loads and unloads to nothing.
    Project* p = Load(Write(WriteScriptedProject(InitScript, KeyScripts)));
    ASSERT_NE(p, nullptr);
    _AnimateUnload(p);
    loaded.clear();
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
}

// Two commands that name one text source would both delete it: the second reference is refused
// as a bad byte is, for every command that holds a source and whatever the pair.
TEST_F(DamagedScripts, TwoCommandsSharingOneSourceFailTheLoad)
{
    using Writer = std::function<void(ArchiveWriter&, const SourceField&)>;
    const std::vector<std::pair<const char*, Writer>> commands = {
        {"start sound", [](ArchiveWriter& w, const SourceField& name) { WriteDynaStartSound(w, name); }},
        {"stop sound", [](ArchiveWriter& w, const SourceField& name) { WriteDynaStopSound(w, name); }},
        {"wait sound", [](ArchiveWriter& w, const SourceField& name) { WriteDynaWaitSound(w, name); }},
        {"call", [](ArchiveWriter& w, const SourceField& name) { WriteDynaCall(w, "Play", name); }},
    };
    const std::vector<std::pair<size_t, size_t>> pairs = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 1}, {2, 3}, {3, 0}};
    for (const auto& pair : pairs) {
        const size_t first = pair.first, second = pair.second;
        SCOPED_TRACE(std::string(commands[first].first) + " then " + commands[second].first);
        ArchiveWriter::Ref shared;
        const std::vector<BYTE> bytes = WriteScriptedProject([&](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                commands[first].second(w, SourceField([&](ArchiveWriter& w) {
                    shared = WriteProcChoiceString(w, "Tune", {"a.wav", "b.wav"});
                }));
                WriteDynaWait(w, 5);
                commands[second].second(w, SourceField([&](ArchiveWriter& w) { w.Reference(shared); }));
            });
        });
        ExpectCleanFailure(bytes);
    }
    // Each with a source of its own, the same script loads and unloads to nothing.
    Project* p = Load(Write(WriteScriptedProject([&](ArchiveWriter& w) {
        WriteDynaSeq(w, [&] {
            for (const auto& command : commands)
                command.second(w, SourceField([](ArchiveWriter& w) { WriteProcChoiceString(w, "Tune", {"a.wav", "b.wav"}); }));
        });
    })));
    ASSERT_NE(p, nullptr);
    _AnimateUnload(p);
    loaded.clear();
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
}

// A procedure string whose argument is itself, or a new procedure string whose own argument
// refers back to the one that holds it, would hold itself: evaluating it would never end and
// each would delete the other. Either fails the load, and nothing is released twice; an argument
// that refers back to a string read before, outside it, is only referred to.
TEST_F(DamagedScripts, AProcedureStringHoldingItselfFailsTheLoad)
{
    using Argument = std::function<void(ArchiveWriter&, ArchiveWriter::Ref self)>;
    const std::vector<std::pair<const char*, Argument>> arguments = {
        {"itself", [](ArchiveWriter& w, ArchiveWriter::Ref self) { w.Reference(self); }},
        {"a new string referring back",
         [](ArchiveWriter& w, ArchiveWriter::Ref self) {
             WriteProcStringAround(w, "Inner", [&](ArchiveWriter::Ref) { w.Reference(self); });
         }},
        {"a new string referring back to the one that holds it",
         [](ArchiveWriter& w, ArchiveWriter::Ref) {
             WriteProcStringAround(w, "Inner", [&](ArchiveWriter::Ref inner) {
                 WriteProcStringAround(w, "Innermost", [&](ArchiveWriter::Ref) { w.Reference(inner); });
             });
         }},
    };
    for (const auto& argument : arguments) {
        SCOPED_TRACE(argument.first);
        ExpectCleanFailure(WriteScriptedProject([&](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                    WriteProcStringAround(w, "Echo", [&](ArchiveWriter::Ref self) { argument.second(w, self); });
                }));
            });
        }));
    }
    ArchiveWriter::Ref first;
    Project* p = Load(Write(WriteScriptedProject([&](ArchiveWriter& w) {
        WriteDynaSeq(w, [&] {
            WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                first = WriteProcStringAround(w, "Echo", [&](ArchiveWriter::Ref) { WriteSimpString(w, "a.wav"); });
            }));
            WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                WriteProcStringAround(w, "Echo", [&](ArchiveWriter::Ref) { w.Reference(first); });
            }));
        });
    })));
    ASSERT_NE(p, nullptr);
    _AnimateUnload(p);
    loaded.clear();
    EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
}

// Procedure strings nested in one another's arguments: each asks the one inside it again at every
// class up the page's class chain, so a text's cost grows as a power of the nesting. A load takes
// them 8 deep and fails deeper ones cleanly, also where the innermost is a string read before that
// the argument refers back to.
TEST_F(DamagedScripts, ProcedureStringsNestedMoreThanEightDeepFailTheLoad)
{
    // depth procedure strings, each the argument of the one before, around what innermost writes;
    // the outermost's reference.
    std::function<ArchiveWriter::Ref(ArchiveWriter&, int, const std::function<void()>&)> nested =
        [&](ArchiveWriter& w, int depth, const std::function<void()>& innermost) {
            return WriteProcStringAround(w, "Echo", [&](ArchiveWriter::Ref) {
                if (depth > 1)
                    nested(w, depth - 1, innermost);
                else
                    innermost();
            });
        };
    struct Row {
        int before; // the depth of a string read first, which the second refers back to; 0 for none
        int depth;
        bool loads;
    } rows[] = {{0, 8, true}, {0, 9, false}, {0, 40, false}, {4, 4, true}, {4, 5, false}, {8, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.before) + " then " + std::to_string(row.depth));
        const std::vector<BYTE> bytes = WriteScriptedProject([&](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                ArchiveWriter::Ref before;
                if (row.before)
                    WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                        before = nested(w, row.before, [&] { WriteSimpString(w, "a.wav"); });
                    }));
                WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                    nested(w, row.depth, [&] {
                        if (row.before)
                            w.Reference(before);
                        else
                            WriteSimpString(w, "a.wav");
                    });
                }));
            });
        });
        if (!row.loads) {
            ExpectCleanFailure(bytes);
            continue;
        }
        Project* p = Load(Write(bytes));
        ASSERT_NE(p, nullptr);
        _AnimateUnload(p);
        loaded.clear();
        EXPECT_EQ(MemoryPool::GetProcessBlockCount(), 0);
    }
}

// Cut inside the first page at every place a reference starts (and one byte after it): inside
// its sequences, between their commands, after a named sequence's commands, and after the page
// has joined the project's list.
TEST_F(DamagedScripts, CutsAnywhereInTheFirstPageFailCleanly)
{
    std::vector<ArchiveWriter::Mark> marks;
    const std::vector<BYTE> whole = WriteScriptedProject(InitScript, KeyScripts, &marks);
    size_t first = 0, second = 0;
    for (const ArchiveWriter::Mark& mark : marks)
        if (mark.className == "DynaPage")
            (first ? second : first) = mark.offset;
    ASSERT_LT(first, second);
    int cuts = 0;
    for (const ArchiveWriter::Mark& mark : marks) {
        if (mark.offset < first || mark.offset > second + 2)
            continue;
        for (size_t length : {mark.offset, mark.offset + 1, mark.offset + 2}) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            ExpectCleanFailure(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(length)));
            ++cuts;
        }
    }
    EXPECT_GT(cuts, 30);
    EXPECT_NE(Load(Write(whole)), nullptr);
}

} // namespace
