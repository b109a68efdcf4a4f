/*
 * Project archives are written with pages that hold objects, texts, edits, groups and values, then
 * loaded and queried through the page descriptions. Objects, Groups and Values turn plain lists
 * into record writers, and Chain links three descriptions through their super pages. The fixture
 * either loads the result or returns the name of the exception. Lookups start mostly at TopPage,
 * so what only BasePage holds has to be found along the chain.
 */
#include "../../runtime/tests/ProjectFixture.h"

#include "FakeCommonObjects.h"
#include "PageElementRecords.h"
#include "PageRecords.h"

#include "pages/DynaGroup.h"
#include "pages/DynaObject.h"
#include "pages/DynaPage.h"

#include <string>
#include <vector>

namespace {

using Pages = std::function<void(ArchiveWriter&, ArchiveWriter::Ref)>;

class DynaPageElements : public ProjectFixture {
protected:
    Project* LoadPages(Pages pages)
    {
        ProjectSpec spec;
        spec.pages = std::move(pages);
        return Load(Write(WriteProjectArchive(spec)));
    }
    // Gives the class name of the exception that stopped the load, or an empty string if the
    // archive loaded.
    std::string Failure(Pages pages)
    {
        ProjectSpec spec;
        spec.pages = std::move(pages);
        return LoadFailure(WriteProjectArchive(spec));
    }
};

RecordWriter Objects(std::vector<std::pair<const char*, int>> objects)
{
    // The list is captured by value because the writer runs after this function has returned.
    // Order and duplicate names are kept, and the test for repeated names relies on that.
    return [objects](ArchiveWriter& w) {
        for (auto [name, x] : objects) {
            DynaObjectSpec object;
            object.name = name;
            object.x = x;
            WriteDynaObject(w, object);
        }
    };
}

RecordWriter Groups(std::vector<DynaGroupSpec> groups)
{
    return [groups](ArchiveWriter& w) {
        for (const DynaGroupSpec& group : groups)
            WriteDynaGroup(w, group);
    };
}

RecordWriter Values(std::vector<std::pair<const char*, int>> values)
{
    return [values](ArchiveWriter& w) {
        for (const auto& entry : values) {
            const int value = entry.second;
            WriteDynaValue(w, entry.first, [value](ArchiveWriter& w) { WriteValue(w, value); });
        }
    };
}

// Three descriptions: BasePage, MiddlePage on it and TopPage on that.
Pages Chain(DynaPageSpec base, DynaPageSpec middle, DynaPageSpec top)
{
    // The copied specs get their names and super pages only when the writer runs, hence mutable.
    // Each page is written before the one that refers to it, so the references point back to
    // objects already in the archive.
    return [=](ArchiveWriter& w, ArchiveWriter::Ref) mutable {
        base.name = "BasePage";
        ArchiveWriter::Ref baseRef = WriteDynaPage(w, base);
        middle.name = "MiddlePage";
        middle.superPage = [&](ArchiveWriter& w) { w.Reference(baseRef); };
        ArchiveWriter::Ref middleRef = WriteDynaPage(w, middle);
        top.name = "TopPage";
        top.superPage = [&](ArchiveWriter& w) { w.Reference(middleRef); };
        WriteDynaPage(w, top);
    };
}

TEST_F(DynaPageElements, ElementsAreFiledByNameAndFoundAlongTheSuperPageChain)
{
    DynaPageSpec base, middle, top;
    base.objects = Objects({{"Far", 9}});
    base.texts = [](ArchiveWriter& w) {
        DynaTextSpec text;
        text.name = "FarText";
        WriteDynaText(w, text);
    };
    base.edits = [](ArchiveWriter& w) {
        DynaEditSpec edit;
        edit.name = "FarEdit";
        WriteDynaEdit(w, edit);
    };
    base.formattedTexts = [](ArchiveWriter& w) {
        DynaFormattedTextSpec text;
        text.name = "FarFormatted";
        WriteDynaFormattedText(w, text);
    };
    DynaGroupSpec farGroup;
    farGroup.name = "FarGroup";
    base.groups = Groups({farGroup});
    // The repeated name carries different x values to show which one is kept, and "c" comes before
    // "a" to show that the map sorts.
    middle.objects = Objects({{"Twice", 1}, {"c", 0}, {"Twice", 2}, {"a", 0}});
    Project* p = LoadPages(Chain(base, middle, top));
    ASSERT_NE(p, nullptr);
    DynaPage* page = p->GetPage("TopPage");
    ASSERT_NE(page, nullptr);

    DynaObject* far = page->SearchObject("Far");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->GetPosition().x, 9);
    EXPECT_NE(page->SearchText("FarText"), nullptr);
    EXPECT_NE(page->SearchEdit("FarEdit"), nullptr);
    EXPECT_NE(page->SearchFormattedText("FarFormatted"), nullptr);
    EXPECT_NE(page->SearchGroup("FarGroup"), nullptr);
    EXPECT_EQ(page->SearchObject("FarText"), nullptr) << "each lookup asks its own kind";
    EXPECT_EQ(page->SearchGroup("Far"), nullptr);
    EXPECT_EQ(page->SearchObject("far"), nullptr) << "names compare with case";
    EXPECT_TRUE(page->QueryDynamicObjects()->empty()) << "a description's own map only";

    DynaObject* twice = page->SearchObject("Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->GetPosition().x, 1) << "the first of a name wins";
    std::vector<std::string> names;
    for (const auto& [name, object] : *p->GetPage("MiddlePage")->QueryDynamicObjects())
        names.push_back(name);
    // Four records give three entries. Upper-case letters have smaller byte values than lower-case
    // ones, so "Twice" precedes "a".
    EXPECT_EQ(names, (std::vector<std::string>{"Twice", "a", "c"})) << "in byte order of the names";
}

// BasePage sets v to 1 and w to 7, then TopPage sets v to 2. In the opposite order v would end as
// 1, while w shows that inherited values are set at all.
TEST_F(DynaPageElements, ValuesOfTheTopmostSuperPageActivateFirst)
{
    DynaPageSpec base, middle, top;
    base.values = Values({{"v", 1}, {"w", 7}});
    top.values = Values({{"v", 2}});
    Project* p = LoadPages(Chain(base, middle, top));
    ASSERT_NE(p, nullptr);
    FakePage page;
    p->GetPage("TopPage")->ActivateValuesAndTexts(&page);
    EXPECT_EQ(page.GetValue("v"), 2) << "the page's own value is set last";
    EXPECT_EQ(page.GetValue("w"), 7);
}

// Groups that name groups as their matrices: refused at load when they come back to themselves
// or nest too deep, whichever page of the chain holds them.
TEST_F(DynaPageElements, GroupsBuiltFromGroupsAreCheckedAtLoad)
{
    auto group = [](const char* name, const char* first, const char* second) {
        DynaGroupSpec spec;
        spec.name = name;
        spec.matrixName1 = first;
        spec.matrixName2 = second;
        return spec;
    };
    // G0 built from G1, ... down to G<depth>, built from the page's anchors.
    auto nested = [&](int depth) -> RecordWriter {
        return [=](ArchiveWriter& w) {
            // The strings stay in this vector while the specs hold bare pointers into them.
            std::vector<std::string> names;
            for (int i = 0; i <= depth; ++i)
                names.push_back("G" + std::to_string(i));
            for (int i = 0; i < depth; ++i)
                WriteDynaGroup(w, group(names[i].c_str(), names[i + 1].c_str(), names[i + 1].c_str()));
            WriteDynaGroup(w, group(names[depth].c_str(), "$LB", "$RT"));
        };
    };
    struct Case {
        const char* what;
        RecordWriter superGroups, groups;
        bool refused;
    };
    // A cycle counts only if a group is really built from two matrices; with the second name null
    // the two groups may name each other. A group reached by several paths, like C, is no cycle
    // either.
    std::vector<Case> cases = {
        {"a group of itself", {}, Groups({group("A", "A", "$LB")}), true},
        {"two groups of each other", {}, Groups({group("A", "B", "$LB"), group("B", "$RT", "A")}), true},
        {"a cycle across the super page", Groups({group("A", "B", "$LB")}), Groups({group("B", "A", "$LB")}), true},
        {"a cycle of a single name, never built from it", {}, Groups({group("A", "B", nullptr), group("B", "A", nullptr)}), false},
        {"a shared inner group", {}, Groups({group("A", "C", "C"), group("B", "C", "A"), group("C", "$LB", "$LT")}), false},
        {"nesting at the limit", {}, nested(DynaPage::kMaxGroupDepth), false},
        {"nesting beyond the limit", {}, nested(DynaPage::kMaxGroupDepth + 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynaPageSpec base, middle, top;
        // The super groups sit on BasePage, two steps above TopPage, so the check has to resolve
        // names over the whole chain.
        base.groups = c.superGroups;
        top.groups = c.groups;
        EXPECT_EQ(Failure(Chain(base, middle, top)), c.refused ? "CArchiveException" : "");
    }
}

} // namespace
