// Formatted texts of a page description: the page makes their pictures and sprites when a text
// is put in, reads them back, redraws only what an edit changed, and takes them with it.
#include "../../runtime/tests/ProjectFixture.h"

#include "PageElementRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"

#include "backends/headless/DisplayHeadless.h"
#include "backends/FontBackend.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "text/FormattedTextPicture.h"
#include "text/LiveFont.h"

#include "win32/Window.h"

#include <memory>

namespace {

// Each test gets a fresh page of 160 x 120 whose description holds one formatted text, "Story".
// The description alone makes no picture; that waits for the first text put in.
class PageFormattedTexts : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The font backend is chosen before the project and the page exist, so the texts are laid
        // out with it from the start.
        ASSERT_TRUE(vivlet::UseFontBackend("fake"));
        frame = std::make_unique<PageFrame>("PageFormattedTextsFrame", true);
        ProjectSpec spec;
        spec.firstPage = "Main";
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.name = "Main";
            page.project = project;
            page.colorMode = 2;
            page.xSize = 160;
            page.ySize = 120;
            page.formattedTexts = [](ArchiveWriter& w) {
                DynaFormattedTextSpec story;
                story.name = "Story";
                story.fontName = "Arial";
                story.x = 10;
                story.y = 110;
                story.maxwidth = 120;
                story.colour = 0x0000FF00; // red in byte 1
                story.zOrder = 3;
                WriteDynaFormattedText(w, story);
            };
            WriteDynaPage(w, page);
        };
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        page = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Main", "", nullptr,
            nullptr, false);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        if (page)
            page->Delete();
        ProjectFixture::TearDown();
        frame.reset();
        // The cache is flushed last, when the page with its pictures is gone, so that cached fonts
        // do not carry over to the next test.
        LiveFont::FlushCache();
    }

    // One frame of the page's screen.
    void Tick() { page->GetScreen()->Update(page->GetPageWindow(), 0); }

    std::unique_ptr<PageFrame> frame;
    Project* project = nullptr;
    Page* page = nullptr;
};

} // namespace

TEST_F(PageFormattedTexts, PuttingATextMakesThePictureAndItsSpriteAndReadsBack)
{
    EXPECT_EQ(page->FindFormattedText("Story"), nullptr);
    page->Text("Story", "one two\nthree");
    FormattedTextPicture* picture = page->FindFormattedText("Story");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(page->GetText("Story"), "one two\nthree");
    ActiveObject* sprite = picture->GetActiveObject();
    ASSERT_NE(sprite, nullptr);
    // The description's maxwidth of 120 sets the picture's width, however short the text is.
    EXPECT_EQ(picture->GetOrigXSize(), 120);
    FormattedText* text = picture->GetFormattedText();
    FormattedText::Font font = text->GetFont(FormattedText::Position(0, 0));
    // The record holds red in byte 1 (0x0000FF00), the font holds it in byte 2 (0x00FF0000), and
    // the zero top byte stands for opaque.
    EXPECT_EQ(font.color, 0xFF0000u) << "the description's red, opaque";
    // At 96 dots per inch 12 points are 12 * 96 / 72 = 16 pixels; a negative lfHeight asks for the
    // character height and not the cell height.
    EXPECT_EQ(font.logFont.lfHeight, -16) << "12 points";

    page->Text("Story", "again");
    EXPECT_EQ(page->FindFormattedText("Story"), picture) << "one picture per page";
    EXPECT_EQ(page->GetText("Story"), "again");
}

TEST_F(PageFormattedTexts, TypingOneCharacterPresentsOnlyItsParagraphsBand)
{
    page->Text("Story", "first line\nsecond line\nthird line");
    FormattedTextPicture* picture = page->FindFormattedText("Story");
    ASSERT_NE(picture, nullptr);
    Tick();
    auto* display = vivlet::HeadlessDisplay();
    ASSERT_NE(display, nullptr);
    const uint32_t surface = vivlet::DisplaySurfaceOf(page->GetPageWindow());
    // Taking the rectangles empties the list, so the drawing of the whole text does not count
    // against the edit.
    display->TakePresented(surface);

    FormattedText* text = picture->GetFormattedText();
    // Start and end are equal, so the marker selects nothing and the replacement below is a plain
    // insertion before character 3 of paragraph 1.
    FormattedText::Marker caret(FormattedText::Position(1, 3), FormattedText::Position(1, 3), false);
    text->SetMarker(caret, 0);
    // The caret gets a frame of its own, and its rectangles are dropped too. What is presented
    // later then comes from the typed character.
    Tick();
    display->TakePresented(surface);
    KwString old;
    // The new character takes the font of the one just before the caret.
    text->ReplaceText("x", text->GetFont(FormattedText::Position(1, 2)), caret, old, 0);
    Tick();

    // The band of paragraph 1 in window rows, counted from the top.
    const FormattedTextPicture::ParagraphLayout* second = picture->GetParagraphLayout(1);
    ASSERT_NE(second, nullptr);
    const CPoint32 at = picture->GetActiveObject()->GetNewPosition();
    // Page rows count upward, while the paragraph's top counts down from the picture's upper edge.
    // With the picture's lowest row at 50, a height of 48 and a top of 16, the band starts at row
    // 50 + 47 - 16 = 81.
    const int screenTop = at.y - picture->GetHotY() + picture->GetYSize() - 1 - second->top;
    // 119 is the page height less one, which turns rows upward into rows downward: row 81 becomes
    // 38. The bottom is exclusive like that of a RECT, so a band 16 high ends at 54.
    const int windowTop = 119 - screenTop, windowBottom = windowTop + second->height;
    std::vector<RECT> presented = display->TakePresented(surface);
    ASSERT_FALSE(presented.empty());
    // Presented rectangles count in the frame's surface, where the page's window has its place.
    POINT origin { 0, 0 }, frameOrigin { 0, 0 };
    ClientToScreen(page->GetPageWindow(), &origin);
    ClientToScreen(frame->frame, &frameOrigin);
    const int dy = origin.y - frameOrigin.y;
    // Each rectangle must lie inside the band, but need not fill it.
    for (const RECT& r : presented) {
        EXPECT_GE(r.top - dy, windowTop);
        EXPECT_LE(r.bottom - dy, windowBottom);
    }
}

TEST_F(PageFormattedTexts, ThePageTakesItsPicturesAndSpritesWithIt)
{
    page->Text("Story", "text");
    ActiveObject* sprite = page->FindFormattedText("Story")->GetActiveObject();
    ASSERT_NE(sprite, nullptr);
    page->Delete();
    // Cleared so that TearDown does not delete the page a second time.
    page = nullptr; // the sanitizers see what is left behind
}
