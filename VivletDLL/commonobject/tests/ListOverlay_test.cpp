// The mouse-over overlay of a shortened line: a list on a child page whose text description draws
// in a glyph font, hovered through the headless mouse of the top page.
#include "ListPage.h"

#include "BlockGlyphFont.h"
#include "PageElementRecords.h"
#include "SpriteSetRecords.h"

#include "commonobject/CommonObjectText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Rgb kGrey{0x80, 0x80, 0x80}, kGreen{0, 255, 0}, kYellow{255, 255, 0};
constexpr long kShortenedHover = 0x0000FF00, kOverlayFrame = 0x00FFFF00;
const char* const kLong = "abcdefghijklmnopqrstuvwxyz"; // 104 pixels: more than the list's 100

// The top page "Start" shows the page "Child" at (40, 30); the child's text description "Line"
// draws in a font of grey 3 x 6 blocks that advance 4. The list sits at (10, 10) of the child, 100 x 60, lines 20 high.
class ListOverlay : public ListPage {
protected:
    static constexpr int kChildX = 40, kChildY = 30;

    void DescribeProject(ProjectSpec& spec) override
    {
        auto start = spec.pages;
        spec.pages = [this, start](ArchiveWriter& w, ArchiveWriter::Ref project) {
            start(w, project);
            DynaPageSpec child;
            child.name = "Child";
            child.project = project;
            child.colorMode = 2;
            child.xSize = 150;
            child.ySize = 90;
            child.baseObjects = {"Glyphs"};
            child.texts = [this](ArchiveWriter& w) {
                DynaTextSpec line;
                line.name = "Line";
                line.zOrder = 10;
                line.font = [this](ArchiveWriter& w) { font.Write(w); };
                WriteDynaText(w, line);
            };
            WriteDynaPage(w, child);
        };
        spec.spriteSets = [this](ArchiveWriter& w) {
            BaseObjectRecord set;
            set.dataName = "glyphs";
            set.name = "Glyphs";
            set.pictureRefs = font.glyphs;
            WriteBaseObject(w, set);
        };
    }
    void BeforePage() override { Write(font.SpriteData(), "glyphs.KWC"); }

    // The list on the child page, its lines "abc" (1) and the long one (2).
    COStandardList* MakeChildList()
    {
        child = page->ChildPage("Child", "", kChildX, kChildY, 0, nullptr, ProjectOf(), true);
        if (!child)
            return nullptr;
        // Owned by the child page's manager: it goes with the page.
        auto* list = new COStandardList(child->GetEventManager());
        list->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, kShortenedHover, kOverlayFrame);
        list->AddData(kLong, "", 0, false, false);
        list->AddData("abc", "", 0, false, false);
        list->ArrangeList();
        Tick();
        return list;
    }
    static CommonObjectText* OverlayText()
    {
        const long id = ListElementStandardFactory::OverlayID(0);
        return id ? dynamic_cast<CommonObjectText*>(CommonObjectBase::FindObjectByID(id)) : nullptr;
    }

    Page* child = nullptr;
    BlockGlyphFont font{"abcdefghijklmnopqrstuvwxyz."};
};

TEST_F(ListOverlay, HoveringAShortenedLineShowsItsWholeTextOnTheTopPageUntilTheMouseLeaves)
{
    COStandardList* list = MakeChildList();
    ASSERT_NE(list, nullptr);
    auto* shortened = dynamic_cast<ListElementStandardData*>(list->GetNthElement(2));
    ASSERT_NE(shortened, nullptr);
    ASSERT_TRUE(shortened->GetTextWasShortened()) << "the font did not shorten the line";
    EXPECT_FALSE(dynamic_cast<ListElementStandardData*>(list->GetNthElement(1))->GetTextWasShortened());

    // Line 1 of the list: top page y 80..99; line 2: 60..79, x 50..149.
    Move(100, 90);
    EXPECT_EQ(OverlayText(), nullptr) << "a line that fits shows no overlay";
    Move(100, 70);
    Tick();
    CommonObjectText* text = OverlayText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->GetTextContent()), kLong);
    EXPECT_EQ(text->GetManager(), page->GetEventManager()) << "on the top page";
    // At the line's place carried up by the child page's position: x0 = 50, y0 = 60, the text
    // (ascent 6) 7 above y0.
    const POINT at = text->GetPos();
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 67);
    const Legend legend{{'F', kYellow}, {'S', kGreen}, {'g', kGrey}};
    // Across the glyphs: frame, background, all 26 letters past the list's right edge (x 149),
    // background, frame.
    std::string whole;
    for (int i = 0; i < 26; ++i)
        whole += "gggS";
    EXPECT_EQ(Row(69, 47, 155, legend), "FFS" + whole + "FF");
    EXPECT_EQ(Column(47, 58, 81, legend), std::string(24, 'F')) << "the frame is 4 higher than the line";

    Move(10, 140);
    Tick();
    EXPECT_EQ(OverlayText(), nullptr);
    EXPECT_EQ(Row(69, 47, 155, legend).find('F'), std::string::npos);
}

// The overlay starts where the line's text starts. A tree line's text stands after its level
// offset, with or without an icon, and after the icon spacing when it has an icon; its overlay
// starts there too (tree lines are not shortened, they stick out).
TEST_F(ListOverlay, ATreeLinesOverlayStartsWhereItsTextStartsWithOrWithoutAnIcon)
{
    child = page->ChildPage("Child", "", kChildX, kChildY, 0, nullptr, ProjectOf(), true);
    ASSERT_NE(child, nullptr);
    auto* tree = new COTreeViewList(child->GetEventManager());
    tree->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, kShortenedHover, kOverlayFrame);
    // Line 1: a root without icon (one level in, 20); line 2: its child with the icon "doc" (one
    // level, 20, then the icon spacing, 32).
    auto* root = new ListElementTreeViewData(nullptr, false, false, kLong, "", 0, false, false);
    tree->AddData(root);
    auto* leaf = new ListElementTreeViewData(root, false, false, kLong, "doc", 0, false, false);
    tree->AddData(leaf);
    tree->ArrangeList();
    Tick();
    ASSERT_EQ(tree->GetNthElement(1), root);
    ASSERT_EQ(tree->GetNthElement(2), leaf);
    auto* factory = static_cast<ListElementTreeViewFactory*>(tree->GetFactory());
    ASSERT_EQ(factory->GetLevelOffset(root), 20);
    ASSERT_EQ(factory->GetLevelOffset(leaf), 20);
    ASSERT_EQ(factory->GetIconSpacing(), 32);
    // The line's text object, in the child page's coordinates.
    auto textX = [](ListElementData* data) {
        for (ICommonObject* part = data->GetCollection()->GetChild(); part; part = part->GetSibling())
            if (part->IsObjectType(7))
                return int(part->GetPos().x);
        return -1000;
    };
    struct Case {
        const char* line;
        ListElementData* data;
        int hoverY, x0, y0;
    } cases[] = {
        // Line 1 at top page y 80..99, line 2 at 60..79; the list's left edge at x 50.
        {"without icon", root, 90, 50 + 20, 80},
        {"with icon", leaf, 70, 50 + 20 + 32, 60},
    };
    for (const Case& c : cases) {
        Move(10, 140);
        Move(140, c.hoverY);
        Tick();
        CommonObjectText* text = OverlayText();
        ASSERT_NE(text, nullptr) << c.line << ": the text sticks out past the list";
        EXPECT_EQ(std::string(text->GetTextContent()), kLong) << c.line;
        const POINT at = text->GetPos();
        EXPECT_EQ(at.x, textX(c.data) + kChildX) << c.line << ": where the line's text starts";
        EXPECT_EQ(at.x, c.x0) << c.line;
        EXPECT_EQ(at.y, c.y0 + 7) << c.line;
        // Not sticking out because shortened: hover blue behind, hover-selected red around.
        const Legend legend{{'F', kRed}, {'S', kBlue}, {'g', kGrey}};
        EXPECT_EQ(Row(c.y0 + 9, c.x0 - 3, c.x0 + 4, legend), "FFSgggSg") << c.line;
    }
    Move(10, 140);
    Tick();
    EXPECT_EQ(OverlayText(), nullptr);
}

TEST_F(ListOverlay, TheTopPageGoingFirstLeavesNothingForTheNextHiliteToDelete)
{
    ASSERT_NE(MakeChildList(), nullptr);
    Move(100, 70);
    Tick();
    ASSERT_NE(OverlayText(), nullptr);
    std::vector<long> held;
    for (int part = 0; part < 3; ++part)
        held.push_back(ListElementStandardFactory::OverlayID(part));
    Tick();
    page->Delete();
    page = nullptr;
    ActiveObject::FlushDeferredDeletes();
    for (long id : held)
        EXPECT_EQ(CommonObjectBase::FindObjectByID(id), nullptr);
    ListElementStandardFactory::RemoveOverlay(); // what the next Hilite does first
    for (int part = 0; part < 3; ++part)
        EXPECT_EQ(ListElementStandardFactory::OverlayID(part), 0);
}

} // namespace
