// A text dragged from another program (x_peer, dropping by the XDND protocol) onto a formatted
// field of a page in a real window on the SDL display (Xvfb under tools/test). Without a display
// it is skipped, except under CI, where it must run.
#include "FormattedEditPage.h"
#include "XPeer.h"

#include "backends/DisplayBackend.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

using namespace vivlet::test;

namespace {

bool HasDisplay()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

class SdlFormattedDrop : public FormattedEditPage {
protected:
    void SetUp() override
    {
        if (!HasDisplay())
            GTEST_SKIP() << "no display";
        setenv("VIVLET_DISPLAY", "sdl", 1);
        FormattedEditPage::SetUp();
    }
    // The base presses keys and buttons through the headless display as it ends.
    void TearDown() override
    {
        if (page)
            page->Delete();
        page = nullptr;
        ProjectFixture::TearDown();
        frame.reset();
        LiveFont::FlushCache();
    }
    // A page point (y upward) on the screen.
    POINT OnScreen(POINT p)
    {
        POINT screen{p.x, H - 1 - p.y};
        ClientToScreen(page->GetPageWindow(), &screen);
        return screen;
    }

    // "XY" dragged from another program to position 1 of "abcdefgh", the pointer resting at
    // position 6 before the drag (the window sees none of its moves after). With busy, the page
    // takes no message for a while after the drag came over the field, and the pointer has gone
    // back to position 6 when it does. What the field shows then.
    std::string DropXY(bool busy)
    {
        FormattedTextEdit* editor = Open("Field", "abcdefgh");
        if (!editor)
            return "no editor";
        const POINT rest = OnScreen(PagePoint(editor, FormattedText::Position(0, 6)));
        SDL_WarpMouseGlobal(rest.x, rest.y);
        for (int i = 0; i < 20; ++i) {
            Tick();
            SDL_Delay(5);
        }
        const POINT at = OnScreen(PagePoint(editor, FormattedText::Position(0, 1)));
        XPeer peer({"drag", std::to_string(at.x), std::to_string(at.y), "text", "XY"});
        if (busy) {
            SDL_Delay(600);
            SDL_WarpMouseGlobal(rest.x, rest.y);
        }
        for (int i = 0; i < 2000 && !(peer.Ended() && Shown(*Doc(editor)) != "abcdefgh/|"); ++i) {
            Tick();
            SDL_Delay(2);
        }
        EXPECT_EQ(peer.Wait(), 0);
        return Shown(*Doc(editor));
    }
};

TEST_F(SdlFormattedDrop, ATextDraggedFromAnotherProgramGoesInWhereItIsDropped)
{
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    EXPECT_EQ(DropXY(false), "aXYbcdefgh/|");
}

// A page busy when the drop comes (making a page, running a script) puts the text where it was
// dropped, not where the pointer went meanwhile.
TEST_F(SdlFormattedDrop, ATextDroppedWhileThePageIsBusyGoesInWhereItIsDropped)
{
    ASSERT_STREQ(vivlet::Display().Name(), "sdl");
    EXPECT_EQ(DropXY(true), "aXYbcdefgh/|");
}

} // namespace
