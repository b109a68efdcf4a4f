// The flat entry points that put sprites and texts on the current page's screen, and the
// language codes.
#include "PageProject.h"

#include "core/LocString.h"
#include "imaging/Font.h"
#include "imaging/PDibPicture.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/LiveScreen.h"
#include "runtime/Sequence.h"
#include "text/TextObject.h"

#include "win32/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives each test a loaded project and a top page named "Start". A failed assertion in SetUp keeps
// the test body from running, so the tests use both pointers unchecked.
class ObjectEntryPoints : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        DynaPageSpec spec;
        spec.name = "Start";
        spec.xSize = 64;
        spec.ySize = 48;
        spec.baseObjects = {"Sprites"};
        project = LoadPages({spec});
        ASSERT_NE(project, nullptr);
        page = MakeTopPage(project, "Start");
        ASSERT_NE(page, nullptr);
        // The sprite test compares the sprite's screen with this one; two null screens would
        // compare equal and prove nothing.
        ASSERT_NE(page->GetScreen(), nullptr);
    }

    Project* project = nullptr;
    Page* page = nullptr;
};

TEST_F(ObjectEntryPoints, SpritesComeFromNamedFramesOrPicturesAndMove)
{
    EXPECT_EQ(_AnimateCreateActiveObject(project, page, 1, 2, "Nothing", 3), nullptr) << "neither frame nor controller";
    EXPECT_EQ(_AnimateCreateActiveObject(project, nullptr, 1, 2, "Frame", 3), nullptr);
    ActiveObject* sprite = _AnimateCreateActiveObject(project, page, 5, 6, "Frame", 3);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetScreen(), page->GetScreen());
    EXPECT_EQ(sprite->GetZOrder(), 3);
    EXPECT_NE(sprite->GetSequence(), nullptr);
    EXPECT_EQ(sprite->GetPathPosition(0).x, 5);
    EXPECT_EQ(sprite->GetPathPosition(0).y, 6);

    // The fourth argument goes to the move as it stands: 0 moves at once.
    _AnimateMoveObject(sprite, 20, 30, 0);
    // Point 0 held 5, 6 after creation and holds 20, 30 now, so an immediate move replaces the
    // start of the path.
    EXPECT_EQ(sprite->GetPathPosition(0).x, 20);
    EXPECT_EQ(sprite->GetPathPosition(0).y, 30);
    _AnimateMoveObject(nullptr, 20, 30, 0);

    Sequence* before = sprite->GetSequence();
    _AnimateObjectSetPicture(project, sprite, "Nothing");
    EXPECT_EQ(sprite->GetSequence(), before) << "an unknown name keeps the sequence";
    // Compared by pointer: the sprite was made from "Frame" too, yet setting that name again must
    // give it another sequence object.
    _AnimateObjectSetPicture(project, sprite, "Frame");
    EXPECT_NE(sprite->GetSequence(), before);

    // A copy of the caller's own 8 x 4 true-colour bitmap.
    struct {
        BITMAPINFOHEADER header;
        // A row is 8 pixels of 3 bytes, 24 in all, already a multiple of four, so the bitmap needs
        // no padding bytes.
        uint8_t pixels[4][24];
    } dib{{sizeof(BITMAPINFOHEADER), 8, 4, 1, 24, 0, 0, 0, 0, 0, 0}, {}};
    std::memset(dib.pixels, 0x5A, sizeof dib.pixels);
    EXPECT_EQ(_AnimateCreatePDibPicture(nullptr, nullptr, 1), nullptr);
    PDibPicture* picture = _AnimateCreatePDibPicture(&dib.header, nullptr, 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetXSize(), 8);
    EXPECT_EQ(picture->GetYSize(), 4);
    std::memset(dib.pixels, 0, sizeof dib.pixels);
    EXPECT_EQ(picture->GetDataRow(0, 0)[0], 0x5A) << "a copy, not the caller's bytes";
    // The far corner: column 7 starts at byte 21 and index 2 is byte 23, the last of the row, so
    // the copy must cover the full height and width.
    EXPECT_EQ(picture->GetDataRow(3, 7)[2], 0x5A);
    ActiveObject* own = _AnimateCreateActiveObjectFromPicture(page, 7, 8, picture, 9);
    ASSERT_NE(own, nullptr);

    _AnimateKillActObj(own);
    _AnimateKillActObj(sprite);
    _AnimateKillActObj(nullptr);
    ActiveObject::FlushDeferredDeletes();
    // The test still owns the picture it gave to the sprite. It goes last, after the flush, so
    // that no killed object still waiting for deletion outlives it.
    delete picture;
}

TEST_F(ObjectEntryPoints, TextsUseTheProjectsFontsAndTheirAlignments)
{
    Font* font = _AnimateGetFont(project, "Title");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(_AnimateGetFont(project, "Nowhere"), nullptr);
    EXPECT_EQ(_AnimateGetFont(nullptr, "Title"), nullptr);
    // Differs from the successful call below in the alignment alone, 3 against 2, so nothing else
    // can explain the refusal.
    EXPECT_EQ(_AnimateCreateTextObject(page, font, "hi", 1, 2, 3, 5), nullptr) << "no such alignment";
    EXPECT_EQ(_AnimateCreateTextObject(page, nullptr, "hi", 1, 2, 0, 5), nullptr);
    TextObject* text = _AnimateCreateTextObject(page, font, "hi", 1, 2, 2, 5);
    ASSERT_NE(text, nullptr);
    _AnimateSetText(text, "there", 3, 4, 7);
    _AnimateSetText(nullptr, "there", 3, 4, 0);
    // The point lies inside the 64 x 48 page, so null cannot come from asking outside the screen.
    EXPECT_EQ(_AnimateGetTextAt(project, 60, 40), nullptr) << "no glyph drawn there";
    EXPECT_EQ(_AnimateGetObjectAt(nullptr, 1, 1), nullptr);
    _AnimateKillTextObject(text);
}

TEST(LanguageCodes, TheFirstLetterPicksTheLanguage)
{
    const struct {
        const char* code;
        // Upper and lower case count alike. An unmatched letter such as "x" gives -1, while empty,
        // null and "?" give 0, the same as "E".
        int language;
    } cases[] = {
        {"F", 1}, {"german", 2}, {"it", 3}, {"S", 4}, {"p", 5}, {"D", 6}, {"x", -1}, {"E", 0}, {"", 0}, {nullptr, 0},
        {"?", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code ? c.code : "(null)");
        // Starts every case from language 1, so a call that ignored its code would be caught
        // wherever another number is expected, above all in the cases that expect 0.
        _AnimateSetLanguage("F");
        _AnimateSetLanguage(c.code);
        EXPECT_EQ(static_cast<int>(LocString::GetLanguage()), c.language);
    }
    // The language is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    _AnimateSetLanguage("E");
}

} // namespace
