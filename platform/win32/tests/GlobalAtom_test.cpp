#include "win32/AtomTable.h"
#include "win32/FileLock.h"
#include "win32/Windows.h"

#include "HelperChild.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <signal.h>
#include <thread>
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
        EXPECT_EQ(GlobalDeleteAtomsExtending("lead: "), 1u);
        EXPECT_EQ(GlobalFindAtom("lead: own"), 0);
    }
    EXPECT_EQ(records(), 0u);
    EXPECT_EQ(lockFiles(), 0u);
}

// A process that died between making its owner's lock file and entering its record leaves the
// file, which no record names: the sweep removes it, unless a process still holds its lock.
TEST(GlobalAtom, ASweepRemovesTheLockFilesOfOwnersThatEndedBeforeTheirRecords)
{
    SharedAtomTable table("atoms", true);
    const std::string left = table.OwnerLockPath("0123456789abcdef"), held = table.OwnerLockPath("fedcba9876543210");
    {
        const FileLock made(left, FileLock::Mode::Exclusive); // and let go, as its process died
    }
    std::optional<FileLock> holder(std::in_place, held, FileLock::Mode::Exclusive);
    ASSERT_TRUE(holder->Held());
    GlobalAtomOwner running("Lead owner ", { "lead: kept" });
    ASSERT_NE(GlobalAddAtom("lead: kept"), 0);
    GlobalDeleteAtomsExtending("lead: ", "Lead owner ");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_NE(GlobalFindAtom("lead: kept"), 0) << "a running owner's atoms and lock stay";
    holder.reset();
    GlobalDeleteAtomsExtending("lead: ", "Lead owner ");
    EXPECT_FALSE(std::filesystem::exists(held));
    EXPECT_NE(GlobalFindAtom("lead: kept"), 0);
}

// An offer's atoms are taken only whole, by their numbers in their order, and only while their
// owner runs and has not withdrawn them: a late request whose numbers were freed and given to
// another owner's names takes nothing of them, or all of them where they are that owner's whole.
TEST(GlobalAtom, AnOwnersAtomsAreTakenWholeWhileItStillOffersThem)
{
    const std::string owners = "Offer ";
    std::vector<std::string> names;
    auto take = [&](std::vector<ATOM> atoms) { return GlobalTakeOwnedAtoms(owners, atoms, names); };
    {
        GlobalAtomOwner gone(owners, { "part one" });
        ATOM one = GlobalAddAtom("part one");
        ASSERT_NE(one, 0);
        EXPECT_FALSE(gone.Withdraw({ one })) << "not taken";
        EXPECT_FALSE(take({ one })) << "withdrawn";
        EXPECT_EQ(GlobalFindAtom("part one"), 0);

        GlobalAtomOwner next(owners, { "whole a", "whole b" });
        ATOM a = GlobalAddAtom("whole a"), b = GlobalAddAtom("whole b");
        ASSERT_NE(b, 0);
        EXPECT_EQ(a, one) << "the lowest free number comes again";
        struct Case {
            const char* what;
            std::vector<ATOM> atoms;
        } refused[] = { { "first alone", { a } }, { "second alone", { b } }, { "in the other order", { b, a } },
            { "with a third", { a, b, a } }, { "none", {} } };
        for (const Case& c : refused) {
            EXPECT_FALSE(take(c.atoms)) << c.what;
            EXPECT_EQ(GlobalFindAtom("whole a"), a) << c.what;
            EXPECT_EQ(GlobalFindAtom("whole b"), b) << c.what;
        }
        ASSERT_TRUE(take({ a, b }));
        EXPECT_EQ(names, std::vector<std::string>({ "whole a", "whole b" }));
        EXPECT_FALSE(take({ a, b })) << "taken once";
        EXPECT_TRUE(next.Withdraw({ a, b })) << "its owner hears it taken";
    }
    EXPECT_EQ(ReadTable(), "") << "nothing of the offers stays";
    // Atoms of no owner, or of one that ended, are nobody's offer.
    ATOM plain = GlobalAddAtom("plain");
    EXPECT_FALSE(take({ plain }));
    Child owner({ "own", owners, "elsewhere" });
    ASSERT_EQ(owner.ReadLine(), "owned");
    ATOM elsewhere = GlobalFindAtom("elsewhere");
    ASSERT_EQ(kill(owner.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(take({ elsewhere })) << "a stopped owner still waits";
    ASSERT_EQ(GlobalAddAtom("elsewhere"), elsewhere);
    owner.Kill();
    EXPECT_FALSE(take({ elsewhere }));
    EXPECT_EQ(GlobalFindAtom("elsewhere"), elsewhere);
}

// Offers of long names share their first part's atom. A take serves one owner, and each owner
// hears from its own record whether it was taken: the shared atom is counted down once per owner
// that ends, so it stays until the last of them ends. Of two offers of the same names, a take
// serves one.
TEST(GlobalAtom, OwnersSharingAnAtomEachHearTheirOwnOffersFate)
{
    const std::string owners = "Share ";
    std::vector<std::string> names;
    for (bool takenEndsFirst : { true, false }) {
        SCOPED_TRACE(takenEndsFirst);
        std::optional<GlobalAtomOwner> taken(std::in_place, owners, std::vector<std::string> { "lead", "tail a" });
        std::optional<GlobalAtomOwner> other(std::in_place, owners, std::vector<std::string> { "lead", "tail b" });
        const ATOM leadA = GlobalAddAtom("lead"), a = GlobalAddAtom("tail a");
        const ATOM leadB = GlobalAddAtom("lead"), b = GlobalAddAtom("tail b");
        ASSERT_EQ(leadA, leadB);
        ASSERT_TRUE(GlobalTakeOwnedAtoms(owners, { leadA, a }, names));
        EXPECT_FALSE(GlobalTakeOwnedAtoms(owners, { leadA, a }, names)) << "taken once";
        EXPECT_EQ(GlobalFindAtom("lead"), leadA) << "the other offer still holds it";
        GlobalDeleteAtomsExtending("", owners);
        EXPECT_EQ(GlobalFindAtom("lead"), leadA) << "a running owner's claim keeps it from the sweep";
        if (takenEndsFirst) {
            EXPECT_TRUE(taken->Withdraw({ leadA, a }));
            EXPECT_EQ(GlobalFindAtom("lead"), leadB) << "the other offer still holds it";
            EXPECT_FALSE(other->Withdraw({ leadB, b }));
        } else {
            EXPECT_FALSE(other->Withdraw({ leadB, b }));
            EXPECT_EQ(GlobalFindAtom("lead"), 0) << "counted down once per owner";
            EXPECT_TRUE(taken->Withdraw({ leadA, a }));
        }
        EXPECT_EQ(ReadTable(), "");
    }
    GlobalAtomOwner first(owners, { "same", "path" }), second(owners, { "same", "path" });
    const ATOM one = GlobalAddAtom("same"), two = GlobalAddAtom("path");
    ASSERT_EQ(GlobalAddAtom("same"), one);
    ASSERT_EQ(GlobalAddAtom("path"), two);
    ASSERT_TRUE(GlobalTakeOwnedAtoms(owners, { one, two }, names));
    ASSERT_TRUE(GlobalTakeOwnedAtoms(owners, { one, two }, names)) << "each offer is taken once";
    EXPECT_FALSE(GlobalTakeOwnedAtoms(owners, { one, two }, names));
    EXPECT_TRUE(first.Withdraw({ one, two }));
    EXPECT_TRUE(second.Withdraw({ one, two }));
    EXPECT_EQ(ReadTable(), "");
}

// A taker and the owner withdrawing at the same moment: one of them has the atoms, never both,
// and the table keeps nothing of the offer either way.
TEST(GlobalAtom, ATakeAndAWithdrawalNeverBothSucceed)
{
    int takes = 0;
    for (int round = 0; round < 60; ++round) {
        GlobalAtomOwner owner("Race ", { "raced 1", "raced 2" });
        ATOM one = GlobalAddAtom("raced 1"), two = GlobalAddAtom("raced 2");
        ASSERT_NE(two, 0);
        bool took = false;
        std::atomic<bool> go { false };
        std::thread taker([&] {
            std::vector<std::string> names;
            while (!go) {
            }
            took = GlobalTakeOwnedAtoms("Race ", { one, two }, names);
        });
        go = true;
        // Now one, now the other goes first, and at times they meet.
        std::this_thread::sleep_for(std::chrono::microseconds(round % 12 * 150));
        const bool heard = owner.Withdraw({ one, two });
        taker.join();
        ASSERT_EQ(heard, took) << round;
        ASSERT_EQ(ReadTable(), "") << round;
        takes += took;
    }
    std::printf("taken %d of 60\n", takes);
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
