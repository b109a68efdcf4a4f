#include "win32/AtomTable.h"
#include "win32/Windows.h"

#include "HelperChild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <set>
#include <string>
#include <vector>

using namespace vivlet;

namespace {

std::string ReadTable()
{
    std::ifstream in(RuntimeFolder() + "/atoms", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(GlobalAtom, NamesAreCountedAndFoundWithoutRegardToCase)
{
    ATOM a = GlobalAddAtom("Ferrovanta_StartFile /tmp/a");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtom("FERROVANTA_startfile /tmp/A"), a);
    EXPECT_EQ(GlobalFindAtom("ferrovanta_startfile /tmp/a"), a);
    ATOM b = GlobalAddAtom("other");
    EXPECT_NE(b, a);

    char name[256];
    EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 27u);
    EXPECT_STREQ(name, "Ferrovanta_StartFile /tmp/a");
    EXPECT_EQ(GlobalGetAtomName(a, name, 5), 4u);
    EXPECT_STREQ(name, "Ferr");

    // Added twice, so it stays until the second delete.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("Ferrovanta_StartFile /tmp/a"), a);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("Ferrovanta_StartFile /tmp/a"), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GlobalDeleteAtom(a), a);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 0u);
    // The freed number is given again.
    EXPECT_EQ(GlobalAddAtom("third"), a);
}

TEST(GlobalAtom, RefusesNamesOutsideOneTo255Characters)
{
    EXPECT_EQ(GlobalAddAtom(""), 0);
    EXPECT_EQ(GlobalAddAtom(nullptr), 0);
    EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(GlobalAddAtom(std::string(255, 'x').c_str()), 0);
}

// The names that go on after a prefix go whole, whatever their counts; the prefix alone, names
// that merely hold it and the other names stay, under their numbers.
TEST(GlobalAtom, NamesExtendingAPrefixAreRemovedTogether)
{
    const char* gone[] = { "Lead: one", "LEAD: two", "lead: one/two" };
    const char* kept[] = { "Lead: ", "Lead:", "A Lead: one", "other" };
    std::vector<ATOM> keptAtoms;
    for (const char* name : kept)
        keptAtoms.push_back(GlobalAddAtom(name));
    for (const char* name : gone)
        ASSERT_NE(GlobalAddAtom(name), 0);
    ASSERT_NE(GlobalAddAtom(gone[0]), 0);
    EXPECT_EQ(GlobalDeleteAtomsExtending("lead: "), 3u);
    for (const char* name : gone)
        EXPECT_EQ(GlobalFindAtom(name), 0) << name;
    for (size_t i = 0; i < keptAtoms.size(); ++i)
        EXPECT_EQ(GlobalFindAtom(kept[i]), keptAtoms[i]) << kept[i];
    EXPECT_EQ(GlobalDeleteAtomsExtending("lead: "), 0u);
}

// A sweep of leftovers keeps the atoms that a running process owns, stopped or not, and takes
// those of an ended process with its record and its lock file, as it takes names no record
// claims.
TEST(GlobalAtom, ASweepKeepsTheAtomsOfARunningOwnerOnly)
{
    const std::string owners = "Lead owner ";
    Child owner({ "own", owners, "lead: mine", "LEAD: Second" });
    ASSERT_EQ(owner.ReadLine(), "owned");
    ASSERT_NE(GlobalAddAtom("lead: unclaimed"), 0);
    // The record of an owner whose lock file is gone.
    ASSERT_NE(GlobalAddAtom(SharedAtomTable::OwnerRecord(owners, "0123456789abcdef", { "lead: stale" }).c_str()), 0);
    ASSERT_NE(GlobalAddAtom("lead: stale"), 0);
    auto records = [&] {
        size_t n = 0;
        for (const AtomEntry& e : ParseAtomTable(ReadTable()))
            n += e.name.rfind(owners, 0) == 0;
        return n;
    };
    auto lockFiles = [] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder()))
            n += entry.path().filename().string().rfind("atoms.owner-", 0) == 0;
        return n;
    };
    EXPECT_EQ(lockFiles(), 1u);

    ASSERT_EQ(kill(owner.Pid(), SIGSTOP), 0);
    EXPECT_EQ(GlobalDeleteAtomsExtending("lead: ", owners), 2u);
    EXPECT_EQ(GlobalFindAtom("lead: unclaimed"), 0);
    EXPECT_EQ(GlobalFindAtom("lead: stale"), 0);
    EXPECT_NE(GlobalFindAtom("Lead: mine"), 0);
    EXPECT_NE(GlobalFindAtom("lead: second"), 0);
    EXPECT_EQ(records(), 1u);
    EXPECT_EQ(GlobalDeleteAtomsExtending("lead: ", owners), 0u);

    owner.Kill();
    EXPECT_EQ(GlobalDeleteAtomsExtending("lead: ", owners), 2u);
    EXPECT_EQ(GlobalFindAtom("lead: mine"), 0);
    EXPECT_EQ(GlobalFindAtom("lead: second"), 0);
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(lockFiles(), 0u);

    // This process's own; without an owner prefix every name that goes on after the prefix goes.
    {
        const GlobalAtomOwner mine(owners, { "lead: own" });
        ASSERT_NE(mine.Atom(), 0);
        ASSERT_NE(GlobalAddAtom("lead: own"), 0);
        EXPECT_EQ(GlobalDeleteAtomsExtending("lead: ", owners), 0u);
        EXPECT_TRUE(mine.Kept());
        EXPECT_EQ(GlobalDeleteAtomsExtending("lead: "), 1u);
        EXPECT_EQ(GlobalFindAtom("lead: own"), 0);
    }
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(lockFiles(), 0u);
}

TEST(GlobalAtom, OneTablePerUserAcrossProcesses)
{
    ATOM mine = GlobalAddAtom("first");
    Child child({ "atoms", "FIRST", "second" });
    EXPECT_EQ(child.ReadLine(), std::to_string(mine));
    std::string second = child.ReadLine();
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(std::to_string(GlobalFindAtom("Second")), second);

    Child registrar({ "register", "Ferrovanta_StartFile ", "another message" });
    EXPECT_EQ(registrar.ReadLine(), std::to_string(RegisterWindowMessage("ferrovanta_startfile ")));
    EXPECT_EQ(registrar.ReadLine(), std::to_string(RegisterWindowMessage("ANOTHER MESSAGE")));
}

TEST(GlobalAtom, DamagedTableLinesAreLeftOut)
{
    struct Case {
        const char* contents;
        size_t entries;
    } cases[] = {
        { "C000 1 41\n", 1 },
        { "C000 1 41\nC001 2 4242\n", 2 },
        { "C000 1 41", 0 },                  // last line not written whole
        { "C000 1 41\nC000 1 42\n", 1 },     // number repeated
        { "C000 1 41\nC001 1 61\n", 1 },     // name repeated in another case
        { "BFFF 1 41\n", 0 },                // below the first number
        { "C000 0 41\n", 0 },                // count 0
        { "C000 1 4\n", 0 },                 // odd digits
        { "C000 1 4G\n", 0 },
        { "C000 1 0041\n", 0 },              // NUL in the name
        { "C000 99999999999 41\n", 0 },      // count too large
        { "C0000 1 41\n", 0 },
        { "\n\nC000 1 41\n", 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAtomTable(c.contents).size(), c.entries) << c.contents;

    std::vector<AtomEntry> entries = ParseAtomTable("C00A 3 41\nC000 1 FF\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(FormatAtomTable(entries), "C00A 3 41\nC000 1 FF\n");

    // The process table goes on from a damaged file.
    std::ofstream(RuntimeFolder() + "/atoms") << "C000 1 414243\ngarbage\nC001 1";
    EXPECT_EQ(GlobalFindAtom("abc"), 0xC000);
    EXPECT_EQ(GlobalAddAtom("next"), 0xC001);
}

TEST(RegisterWindowMessage, DistinctNamesNeverShareANumber)
{
    std::set<UINT> numbers;
    for (int i = 0; i < 300; ++i)
        numbers.insert(RegisterWindowMessage(("Message " + std::to_string(i)).c_str()));
    EXPECT_EQ(numbers.size(), 300u);
    EXPECT_EQ(*numbers.begin(), 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("Message 7"), RegisterWindowMessage("MESSAGE 7"));
}
