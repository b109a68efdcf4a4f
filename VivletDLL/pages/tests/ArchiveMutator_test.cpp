// The fuzzers' archive mutator: it finds the references a load reads where the writer put them,
// and what it replaces leaves every other reference on its object.
#include "../../runtime/tests/ProjectFixture.h"

#include "ProjectArchiveMutator.h"
#include "ElementCommandRecords.h"
#include "PageRecords.h"
#include "ScriptRecords.h"
#include "TextSourceRecords.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class ArchiveMutatorTest : public ProjectFixture {
protected:
    // A project whose first page calls with procedure strings that share an argument.
    static std::vector<BYTE> Archive(std::vector<ArchiveWriter::Mark>* marks = nullptr)
    {
        return WriteScriptedProject(
            [&](ArchiveWriter& w) {
                WriteDynaSeq(w, [&] {
                    ArchiveWriter::Ref tune;
                    WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                        WriteProcStringAround(w, "Echo", [&](ArchiveWriter::Ref) { tune = WriteSimpString(w, "a.wav"); });
                    }));
                    WriteDynaWait(w, 5);
                    WriteDynaCall(w, "Play", SourceField([&](ArchiveWriter& w) {
                        WriteProcStringAround(w, "Echo", [&](ArchiveWriter::Ref) { w.Reference(tune); });
                    }));
                    WriteDynaTextCom(w, "Title", "Hello");
                });
            },
            {}, marks);
    }

    ProjectArchiveMutator mutator{[this](const uint8_t* data, size_t size) {
        LoadFailure(std::vector<BYTE>(data, data + size));
        for (Project* p : loaded)
            _AnimateUnload(p);
        loaded.clear();
    }};
};

// Each reference as a load sees it: a new object by its class, a reference back by the place of
// its object among the new ones (-1 for null).
struct Seen {
    std::string created;
    int object = -1;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Shape(const ArchiveMutator::References& refs)
{
    std::vector<DWORD> created;
    std::vector<Seen> shape;
    for (const ArchiveMutator::Reference& ref : refs) {
        if (ref.created) {
            shape.push_back({ref.cls->m_lpszClassName, static_cast<int>(created.size())});
            created.push_back(ref.index);
        } else if (ref.cls) {
            shape.push_back({"", static_cast<int>(std::find(created.begin(), created.end(), ref.index) - created.begin())});
        } else {
            shape.push_back({});
        }
    }
    return shape;
}

void PrintTo(const Seen& seen, std::ostream* os)
{
    *os << (seen.created.empty() ? "back " : "new " + seen.created + " ") << seen.object;
}

TEST_F(ArchiveMutatorTest, ReadsEveryReferenceWhereTheWriterPutIt)
{
    std::vector<ArchiveWriter::Mark> marks;
    const std::vector<BYTE> bytes = Archive(&marks);
    const ArchiveMutator::References& refs = mutator.Read(bytes).refs;
    ASSERT_EQ(refs.size(), marks.size());
    for (size_t i = 0; i < refs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(refs[i].begin, marks[i].offset);
        EXPECT_EQ(refs[i].created ? refs[i].cls->m_lpszClassName : "", marks[i].className);
        EXPECT_FALSE(refs[i].wide);
    }
    // The procedure strings' calls are inside the page, inside the project.
    const auto echo = std::find_if(refs.begin(), refs.end(), [](const ArchiveMutator::Reference& r) {
        return r.created && std::string(r.cls->m_lpszClassName) == "ProcString";
    });
    ASSERT_NE(echo, refs.end());
    EXPECT_GE(echo->enclosing.size(), 3u);
    EXPECT_GT(echo->recordEnd, echo->end);
}

// Whatever a plain text source is replaced by (null, a back reference in either form, a copy of
// an earlier one), the load reads the same references after it, each on the same object; those
// that referred to the replaced source refer to its replacement. The class that a removed record
// named first is named again where it is next used.
TEST_F(ArchiveMutatorTest, AReplacementLeavesTheOtherReferencesOnTheirObjects)
{
    const std::vector<BYTE> bytes = Archive();
    const ArchiveMutator::Records records = mutator.Read(bytes);
    const ArchiveMutator::References& refs = records.refs;
    const std::vector<Seen> before = Shape(refs);
    int replaced = 0, whole = 0;
    for (size_t site = 0; site < refs.size(); ++site) {
        if (before[site].created != "SimpString")
            continue;
        const int object = before[site].object;
        const ArchiveMutator::Reference* earlier = nullptr;
        int earlierObject = -1;
        for (size_t i = 0; i < site; ++i)
            if (before[i].created == "SimpString" && refs[i].recordEnd <= refs[site].begin) {
                earlier = &refs[i];
                earlierObject = before[i].object;
            }
        struct Case {
            const char* what;
            const ArchiveMutator::Reference* target;
            bool copy, wide;
            Seen replacement;
        } cases[] = {
            {"null", nullptr, false, false, {}},
            {"back", earlier, false, false, {"", earlierObject}},
            {"wide back", earlier, false, true, {"", earlierObject}},
            {"copy", earlier, true, false, {"SimpString", object}},
        };
        for (const Case& c : cases) {
            // The first text source has no earlier one to refer to or copy.
            if (!c.target && c.what != std::string("null"))
                continue;
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(refs[site].begin));
            std::vector<Seen> expected(before.begin(), before.begin() + static_cast<long>(site));
            expected.push_back(c.replacement);
            const Seen to = c.copy ? Seen{"", object} : Seen{"", c.replacement.object};
            for (size_t i = site + 1; i < before.size(); ++i) {
                Seen seen = before[i];
                if (!seen.created.empty()) {
                    if (!c.copy)
                        --seen.object;
                } else if (seen.object == object) {
                    seen = to;
                } else if (seen.object > object && !c.copy) {
                    --seen.object;
                }
                expected.push_back(seen);
            }
            const std::vector<BYTE> changed = ArchiveMutator::Replace(bytes, records, site, c.target, c.copy, c.wide);
            const std::vector<Seen> read = Shape(mutator.Read(changed).refs);
            // A holder may refuse what it gets there (a source another holder owns, a null one):
            // the load then ends after it.
            ASSERT_GT(read.size(), site);
            ASSERT_LE(read.size(), expected.size());
            EXPECT_EQ(read, std::vector<Seen>(expected.begin(), expected.begin() + static_cast<long>(read.size())));
            EXPECT_EQ(mutator.Read(changed).refs[site].wide, c.wide);
            whole += read.size() == expected.size();
            ++replaced;
        }
    }
    // Null for the tune; each kind for the title's text.
    EXPECT_GE(replaced, 5);
    EXPECT_GE(whole, replaced / 2);
}

// The classes of the new objects a load reads in [from, to) of its stream.
std::vector<std::string> Created(const ArchiveMutator::References& refs, size_t from = 0, size_t to = SIZE_MAX)
{
    std::vector<std::string> classes;
    for (const ArchiveMutator::Reference& ref : refs)
        if (ref.created && ref.begin >= from && ref.begin < to)
            classes.push_back(ref.cls->m_lpszClassName);
    return classes;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A class's schema word that only its first record carries stays with the first record that is
// written of the class: a copy of that record placed after it carries none, and the load reads
// every record after it as before; when the first record is removed, the next record of its
// class carries the word in its place, and what the load reads is what the stream holds.
TEST_F(ArchiveMutatorTest, AClassWordStaysWithTheFirstRecordWrittenOfTheClass)
{
    const std::vector<BYTE> bytes = Archive();
    const ArchiveMutator::Records records = mutator.Read(bytes);
    const ArchiveMutator::References& refs = records.refs;
    auto words = [&](const ArchiveMutator::Reference& ref, bool read) {
        std::vector<const void*> keys;
        for (const ArchiveMutator::Word& w : records.words)
            if (w.read == read && w.begin >= ref.end && w.end <= ref.recordEnd)
                keys.push_back(w.key);
        return keys;
    };
    int pairs = 0, copies = 0;
    for (size_t first = 0; first < refs.size(); ++first) {
        if (!refs[first].created)
            continue;
        // The next record of the class, which reads no word its first read.
        size_t second = first + 1;
        while (second < refs.size() && !(refs[second].created && refs[second].cls == refs[first].cls))
            ++second;
        if (second == refs.size())
            continue;
        const std::vector<const void*> carried = words(refs[first], true), unread = words(refs[second], false);
        if (std::none_of(carried.begin(), carried.end(), [&](const void* key) {
                return std::find(unread.begin(), unread.end(), key) != unread.end();
            }))
            continue;
        ++pairs;
        const ArchiveMutator::Reference &a = refs[first], &b = refs[second];
        SCOPED_TRACE(std::string(a.cls->m_lpszClassName) + " at " + std::to_string(a.begin) + " and " +
                     std::to_string(b.begin));
        const std::vector<std::string> copied = Created(refs, 0, b.begin) + Created(refs, a.begin, a.recordEnd) +
                                                Created(refs, b.recordEnd);
        const std::vector<std::string> copyRead =
            Created(mutator.Read(ArchiveMutator::Replace(bytes, records, second, &a, true, false)).refs);
        EXPECT_EQ(copyRead, copied) << "the first record copied in place of the second";
        copies += copyRead == copied;
        // A holder may refuse null there: the load then ends after it.
        const std::vector<std::string> removed = Created(refs, 0, a.begin) + Created(refs, a.recordEnd);
        const std::vector<std::string> removalRead =
            Created(mutator.Read(ArchiveMutator::Replace(bytes, records, first, nullptr, false, false)).refs);
        ASSERT_LE(removalRead.size(), removed.size());
        EXPECT_EQ(removalRead, std::vector<std::string>(removed.begin(), removed.begin() + static_cast<long>(removalRead.size())));
    }
    EXPECT_GE(pairs, 2);
    EXPECT_EQ(copies, pairs);
}

} // namespace
