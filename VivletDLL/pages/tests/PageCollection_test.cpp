/*
 * Sends button key events to a page collection and checks which of the button's key sequences run,
 * and with which arguments. A generated project archive holds two buttons, and loading it creates
 * probe sequences that append to g_runs when executed. Events reach the root collection by its ID,
 * and the page handed to the sequences is the one its event manager was built with. Page events
 * that concern no button must end as they do in a plain collection.
 */
#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "FakeCommonObjects.h"
#include "PageRecords.h"

#include "pages/DynaButton.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "pages/PageCollection.h"

#include "commonobject/COEvent.h"
#include "commonobject/CommonObjectEventManager.h"

#include <vector>

namespace {

struct SeqRun {
    const char* sequence;
    Page* page;
    DynaCloneHandler* clone;
    DynaSeq::SeqKind kind;
};
std::vector<SeqRun> g_runs;

} // namespace

// A sequence that records its runs under its name.
class KeySequenceProbe : public DynaSeq {
    DECLARE_ARCHIVED(KeySequenceProbe)
public:
    void Serialize(CArchive& ar) override
    {
        // The base part is read first and the name after it, the order in which Recording writes
        // them; any other order would misread the archive.
        DynaSeq::Serialize(ar);
        ar >> m_name;
    }
    void Execute(Page* page, DynaCloneHandler* clone, SeqKind kind) override
    {
        // A literal is stored instead of m_name's text, because g_runs is global and can outlive
        // this sequence.
        g_runs.push_back({m_name == "down" ? "down" : "r-down", page, clone, kind});
    }

private:
    CString m_name;
};
IMPLEMENT_ARCHIVED(KeySequenceProbe, DynaSeq, 1)

namespace {

RecordWriter Recording(const char* name)
{
    return [name](ArchiveWriter& w) {
        w.Object("KeySequenceProbe");
        w.Schema("DynaSeq", 2, 1);
        w.Null();
        w.String(name);
    };
}

class PageCollectionTest : public ProjectFixture {};

TEST_F(PageCollectionTest, RunsAButtonsKeySequencesOnItsPageAndPassesTheRestOn)
{
    ProjectSpec spec;
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref) {
        DynaPageSpec page;
        page.buttons = [](ArchiveWriter& w) {
            ButtonSpec both;
            both.name = "Both";
            both.sequences = {{"DownSeq", Recording("down")}, {"RDownSeq", Recording("r-down")}};
            WriteDynaButton(w, both);
            ButtonSpec none;
            none.name = "None";
            WriteDynaButton(w, none);
        };
        WriteDynaPage(w, page);
    };
    Project* p = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(p, nullptr);
    DynaButton* both = p->GetPage("StartPage")->SearchButton("Both");
    DynaButton* none = p->GetPage("StartPage")->SearchButton("None");
    ASSERT_TRUE(both && none);

    // The buttons belong to StartPage but the manager holds this other page, so the check on
    // run.page tells which of the two was passed.
    FakePage page;
    CommonObjectEventManager manager(&page);
    PageCollection root(&manager);
    // The button travels as a long, so a long must be able to hold a pointer.
    auto send = [&](unsigned code, DynaButton* button) {
        return CommonObjectEventManager::SendSimpleEvent(root.GetID(), code, reinterpret_cast<long>(button));
    };
    EXPECT_EQ(send(EVT_PAGE_BUTTON_KEY, both), root.GetID()) << "taken without children";
    EXPECT_EQ(send(EVT_PAGE_BUTTON_RKEY, both), root.GetID());
    EXPECT_EQ(send(EVT_PAGE_BUTTON_KEY, none), root.GetID()) << "a button without the sequence runs nothing";
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_STREQ(g_runs[0].sequence, "down");
    EXPECT_STREQ(g_runs[1].sequence, "r-down");
    for (const SeqRun& run : g_runs) {
        EXPECT_EQ(run.page, &page);
        EXPECT_EQ(run.clone, static_cast<DynaCloneHandler*>(both));
        EXPECT_EQ(run.kind, DynaSeq::SeqKindGeneral);
    }

    // A plain collection supplies the expected outcome. The two have IDs of their own, so the
    // results are compared just as zero or nonzero.
    CommonObjectCollection plain(&manager);
    for (unsigned code : {EVT_PAGE_RELEASE_PICTURES, EVT_PAGE_FLUSH_PICTURES, EVT_PAGE_DESTROYED}) {
        long asPlain = CommonObjectEventManager::SendSimpleEvent(plain.GetID(), code, 0L);
        long asRoot = CommonObjectEventManager::SendSimpleEvent(root.GetID(), code, 0L);
        EXPECT_EQ(asRoot == 0, asPlain == 0) << code;
    }
    EXPECT_EQ(g_runs.size(), 2u);
}

} // namespace
