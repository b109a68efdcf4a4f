/*
 * Writes text source records into an archive, reads them back inside a project load and checks
 * what they answer for a page. Tests fill an ArchiveWriter, open it through Load and take the
 * records in written order with Next, which also queues them for deletion in TearDown. Refused
 * reads into an object the test made itself and reports the class of the exception raised. The
 * procedures that records name are found through the page's class, which SetUp fills.
 */
#include "core/ArchiveOwnership.h"
#include "core/LocString.h"
#include "core/ProcString.h"
#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "runtime/Project.h"
#include "DescriptionLoad.h"
#include "TextSourceFixtures.h"
#include "TextSourceRecords.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
CString Title(void*, const char* argument) { return CString("title of ") + argument; }
// The answer comes from the page handed to Char, so a test sets page.choice first: 2 takes the
// third text, "two".
int Pick(void* self, const std::vector<const char*>*, const char*) { return static_cast<ProcTestPage*>(self)->choice; }

// No entry is called "Missing"; the first test relies on that to see an unknown procedure answer
// with its own name.
const PageClass::Entry<PageClass::TextProc> kTexts[] = {{"Title", Title}};
const PageClass::Entry<PageClass::ChoiceProc> kChoices[] = {{"Pick", Pick}};
}

// Reads text sources inside a project load: the project's arena and its string pool.
class TextSourceLoad : public DescriptionLoad {
protected:
    void SetUp() override
    {
        DescriptionLoad::SetUp();
        // The 1 is the number of entries in the table and has to grow with it.
        cls.textProcs = {kTexts, 1};
        cls.choiceProcs = {kChoices, 1};
    }
    void TearDown() override
    {
        DObject::UseMemoryPool(nullptr);
        // Sources go in reading order, while the base fixture still stands. A null record leaves a
        // null in the list, which delete ignores.
        for (SimpString* s : sources)
            delete s;
        DescriptionLoad::TearDown();
    }

    void Load(ArchiveWriter& w) { Open(w); }
    SimpString* Next()
    {
        // When the read throws, nothing is queued, so TearDown sees only sources that were
        // returned.
        SimpString* s = SimpString::ReadSource(*ar);
        sources.push_back(s);
        return s;
    }
    // The exception class a record read into a given object raises, null when none.
    const CRuntimeClass* Refused(ArchiveWriter& w, SimpString& into)
    {
        // Opening stays outside the try, so an exception raised there is not mistaken for a
        // refused record.
        Load(w);
        try {
            into.Serialize(*ar);
        } catch (CException* e) {
            // The guard holds the exception until the return value has been taken from it.
            CExceptionGuard guard(e);
            return e->GetRuntimeClass();
        }
        return nullptr;
    }

    PageClass cls;
    // The page keeps only the address of cls, so SetUp can still fill the tables afterwards.
    ProcTestPage page{&cls};
    std::vector<SimpString*> sources;
};

TEST_F(TextSourceLoad, EveryKindResolvesItsTextForAPage)
{
    ArchiveWriter w;
    WriteSimpString(w, "plain");
    WriteProcString(w, "Title", [&] { WriteSimpString(w, "cover"); });
    // The project holds its localised strings; a procedure string only refers to one.
    ArchiveWriter::Ref book = WriteLocString(w, "Key", {"Book", "Livre", "Buch"});
    // The argument is the book record itself, resolved before Title sees it: in French "Livre",
    // hence "title of Livre".
    WriteProcString(w, "Title", [&] { w.Reference(book); });
    WriteProcChoiceString(w, "Pick", {"zero", "one", "two"});
    WriteLocString(w, "plain", {"en", "fr", "de", "it", "es", "pt", "nl"});
    WriteProcString(w, "Missing");
    w.Null();
    Load(w);
    LocString::SetLanguage(LocString::French);
    page.choice = 2;
    // One text for each of the first seven records, in written order; the eighth is the null
    // record, read after the loop.
    const char* expected[] = {"plain", "title of cover", "Livre", "title of Livre", "two", "fr", "Missing"};
    for (const char* text : expected) {
        SimpString* s = Next();
        ASSERT_NE(s, nullptr) << text;
        EXPECT_STREQ(s->Char(&page, nullptr), text);
    }
    EXPECT_EQ(Next(), nullptr);
    EXPECT_EQ(sources[0]->GetKind(), SimpString::Plain);
    EXPECT_EQ(sources[4]->GetChoiceCount(), 3);
    EXPECT_EQ(sources[5]->GetKind(), SimpString::Localised);
    EXPECT_TRUE(static_cast<LocString*>(sources[5])->HasName("plain"));
}

TEST_F(TextSourceLoad, AnArgumentReachedByBackReferenceIsFreedOnce)
{
    ArchiveWriter w;
    ArchiveWriter::Ref cover;
    // The lambda runs while the record is being written and sets cover, so the record that refers
    // back to it has to be written second.
    WriteProcString(w, "Title", [&] { cover = WriteSimpString(w, "cover"); });
    WriteProcString(w, "Title", [&] { w.Reference(cover); });
    Load(w);
    SimpString* first = Next();
    SimpString* second = Next();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->Char(&page, nullptr), "title of cover");
    EXPECT_STREQ(second->Char(&page, nullptr), "title of cover");
    // TearDown deletes both sources: the shared argument goes with the first only.
}

// Within a load, a procedure string's argument has one owner: a holder that reads it as its own
// after the procedure string took it fails the load, and a procedure string that finds it owned
// already only refers to it. Either way it is freed once.
TEST_F(TextSourceLoad, AnArgumentHasOneOwnerThroughTheLoadsTracking)
{
    {
        ArchiveWriter w;
        ArchiveWriter::Ref cover;
        WriteProcString(w, "Title", [&] { cover = WriteSimpString(w, "cover"); });
        w.Reference(cover);
        Load(w);
        // Opened before the first read, so that the procedure string's claim on its argument is
        // already known when the second read asks for the same object.
        ArchiveOwnership::Scope scope;
        SimpString* proc = Next();
        ASSERT_NE(proc, nullptr);
        try {
            // Not read through Next: a source returned here would be the argument again, and
            // queueing it would delete it twice.
            SimpString::ReadSource(*ar);
            ADD_FAILURE() << "a second owner of the argument";
        } catch (CArchiveException* e) {
            CExceptionGuard guard(e);
        }
        // The failed read must leave the first owner's argument intact.
        EXPECT_STREQ(proc->Char(&page, nullptr), "title of cover");
    }
    {
        ArchiveWriter w;
        ArchiveWriter::Ref cover = WriteSimpString(w, "cover");
        WriteProcString(w, "Title", [&] { w.Reference(cover); });
        Load(w);
        ArchiveOwnership::Scope scope;
        SimpString* held = SimpString::ReadSource(*ar);
        sources.push_back(held);
        SimpString* proc = Next();
        ASSERT_NE(proc, nullptr);
        EXPECT_STREQ(proc->Char(&page, nullptr), "title of cover");
        // TearDown deletes the procedure string before the holder's source: it must not take the
        // source with it.
        std::swap(sources[0], sources[1]);
    }
}

TEST_F(TextSourceLoad, LocalisedRecordsCarryTheTextsOfTheirVersion)
{
    const std::vector<const char*> texts = {"en", "fr", "de", "it", "es", "pt", "nl"};
    // Languages that a version lacks answer with the first text: version 4 carries four, so
    // indexes 4 to 6 give "en".
    struct Case { short version; const char* expected[7]; } cases[] = {
        {2, {"en", "fr", "de", "en", "en", "en", "en"}},
        {3, {"en", "fr", "de", "en", "en", "en", "en"}},
        {4, {"en", "fr", "de", "it", "en", "en", "en"}},
        {5, {"en", "fr", "de", "it", "es", "en", "en"}},
        {6, {"en", "fr", "de", "it", "es", "pt", "nl"}},
    };
    for (const auto& c : cases) {
        // Schema versions noted for one case must not carry over into the next, which writes the
        // same class with another version.
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        WriteLocString(w, "key", texts, c.version);
        Load(w);
        auto* s = static_cast<LocString*>(Next());
        // Compares the exact class, so a record read as another kind stops the test before its
        // language texts are asked for.
        ASSERT_EQ(s->GetRuntimeClass(), RUNTIME_CLASS(LocString));
        for (int language = 0; language < LocString::kLanguages; ++language)
            EXPECT_STREQ(s->GetLanguageText(language), c.expected[language]) << c.version << "/" << language;
    }
}

TEST_F(TextSourceLoad, SchemaWordsOutsideTheirRangesAreRefused)
{
    // The leading parts carry accepted schema words, so only the last word can cause the refusal.
    // For localised records 1 and 7 lie just outside the versions 2 to 6 read above.
    struct Case { const char* what; std::function<void(ArchiveWriter&)> write; std::function<SimpString*()> make; } cases[] = {
        {"simple 1", [](ArchiveWriter& w) { w.Schema("SimpString", 1, 2); w.Pooled("x"); }, [] { return new SimpString; }},
        {"simple 4", [](ArchiveWriter& w) { w.Schema("SimpString", 4, 2); w.Pooled("x"); }, [] { return new SimpString; }},
        {"localised 1", [](ArchiveWriter& w) { w.Schema("SimpString", 2, 2); w.Pooled("x"); w.Schema("LocString", 1, 2); }, [] { return new LocString; }},
        {"localised 7", [](ArchiveWriter& w) { w.Schema("SimpString", 2, 2); w.Pooled("x"); w.Schema("LocString", 7, 2); }, [] { return new LocString; }},
        {"choice 2", [](ArchiveWriter& w) {
             w.Schema("SimpString", 2, 2); w.Pooled("x"); w.Schema("ProcString", 2, 2); w.Null(); w.Null();
             w.Schema("ProcChoiceString", 2, 0); }, [] { return new ProcChoiceString; }},
    };
    for (const auto& c : cases) {
        SchemaVersionRegistry::ResetAll();
        ArchiveWriter w;
        c.write(w);
        // Owned here because Refused does not queue the object it reads into.
        std::unique_ptr<SimpString> s(c.make());
        EXPECT_EQ(Refused(w, *s), RUNTIME_CLASS(CNotSupportedException)) << c.what;
    }
}
