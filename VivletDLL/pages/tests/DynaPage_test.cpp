/*
 * Page descriptions are written into project archives, loaded with their project and checked for
 * their fields, older schemas, super-page chains, choice of sprite sets and screen file, and
 * lookup through master projects. Page writers receive the project's archive reference, so a page
 * can point back to its project. LoadPages adds the sprite sets that the tests' names resolve to,
 * while malformed and cut archives go through LoadFailure, which gives an exception's class name
 * or an empty string. Tests that load projects in a loop unload each one and clear loaded
 * themselves.
 */
#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "CoreRecords.h"
#include "PageRecords.h"
#include "SpriteSetRecords.h"
#include "TextSourceRecords.h"

#include "core/LocString.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaPage.h"
#include "runtime/BaseObject.h"

#include "mfc/CMemFile.h"

#include <string>
#include <vector>

namespace {

using Pages = std::function<void(ArchiveWriter&, ArchiveWriter::Ref)>;

ProjectSpec WithPages(Pages pages)
{
    ProjectSpec spec;
    spec.pages = std::move(pages);
    return spec;
}

// The list must hold nothing but BaseObjects, since the cast is unchecked. An empty list has a
// null head position and gives an empty vector; GetNext returns the current element and moves pos
// on.
std::vector<std::string> Names(CObList& list)
{
    std::vector<std::string> names;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        names.emplace_back(static_cast<BaseObject*>(list.GetNext(pos))->GetName());
    return names;
}

class DynaPageTest : public ProjectFixture {
protected:
    Project* LoadPages(Pages pages)
    {
        ProjectSpec spec = WithPages(std::move(pages));
        spec.spriteSets = [](ArchiveWriter& w) {
            // These are the sets that names in the page records can find. SkyE and SkyF serve as
            // the language variants of one name, and a name outside this list, such as "Nowhere",
            // finds nothing.
            for (const char* name : {"Sky", "Sea", "Land", "SkyE", "SkyF"}) {
                BaseObjectRecord set;
                set.name = name;
                WriteBaseObject(w, set);
            }
        };
        return Load(Write(WriteProjectArchive(spec)));
    }
};

TEST_F(DynaPageTest, AFullRecordKeepsEveryFieldAndIsFoundByItsProject)
{
    Project* p = LoadPages([](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec page;
        page.name = "StartPage";
        page.className = "Viewer";
        page.component = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
        page.project = project;
        page.baseObjects = {"Sky", "Sea"};
        page.screenFileName = "start.kwa";
        page.contextHelp = "help/start";
        page.xSize = -1;
        page.ySize = 300;
        page.reserved[0] = 7;
        page.keySet = 2;
        page.colorMode = -1;
        // A value other than 1 checks that any non-zero number reads as true.
        page.ignoreKeyboard = 5;
        // Three sequences are set and others left out, so a sequence filed under the wrong event
        // shows up as a null or as an unexpected pointer.
        page.initSeq = WriteEmptySequence;
        page.rDoubleClickSeq = WriteEmptySequence;
        page.keySeq = WriteEmptySequence;
        WriteDynaPage(w, page);
    });
    ASSERT_NE(p, nullptr);
    DynaPage* page = p->GetPage("StartPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(p->GetPage("startpage"), nullptr) << "names compare with case";
    EXPECT_EQ(p->GetPage(nullptr), nullptr);
    EXPECT_STREQ(page->GetPageName(), "StartPage");
    EXPECT_TRUE(page->IsNamed("StartPage"));
    EXPECT_FALSE(page->IsNamed("Start"));
    EXPECT_STREQ(page->GetClassNameA(), "Viewer");
    EXPECT_STREQ(page->GetComponentName(), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(page->GetProject(), p);
    EXPECT_EQ(page->GetXSize(), -1);
    EXPECT_EQ(page->GetYSize(), 300);
    EXPECT_EQ(page->GetReserved()[0], 7);
    // Only slot 0 was set above; slot 2 shows that the other slots are read as well.
    EXPECT_EQ(page->GetReserved()[2], 3);
    EXPECT_EQ(page->GetKeySet(), 2);
    EXPECT_EQ(page->GetColorMode(), -1) << "the mode is sign-extended";
    EXPECT_TRUE(page->GetIgnoreKeyboard());
    EXPECT_EQ(std::string(page->GetContexthelp(nullptr)), "help/start");
    EXPECT_EQ(page->QueryDynamicBaseObjects()->GetCount(), 2);
    EXPECT_EQ(page->GetSuperPage(), nullptr);
    EXPECT_EQ(page->GetDynaCursor(), nullptr);
    EXPECT_NE(page->GetInitSequence(), nullptr);
    EXPECT_NE(page->GetRDoubleClickSequence(), nullptr);
    EXPECT_NE(page->GetKeySequence(), nullptr);
    EXPECT_EQ(page->GetReinitSequence(), nullptr);
    EXPECT_EQ(page->GetClickSequence(), nullptr);
    // The size from the record is not fixed: SetSize replaces it on the loaded description.
    page->SetSize(800, 600);
    EXPECT_EQ(page->GetXSize(), 800);
    EXPECT_EQ(page->GetYSize(), 600);
}

TEST_F(DynaPageTest, OlderRecordsLeaveTheFieldsTheyLackAtTheirDefaults)
{
    struct Case {
        short version;
        bool help, component, colour, keyboard;
    };
    // The flags tell which fields a schema already has. Colour mode is absent at 16 and present at
    // 19, the component is there by 21, the help topic by 25 and the keyboard flag by 27.
    for (Case c : {Case{16, false, false, false, false}, Case{19, false, false, true, false},
                   Case{21, false, true, true, false}, Case{25, true, true, true, false}, Case{27, true, true, true, true}}) {
        SCOPED_TRACE(c.version);
        Project* p = LoadPages([&](ArchiveWriter& w, ArchiveWriter::Ref) {
            DynaPageSpec page;
            // All four fields are filled in for each version, so a default coming back means that
            // the schema lacks the field, not that the test left it out.
            page.version = c.version;
            page.component = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
            page.contextHelp = "help";
            page.colorMode = 2;
            page.ignoreKeyboard = 1;
            WriteDynaPage(w, page);
        });
        ASSERT_NE(p, nullptr);
        DynaPage* page = p->GetPage("StartPage");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(std::string(page->GetContexthelp(nullptr)), c.help ? "help" : "");
        EXPECT_EQ(std::string(page->GetComponentName()).empty(), !c.component);
        EXPECT_EQ(page->GetColorMode(), c.colour ? DynaPage::TrueColor : DynaPage::ProjectDefault);
        EXPECT_EQ(page->GetIgnoreKeyboard(), c.keyboard);
        EXPECT_EQ(page->GetKeySet(), 255);
        // The project is unloaded within the round and taken off the fixture's list, which would
        // otherwise still name a project that is gone.
        _AnimateUnload(p);
        loaded.clear();
    }
}

TEST_F(DynaPageTest, ANewDescriptionHasTheDefaults)
{
    // This description is built directly, without an archive or a project, so the getters and
    // searches must cope with members that were never filled.
    DynaPage page("Empty");
    EXPECT_STREQ(page.GetPageName(), "Empty");
    EXPECT_EQ(page.GetXSize(), 640);
    EXPECT_EQ(page.GetYSize(), 480);
    EXPECT_EQ(page.GetKeySet(), 255);
    EXPECT_EQ(page.GetColorMode(), DynaPage::ProjectDefault);
    EXPECT_STREQ(page.GetClassNameA(), "");
    EXPECT_EQ(std::string(page.GetContexthelp(nullptr)), "") << "a missing topic is empty, not a crash";
    EXPECT_EQ(page.SearchObject("x"), nullptr);
    EXPECT_EQ(page.SearchDialog("x"), nullptr);
}

TEST_F(DynaPageTest, SuperPagesLendTheirClassNameAndAreReadOnce)
{
    Project* p = LoadPages([](ArchiveWriter& w, ArchiveWriter::Ref) {
        DynaPageSpec base;
        base.name = "BasePage";
        base.className = "X";
        ArchiveWriter::Ref baseRef = WriteDynaPage(w, base);
        DynaPageSpec middle;
        middle.name = "MiddlePage";
        middle.superPage = [&](ArchiveWriter& w) { w.Reference(baseRef); };
        ArchiveWriter::Ref middleRef = WriteDynaPage(w, middle);
        // The third page's super page is written inside it; the project's list then refers back.
        DynaPageSpec top;
        top.name = "TopPage";
        DynaPageSpec inner;
        inner.name = "InnerPage";
        inner.superPage = [&](ArchiveWriter& w) { w.Reference(middleRef); };
        // The reference is filled in while TopPage is being written, because InnerPage is written
        // inside it. It can therefore be used only after that call.
        ArchiveWriter::Ref innerRef;
        top.superPage = [&](ArchiveWriter& w) { innerRef = WriteDynaPage(w, inner); };
        WriteDynaPage(w, top);
        // The project's list needs an entry for InnerPage too, and a reference avoids writing the
        // page a second time.
        w.Reference(innerRef);
    });
    ASSERT_NE(p, nullptr);
    DynaPage* top = p->GetPage("TopPage");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->GetSuperPage(), nullptr);
    // Comparing pointers shows that the nested page and the list entry are one object. Two copies
    // would have the same name but different addresses.
    EXPECT_EQ(top->GetSuperPage(), p->GetPage("InnerPage"));
    EXPECT_EQ(top->GetSuperPage()->GetSuperPage(), p->GetPage("MiddlePage"));
    // TopPage, InnerPage and MiddlePage set no class name, so the search goes on to BasePage and
    // finds "X".
    EXPECT_STREQ(top->GetClassNameA(), "X") << "the first class name along the chain";
    EXPECT_EQ(p->GetPageList().GetCount(), 4);
}

// Archives that must fail to load, each with the archive's exception and nothing left behind.
TEST_F(DynaPageTest, MalformedDescriptionsAreRefused)
{
    struct Case {
        const char* what;
        Pages pages;
        const char* exception;
    };
    // Writes depth + 1 pages nested in each other: for depth 2, level 0 contains level 1, which
    // contains level 2, making two super-page steps. The limit counts these steps, not the pages.
    auto deepChain = [](int depth) {
        return [depth](ArchiveWriter& w, ArchiveWriter::Ref) {
            std::function<void(int)> write = [&](int level) {
                DynaPageSpec page;
                page.name = "Deep";
                if (level < depth)
                    page.superPage = [&, level](ArchiveWriter&) { write(level + 1); };
                WriteDynaPage(w, page);
            };
            write(0);
        };
    };
    std::vector<Case> cases = {
        {"page that is its own super page",
         [](ArchiveWriter& w, ArchiveWriter::Ref) {
             ArchiveWriter::Ref self;
             DynaPageSpec page;
             // The page's own reference has to be known before its super page is written; the
             // return value of WriteDynaPage would come too late for that.
             page.self = &self;
             page.superPage = [&](ArchiveWriter& w) { w.Reference(self); };
             WriteDynaPage(w, page);
         },
         "CArchiveException"},
        {"super-page cycle of two pages",
         [](ArchiveWriter& w, ArchiveWriter::Ref) {
             // InnerPage is written inside OuterPage and refers back to it, so the reader meets
             // the reference while OuterPage itself is still unfinished.
             ArchiveWriter::Ref outerRef;
             DynaPageSpec inner;
             inner.name = "InnerPage";
             inner.superPage = [&](ArchiveWriter& w) { w.Reference(outerRef); };
             DynaPageSpec outer;
             outer.name = "OuterPage";
             outer.self = &outerRef;
             outer.superPage = [&](ArchiveWriter& w) { WriteDynaPage(w, inner); };
             WriteDynaPage(w, outer);
         },
         "CArchiveException"},
        {"super-page chain too deep", deepChain(DynaPage::kMaxSuperPageDepth + 1), "CArchiveException"},
        {"schema 15", [](ArchiveWriter& w, ArchiveWriter::Ref) {
             // Schema 16 loads in the test of older records, so this is the first version below
             // the accepted range.
             DynaPageSpec page;
             page.version = 15;
             WriteDynaPage(w, page);
         }, "CNotSupportedException"},
        {"schema 29", [](ArchiveWriter& w, ArchiveWriter::Ref) {
             DynaPageSpec page;
             page.version = 29;
             WriteDynaPage(w, page);
         }, "CNotSupportedException"},
        {"an element of a class the engine does not know", [](ArchiveWriter& w, ArchiveWriter::Ref) {
             DynaPageSpec page;
             // A CObString stands where a dialog belongs. The two cases after this do the same
             // with a sequence and a text source, so each kind of field has to check the class it
             // reads.
             page.dialogs = [](ArchiveWriter& w) { WriteCObString(w, "not a dialog"); };
             WriteDynaPage(w, page);
         }, "CArchiveException"},
        {"a sequence of the wrong class", [](ArchiveWriter& w, ArchiveWriter::Ref) {
             DynaPageSpec page;
             page.clickSeq = [](ArchiveWriter& w) { WriteCObString(w, "not a sequence"); };
             WriteDynaPage(w, page);
         }, "CArchiveException"},
        {"a text source of the wrong class", [](ArchiveWriter& w, ArchiveWriter::Ref) {
             DynaPageSpec page;
             page.screenFile = [](ArchiveWriter& w) { WriteCObString(w, "not a source"); };
             WriteDynaPage(w, page);
         }, "CArchiveException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadFailure(WriteProjectArchive(WithPages(c.pages))), c.exception);
    }
}

// This is the counterpart of the refused deep chain, with exactly one super-page step less.
// Together they pin the limit from both sides.
TEST_F(DynaPageTest, AChainAtTheDepthLimitLoads)
{
    Project* p = LoadPages([](ArchiveWriter& w, ArchiveWriter::Ref) {
        std::function<void(int)> write = [&](int level) {
            DynaPageSpec page;
            // Only the outermost page is called "Deep", so the lookup below cannot be answered by
            // one of the nested pages.
            page.name = level == 0 ? "Deep" : "Deeper";
            if (level < DynaPage::kMaxSuperPageDepth)
                page.superPage = [&, level](ArchiveWriter&) { write(level + 1); };
            WriteDynaPage(w, page);
        };
        write(0);
    });
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->GetPage("Deep"), nullptr);
}

TEST_F(DynaPageTest, EveryTruncationOfAnArchiveWithPagesFailsCleanly)
{
    // The archive mixes a back reference, plain names, a language string and a help topic, so that
    // the cuts fall inside different kinds of records.
    std::vector<BYTE> whole = WriteProjectArchive(WithPages([](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec base;
        base.name = "BasePage";
        base.project = project;
        base.baseObjects = {"Sky"};
        base.screenFileName = "base.kwa";
        base.contextHelp = "help";
        ArchiveWriter::Ref baseRef = WriteDynaPage(w, base);
        DynaPageSpec page;
        page.superPage = [&](ArchiveWriter& w) { w.Reference(baseRef); };
        page.baseObjectList = [](ArchiveWriter& w) {
            WriteLocString(w, "Sky", {"SkyE", "SkyF"});
            WriteSimpString(w, "Sea");
        };
        WriteDynaPage(w, page);
    }));
    // The whole archive has to load first; otherwise the failures below would say nothing about
    // the cuts.
    ASSERT_EQ(LoadFailure(whole), "");
    // Starts with an empty archive and ends one byte short of the whole. Which exception is raised
    // is left open, only that there is one.
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_NE(LoadFailure(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(size))), "");
    }
}

// QueryBaseObjectsAndFilename

TEST_F(DynaPageTest, PlainNamesGiveTheirSpriteSetsAndTheScreenFile)
{
    Project* p = LoadPages([](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec base;
        base.name = "BasePage";
        base.project = project;
        base.baseObjects = {"Sky", "Nowhere"};
        base.screenFileName = "base.kwa";
        ArchiveWriter::Ref baseRef = WriteDynaPage(w, base);
        DynaPageSpec middle;
        middle.name = "MiddlePage";
        middle.project = project;
        middle.baseObjects = {"Sea"};
        middle.screenFileName = "middle.kwa";
        middle.superPage = [&](ArchiveWriter& w) { w.Reference(baseRef); };
        ArchiveWriter::Ref middleRef = WriteDynaPage(w, middle);
        DynaPageSpec top;
        top.name = "TopPage";
        top.project = project;
        top.superPage = [&](ArchiveWriter& w) { w.Reference(middleRef); };
        WriteDynaPage(w, top);
        DynaPageSpec empty;
        empty.name = "EmptyPage";
        empty.project = project;
        empty.screenFileName = "unused.kwa";
        WriteDynaPage(w, empty);
    });
    ASSERT_NE(p, nullptr);
    CObList objects;
    CString file;
    // TopPage has no names and takes MiddlePage's list. That one starts with BasePage's names, so
    // Sky comes first, Nowhere drops out and Sea follows. The file comes from MiddlePage, whose
    // list was taken, and not from BasePage.
    p->GetPage("TopPage")->QueryBaseObjectsAndFilename(objects, file, nullptr);
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"Sky", "Sea"}))
        << "an empty list takes the super page's, its chain's names first; unknown names drop out";
    EXPECT_EQ(std::string(file), "middle.kwa");

    // The list is emptied so that the next comparison sees the names of one call only.
    objects.RemoveAll();
    p->GetPage("BasePage")->QueryBaseObjectsAndFilename(objects, file, nullptr);
    EXPECT_EQ(Names(objects), std::vector<std::string>{"Sky"});
    EXPECT_EQ(std::string(file), "base.kwa");

    objects.RemoveAll();
    p->GetPage("EmptyPage")->QueryBaseObjectsAndFilename(objects, file, nullptr);
    EXPECT_TRUE(objects.IsEmpty());
    // Without names the page's own screen file is not used either, and the file name left by the
    // previous call must be cleared.
    EXPECT_EQ(std::string(file), "");
}

TEST_F(DynaPageTest, ChoiceAndLanguageNamesPickTheScreenFile)
{
    struct Case {
        const char* what;
        RecordWriter names;
        RecordWriter file;
        const char* expected; // null: refused
    };
    // Makes a screen file that offers one text for each choice of a procedure.
    auto choices = [](std::vector<const char*> texts) {
        return [texts](ArchiveWriter& w) { WriteProcChoiceString(w, "Pick", texts); };
    };
    // The number of screen files has to match the combinations the names allow. The choice A
    // appears twice but counts once, so its 3 values fit 3 files; counted twice it would make 9.
    // Against two files or a single plain one there is no match, and the page is refused.
    std::vector<Case> cases = {
        {"a choice name counted once against three files",
         [&](ArchiveWriter& w) {
             WriteProcChoiceString(w, "A", {"Sky", "Sea", "Land"});
             WriteProcChoiceString(w, "A", {"Sky", "Sea", "Land"});
             WriteSimpString(w, "Sea");
         },
         choices({"one.kwa", "two.kwa", "three.kwa"}), "one.kwa"},
        {"a choice name against two files",
         [](ArchiveWriter& w) { WriteProcChoiceString(w, "A", {"Sky", "Sea", "Land"}); },
         choices({"one.kwa", "two.kwa"}), nullptr},
        {"a choice name against a plain file",
         [](ArchiveWriter& w) { WriteProcChoiceString(w, "A", {"Sky", "Sea", "Land"}); },
         [](ArchiveWriter& w) { WriteSimpString(w, "plain.kwa"); }, nullptr},
        {"a language name against a language file",
         [](ArchiveWriter& w) { WriteLocString(w, "SkyKey", {"SkyE", "SkyF"}); },
         [](ArchiveWriter& w) { WriteLocString(w, "FileKey", {"english.kwa", "french.kwa"}); }, "english.kwa"},
        {"a language name against a plain file",
         [](ArchiveWriter& w) { WriteLocString(w, "SkyKey", {"SkyE", "SkyF"}); },
         [](ArchiveWriter& w) { WriteSimpString(w, "plain.kwa"); }, nullptr},
        {"a procedure name", [](ArchiveWriter& w) { WriteProcString(w, "Compute"); },
         [](ArchiveWriter& w) { WriteSimpString(w, "plain.kwa"); }, nullptr},
        {"names without a screen file", [](ArchiveWriter& w) { WriteSimpString(w, "Sky"); }, {}, ""},
    };
    // The language is static state. With English chosen, the first text of each language string
    // applies, which is why "english.kwa" is expected.
    LocString::SetLanguage(LocString::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refused cases expect exactly one box, so boxes from earlier rounds must not count.
        boxes.clear();
        Project* p = LoadPages([&](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.project = project;
            page.baseObjectList = c.names;
            page.screenFile = c.file;
            WriteDynaPage(w, page);
        });
        ASSERT_NE(p, nullptr);
        CObList objects;
        CString file;
        try {
            p->GetPage("StartPage")->QueryBaseObjectsAndFilename(objects, file, nullptr);
            // Getting here means that nothing was thrown. The assertion leaves the test before a
            // null expected value could be compared as a string.
            ASSERT_NE(c.expected, nullptr) << "not refused";
            EXPECT_EQ(std::string(file), c.expected);
            EXPECT_FALSE(objects.IsEmpty());
        } catch (CException* e) {
            CExceptionGuard guard(e);
            ASSERT_EQ(c.expected, nullptr) << "refused";
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CNotSupportedException)));
            ASSERT_EQ(boxes.size(), 1u);
            // Only the beginning of the message is compared, so its explanation may differ from
            // case to case.
            EXPECT_EQ(boxes[0].rfind("DynaPage::QueryBaseObjectsAndFilename - ", 0), 0u) << boxes[0];
        }
        _AnimateUnload(p);
        loaded.clear();
    }
}

} // namespace

namespace {

TEST_F(DynaPageTest, AProjectFindsPagesInItsOwnListAndItsMastersButNoFurther)
{
    // Each call loads a separate project with a single page, so the name of a page tells which
    // project it was found in.
    auto withPage = [this](const char* name) {
        return LoadPages([name](ArchiveWriter& w, ArchiveWriter::Ref) {
            DynaPageSpec page;
            page.name = name;
            WriteDynaPage(w, page);
        });
    };
    Project* top = withPage("TopPage");
    Project* middle = withPage("MiddlePage");
    Project* bottom = withPage("BottomPage");
    ASSERT_TRUE(top && middle && bottom);
    // The masters form a chain from bottom over middle to top, which puts TopPage two steps away
    // from bottom.
    bottom->Add2MasterProject(middle);
    middle->Add2MasterProject(top);
    EXPECT_EQ(bottom->GetPage("MiddlePage"), middle->GetPage("MiddlePage"));
    // The equality above would also hold for two null pointers, so the page has to be shown to
    // exist.
    EXPECT_NE(bottom->GetPage("MiddlePage"), nullptr);
    EXPECT_EQ(bottom->GetPage("TopPage"), nullptr) << "one master only";
    // Middle reaches TopPage through its own master, so the null above comes from the distance and
    // not from a missing page.
    EXPECT_NE(middle->GetPage("TopPage"), nullptr);
    // Slaves go with their master.
    loaded = {top};
}

} // namespace
